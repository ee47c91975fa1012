/*
 * Runs the developer test actions, picked by the number in lineEdit_test_num, and shows the
 * selected template's bitmap in a window. Actions 0 and 6 fetch a picture into a local first and
 * replace m_mat_img, the working picture action 1 cuts from, only when it is not empty. The input
 * paths come from the environment or a default for the platform. What went wrong is told in
 * label_test_info, in the log, or in both.
 */
#include "test_inputs.h"
#include "ui_q_orvctrl.h"

#include "ctemplateproperty.h"
#include "frame_display.h"
#include "h_common_pro.h"
#include "image_window.h"
#include "info_line.h"
#include "picture_file.h"
#include "q_orvctrl.h"
#include "q_orvprocess.h"
#include "qcamerainterface.h"
#include "roi_selection.h"
#include "storage_document.h"
#include "template_files.h"

#include <orv_log.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace orv {

namespace {

// The path the environment names, else the place the panel always used on
// Windows, else <app dir>/test/<file>.
QString input_path(const char *variable, const char *windows_path, const QString &app_dir,
                   const char *file_name)
{
    // A variable that is unset and one set to an empty text both give an empty string here, so
    // both fall through to the default.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
        return value;
#ifdef Q_OS_WIN
    Q_UNUSED(app_dir)
    Q_UNUSED(file_name)
    return QString::fromLatin1(windows_path);
#else
    Q_UNUSED(windows_path)
    return app_dir + QStringLiteral("/test/") + QLatin1String(file_name);
#endif
}

} // namespace

QString test_image_path(const QString &app_dir)
{
    return input_path("ORV_TEST_IMAGE", "D:\\test.jpg", app_dir, "test.jpg");
}

QString test_template_list_path(const QString &app_dir)
{
    return input_path("ORV_TEST_TEMPLATE_LIST", "C:\\orvctrl\\orv_template_setting.xml", app_dir,
                      "orv_template_setting.xml");
}

cv::Mat read_test_image(const QString &app_dir, QString &why)
{
    const QString path = test_image_path(app_dir);
    const PictureRead read = read_picture(path, kAnyPictureFormat, PictureColour::Colour);
    // A missing file gets no log line, only the text in `why`; a file the reader refused gets
    // both.
    if (read.image.empty() && !read.missing)
        qCDebug(orv_log_panel).noquote() << QStringLiteral("test image %1 refused: %2").arg(path, read.reason);
    // Cleared first, so that after a good read no text from an earlier call is left in `why`.
    why.clear();
    if (read.missing)
        why = QString::fromUtf8("测试图像不存在：%1").arg(path);
    else if (read.image.empty())
        why = QString::fromUtf8("测试图像无法读取：%1（%2）").arg(path, read.reason);
    return read.image;
}

void read_and_discard_template_list(const QString &path)
{
    // Lives outside the callback so that the check after the read can see it. If the callback
    // never runs it stays 0 and nothing is logged.
    int count = 0;
    read_storage(path, [&count](cv::FileStorage &fs) {
        count = static_cast<int>(fs["TemplateCount"]);
        // Tested before the vector is sized, so that a damaged file cannot ask for a huge
        // allocation. A count equal to the limit is still read.
        if (count > kMaxTemplateCount)
            return;
        // A negative count gives an empty vector, and the loop below does not run. A count of 2
        // reads the nodes t0 and t1; the records go when the callback ends.
        std::vector<CTemplateProperty> records(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            records[static_cast<std::size_t>(i)].read(fs[QStringLiteral("t%1").arg(i).toStdString()]);
    });
    if (count > kMaxTemplateCount)
        qCDebug(orv_log_panel).noquote()
            << Q_OrvCtrl::tr("test_template_list TemplateCount %1 above %2 refused\n").arg(count).arg(kMaxTemplateCount);
}

} // namespace orv

// ---- the panel's members for this job ----

void Q_OrvCtrl::on_pushButton_temp_open_clicked()
{
    // The window keeps the last bitmap shown: the info line says when this
    // click showed none.
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0) {
        qCDebug(orv_log_panel).noquote() << tr("on_pushButton_temp_open_clicked, not clicked\n");
        orv::show_info_line(ui->label_test_info, QString::fromUtf8("请选择对象"));
        return;
    }
    // The view can have a row that m_temp_list lacks, and at() must not be called past the end;
    // the messages then carry an empty name.
    const QString name = row < m_temp_list.size() ? QString::fromStdString(m_temp_list.at(row).name) : QString();
    read_template_img(m_mat_temp, row);
    if (m_mat_temp.rows == 0) {
        orv::show_info_line(ui->label_test_info, tr("%1: no bitmap for this template").arg(name));
        return;
    }
    // The answer is the reason the window could not be shown; empty means the bitmap is on screen,
    // and the line gives its width and height.
    const QString missing = orv::show_in_window("temp", m_mat_temp);
    orv::show_info_line(ui->label_test_info, missing.isEmpty()
                                                 ? tr("%1: %2 × %3").arg(name).arg(m_mat_temp.cols).arg(m_mat_temp.rows)
                                                 : tr("%1: bitmap not shown (%2)").arg(name, missing));
}

void Q_OrvCtrl::on_pushButton_test_clicked()
{
    // Text that is not a number gives 0, so an empty field runs action 0.
    const int n = ui->lineEdit_test_num->text().toInt(nullptr, 10);
    switch (n) {
    case 0: {
        // A read that fails keeps the picture there was.
        QString why;
        cv::Mat read = orv::read_test_image(m_app_path, why);
        if (read.empty()) {
            orv::show_info_line(ui->label_test_info, why);
            break;
        }
        // Assigning a cv::Mat shares the pixels without copying them; they stay alive after the
        // local `read` goes.
        m_mat_img = read;
        orv::show_working_image(frame_display(), m_cam_set, ui->checkBox_cam_2_gray->isChecked());
        break;
    }
    case 1: {
        cv::Rect rc;
        // The cut is a view into m_mat_img, not a copy. Without a usable selection the label keeps
        // the picture it shows.
        if (orv::camera_roi_of_selection(m_roi_rc, m_roi_cam, m_mat_img, rc))
            ui->label_show_image->setPixmap(QPixmap::fromImage(cvMat2QImage(m_mat_img(rc))));
        break;
    }
    case 2: {
        // A fresh engine for each click, so the self-test leaves the report and caches of other
        // engine objects alone.
        Q_OrvProcess process;
        orv::show_info_line(ui->label_test_info, tr("roi") + QStringLiteral("(%1)").arg(process.test()));
        break;
    }
    case 3:
        orv::show_info_line(ui->label_test_info, QCoreApplication::applicationDirPath());
        break;
    case 4:
        orv::read_and_discard_template_list(orv::test_template_list_path(m_app_path));
        break;
    case 5: {
        CTemplateProperty rec;
        int index = -1;
        get_temp_property_index(rec, index);
        break;
    }
    case 6: {
        cv::Mat got = m_cam->get_image();
        // An empty frame must not replace the working picture, which the operator may still be
        // using; the line says that it is unchanged.
        if (got.empty()) {
            orv::show_info_line(ui->label_test_info, QString::fromUtf8("相机没有可取的图像，图像未改变"));
            break;
        }
        m_mat_img = got;
        orv::show_working_image(frame_display(), m_cam_set, ui->checkBox_cam_2_gray->isChecked());
        break;
    }
    default:
        break;
    }
}
