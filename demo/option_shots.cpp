// Pictures of the search options for the README, taken on the panel loaded
// from its plug-in, with a synthetic picture of two copies of one part (the
// second 30 % hidden): the search region set from the picture's menu, the
// areas to ignore on the learning page, and a weak match's diagnostics.
//
//   xvfb-run -a build/bin/orv_option_shots docs
//
// writes docs/search_region.png, docs/mask.png and docs/diagnostics.png.
// The panel's setting directory beside the executable is set aside while it
// runs and put back afterwards.

#include "plugin_host.h"

#include <drawn_objects.h>
#include <synthetic_scene.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QVariantList>

#include <opencv2/core.hpp>

#include <cstdio>

namespace {

cv::Mat picture()
{
    const cv::Mat source = orv_test::make_part_source(cv::Size(64, 40), orv_test::PartShade::flat, 3);
    std::vector<orv_test::SceneSpec> specs(2);
    specs[0].centre = cv::Point2d(300, 400);
    specs[1].centre = cv::Point2d(900.4, 560.3);
    specs[1].angle_deg = 23;
    specs[1].occlusion = 0.3;
    specs[1].seed = 5;
    return orv_test::render_instances(orv_test::make_background(cv::Size(1292, 964), 4), source, specs);
}

void drag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w->windowHandle(), (from + to) / 2);
    QTest::mouseMove(w->windowHandle(), to);
    QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, to);
}

void click(QWidget *w, const char *name)
{
    QTest::mouseClick(w->findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
}

void select_row(QWidget *w, int row)
{
    auto *view = w->findChild<QAbstractItemView *>(QStringLiteral("listView_temp"));
    view->setCurrentIndex(view->model()->index(row, 0));
}

// The panel as it looks, with `detail` of the picture enlarged four times
// in its top right corner, and the info line's whole text below (the panel
// shortens it to its width; its tooltip has it all).
bool shot(QWidget *w, const QString &path, const QRect &detail, const QString &caption = QString())
{
    QTest::qWait(100);
    const QImage panel = w->grab().toImage();
    const QString line =
        caption.isEmpty() ? w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text() : caption;
    QImage out(panel.width(), panel.height() + 22, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, panel);
    const QImage zoomed = panel.copy(detail).scaled(detail.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation);
    const QPoint at(646 - zoomed.width() - 4, 4);
    p.drawImage(at, zoomed);
    p.setPen(QPen(Qt::yellow, 2));
    p.drawRect(QRect(at, zoomed.size()).adjusted(-1, -1, 0, 0));
    p.drawRect(detail);
    p.setPen(Qt::black);
    p.drawText(QRect(4, panel.height(), out.width() - 8, 22), Qt::AlignVCenter | Qt::AlignLeft, line);
    p.end();
    const bool saved = out.save(path, "PNG");
    std::printf("%s %s: %s\n", saved ? "wrote" : "cannot write", qPrintable(path), qPrintable(line));
    return saved;
}

QString call(QWidget *w, const char *slot, QGenericArgument a, QGenericArgument b = QGenericArgument())
{
    QString answer;
    QMetaObject::invokeMethod(w, slot, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), a, b);
    return answer;
}

