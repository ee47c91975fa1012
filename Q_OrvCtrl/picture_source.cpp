/*
 * Moves pictures between files on disk and the panel's working image. The free functions check,
 * read and write, and the panel's members act on the display only when the answer is empty. An
 * opened picture goes through set_cam_img, the slot that camera frames also arrive at, and is then
 * frozen under its file name. The table of found instances and the highlight it asks for are
 * handled here too.
 */
#include "picture_source.h"
#include "ui_q_orvctrl.h"

#include "camera_state.h"
#include "display_overlay.h"
#include "frame_display.h"
#include "info_line.h"
#include "instance_table.h"
#include "picture_file.h"
#include "q_orvctrl.h"
#include "template_files.h"

#include <orv_log.h>

#include <QDateTime>
#include <QFileInfo>

namespace orv {

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

QString read_picture_file(const QString &path, int channels, cv::Mat &img)
{
    const QFileInfo info(path);
    // The size on disk is tested before any decoding. A path that is no regular file skips this
    // test and is answered further down.
    if (info.isFile() && info.size() > kMaxPictureFileSize)
        return text("图像文件过大：%1").arg(path);
    const PictureRead read =
        read_picture(path, PictureBmp | PicturePng, channels == 1 ? PictureColour::Grey : PictureColour::Colour);
    // isFile is false for a directory as well, so a directory is reported as unreadable and not as
    // a bad image.
    if (read.missing || !info.isFile())
        return text("无法读取图像文件：%1").arg(path);
    if (read.image.empty())
        return text("不是可用的 PNG 或 BMP 图像：%1（%2）").arg(path, read.reason);
    img = read.image;
    return QString();
}

QString write_picture_file(const cv::Mat &img, const QString &path)
{
    if (img.empty())
        return text("没有可保存的图像");
    // Lowering the suffix lets "A.PNG" through as png. A path without a suffix gives an empty text
    // and is refused.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
        return text("只能保存为 PNG 或 BMP 图像：%1").arg(path);
    if (!write_image_file(img, path, suffix == QLatin1String("png") ? ".png" : ".bmp"))
        return text("图像保存失败：%1").arg(path);
    return QString();
}

QString new_picture_path(const QString &dir)
{
    // The stamp goes down to milliseconds, so pictures kept within the same second still get
    // different names.
    return dir + QStringLiteral("/image_%1.png")
                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
}

QString save_working_image(const cv::Mat &img, const QString &path, QString &saved)
{
    // A directory gets a generated name whose .png ending passes the suffix check. Other paths,
    // existing or not, are taken as the file itself.
    const QString target = QFileInfo(path).isDir() ? new_picture_path(path) : path;
    // Cleared before writing, so that after a refusal the caller does not find the name of an
    // earlier file.
    saved.clear();
    const QString refusal = write_picture_file(img, target);
    if (!refusal.isEmpty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("save_picture refused: %1").arg(refusal);
        return refusal;
    }
    qCDebug(orv_log_panel).noquote() << QStringLiteral("save_picture ok %1").arg(target);
    saved = target;
    return QString();
}

QString read_picture_to_show(const QString &path, const cv::Mat &working, cv::Mat &picture)
{
    // An empty cv::Mat reports one channel, which is why grey is chosen before the first frame.
    const QString refusal = read_picture_file(path, working.channels() == 3 ? 3 : 1, picture);
    if (!refusal.isEmpty())
        qCDebug(orv_log_panel).noquote() << QStringLiteral("open_picture refused: %1").arg(refusal);
    return refusal;
}

} // namespace orv

// ---- the panel's members for this job ----

QString Q_OrvCtrl::save_picture(const QString &path)
{
    QString saved;
    const QString refusal = orv::save_working_image(m_mat_img, path, saved);
    if (refusal.isEmpty())
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("图像已保存：%1").arg(saved));
    return refusal;
}

bool Q_OrvCtrl::has_picture() const
{
    return !m_mat_img.empty();
}

void Q_OrvCtrl::show_instance_table()
{
    // Built and connected on first use only, so a choice in the table is not delivered twice. The
    // panel is the parent and deletes it; Qt::Tool keeps it a window of its own all the same.
    if (!m_instances) {
        m_instances = new orv::InstanceTable(this);
        m_instances->setWindowFlag(Qt::Tool);
        connect(m_instances, &orv::InstanceTable::instance_chosen, this, &Q_OrvCtrl::highlight_instance);
    }
    m_instances->show_matches(m_matches_name, m_matches);
    m_instances->show();
    m_instances->raise();
}

void Q_OrvCtrl::highlight_instance(int index)
{
    // Set before the refresh, so that the redraw includes the new highlight.
    m_overlay->highlight(index);
    orv::refresh_display(frame_display());
}

void Q_OrvCtrl::set_picture_dir(const QString &dir)
{
    m_picture_dir = dir;
}

QString Q_OrvCtrl::picture_dir() const
{
    return m_picture_dir;
}

QString Q_OrvCtrl::open_picture(const QString &path)
{
    cv::Mat picture;
    const QString refusal = orv::read_picture_to_show(path, m_mat_img, picture);
    // A refusal leaves before set_cam_img, so the picture shown and the frozen state stay as they
    // were.
    if (!refusal.isEmpty())
        return refusal;
    set_cam_img(&picture);
    m_picture_frozen = true;
    m_camera_state->set_frozen_file(QFileInfo(path).fileName());
    update_camera_state();
    qCDebug(orv_log_panel).noquote() << QStringLiteral("open_picture ok %1").arg(path);
    return QString();
}