bool write_files(const QString &dir)
{
    // Three slots, searched over a full turn.
    cv::FileStorage fs((dir + QStringLiteral("/orv_template_setting.xml")).toStdString(), cv::FileStorage::WRITE);
    fs << "TemplateCount" << 3;
    const char *names[] = {"bracket", "label", "spare"};
    for (int i = 0; i < 3; ++i) {
        fs << "t" + std::to_string(i) << "{" << "name" << names[i] << "type" << 0 << "cen_type" << 0 << "length"
           << 0 << "degree_start" << 180 << "degree_end" << 180 << "scale_start" << 0 << "scale_end" << 0
           << "count" << 2 << "grad_th" << 0 << "positive" << 1 << "}";
    }
    return fs.isOpened();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString app_dir = QCoreApplication::applicationDirPath();
    const QString setting = app_dir + QStringLiteral("/setting");
    const QString kept = app_dir + QStringLiteral("/setting.kept-by-option-shots");
    if (QDir(kept).exists() || (QDir(setting).exists() && !QDir().rename(setting, kept))) {
        std::fprintf(stderr, "orv_option_shots: cannot set %s aside\n", qPrintable(setting));
        return 1;
    }
    QDir().mkpath(setting);
    write_files(setting);

    int status = 0;
    {
        PluginHost host;
        if (!host.load_from(PluginHost::search_dirs(app_dir, QString()), QStringLiteral("Q_OrvCtrl"))) {
            std::fprintf(stderr, "orv_option_shots: %s\n", qPrintable(host.error()));
            status = 1;
        } else {
            QWidget *panel = host.create_widget(nullptr);
            panel->move(0, 0);
            panel->show();
            QTest::qWaitForWindowExposed(panel);
            cv::Mat frame = picture();
            QMetaObject::invokeMethod(panel, "set_cam_img", Qt::DirectConnection, Q_ARG(cv::Mat *, &frame));
            auto *tabs = panel->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"));

            // Learnt from the whole first copy.
            select_row(panel, 0);
            click(panel, "pushButton_temp_learn");
            tabs->setCurrentIndex(1);
            click(panel, "pushButton_learn_select");
            drag(panel, QPoint(132, 188), QPoint(168, 212));
            click(panel, "pushButton_learn_save");
            tabs->setCurrentIndex(0);
            select_row(panel, 0);

            // The region around the second copy, as the menu's drag sets it.
            call(panel, "arm_search_region", QGenericArgument());
            drag(panel, QPoint(380, 200), QPoint(520, 360));
            click(panel, "pushButton_temp_search");
            status |= !shot(panel, out + QStringLiteral("/search_region.png"), QRect(370, 190, 160, 180));
            call(panel, "set_search_region", Q_ARG(int, 0), Q_ARG(QRect, QRect()));

            // A weak match: the hidden copy alone, its coverage in the line.
            QVariantList found;
            QMetaObject::invokeMethod(panel, "search", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, found),
                                      Q_ARG(int, 0));
            QStringList seen;
            for (const QVariant &m : found) {
                const QVariantMap match = m.toMap();
                seen << QStringLiteral("score %1, coverage %2, fit_error %3 px, clutter %4")
                            .arg(match.value("score").toDouble(), 0, 'f', 2)
                            .arg(match.value("coverage").toDouble(), 0, 'f', 2)
                            .arg(match.value("fit_error").toDouble(), 0, 'f', 2)
                            .arg(match.value("clutter").toDouble(), 0, 'f', 2);
            }
            status |= !shot(panel, out + QStringLiteral("/diagnostics.png"), QRect(410, 250, 70, 50),
                            QStringLiteral("sig_search_done: ") + seen.join(QStringLiteral("  |  ")));

            // Areas to ignore on the learning page of the second slot.
            select_row(panel, 1);
            click(panel, "pushButton_temp_learn");
            tabs->setCurrentIndex(1);
            click(panel, "pushButton_learn_select");
            drag(panel, QPoint(132, 188), QPoint(168, 212));
            QMetaObject::invokeMethod(panel, "arm_mask_shape", Qt::DirectConnection, Q_ARG(bool, false));
            drag(panel, QPoint(132, 188), QPoint(144, 212));
            QMetaObject::invokeMethod(panel, "arm_mask_shape", Qt::DirectConnection, Q_ARG(bool, true));
            drag(panel, QPoint(152, 194), QPoint(166, 206));
            status |= !shot(panel, out + QStringLiteral("/mask.png"), QRect(122, 180, 56, 40));
            delete panel;
        }
    }
    QDir(setting).removeRecursively();
    if (QDir(kept).exists())
        QDir().rename(kept, setting);
    return status;
}
