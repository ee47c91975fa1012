// The search result as the operator and a host see it: the overlay on the
// picture, the line in the panel, sig_search_done and search(row), on grey
// and colour cameras, with several instances, and every reason for finding
// nothing.

#include "learn_steps.h"
#include "log_capture.h"
#include "panel_form.h"

#include <virtual_camera/virtual_camera.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>

namespace {

QLabel *info_label(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_test_info"));
}

QPixmap shown_pixmap(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("label_show_image"))->pixmap(Qt::ReturnByValue);
}

QImage shown(QWidget *w)
{
    return shown_pixmap(w).toImage();
}

qint64 shown_key(QWidget *w)
{
    return shown_pixmap(w).cacheKey();
}

// Waits until the display has shown `frames` more frames from the camera.
bool wait_frames(QWidget *w, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const qint64 key = shown_key(w);
        if (!QTest::qWaitFor([&] { return shown_key(w) != key; }, 20000))
            return false;
    }
    return true;
}

// Colours the pictures here do not have: the match overlay (orange), the
// ROI (green), the not-found text (red), each half blended by antialiasing
// into grey, black, white or the colour camera's green board.
bool orange(QRgb p) { return qRed(p) - qBlue(p) > 90 && qRed(p) - qGreen(p) > 15; }
bool green(QRgb p) { return qGreen(p) - qRed(p) > 60 && qGreen(p) - qBlue(p) > 60; }
bool red(QRgb p) { return qRed(p) - qGreen(p) > 100 && qRed(p) - qBlue(p) > 100; }


// The display pixel that shows camera point (x, y) at the default scale 2.
QPoint display_of(double x, double y)
{
    return QPoint(int((x + 0.5) / 2), int((y + 0.5) / 2));
}


// Bits per pixel in a BMP file's header.
int bmp_bits(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(30);
    return head.size() < 30 ? -1 : quint8(head[28]) | (quint8(head[29]) << 8);
}

// An asymmetric part: a ring, a bar and a notch, bright on a darker ground.
void draw_part(cv::Mat &img, cv::Point at)
{
    cv::circle(img, at + cv::Point(40, 40), 28, cv::Scalar(220), 6, cv::LINE_AA);
    cv::rectangle(img, at + cv::Point(70, 10), at + cv::Point(110, 30), cv::Scalar(230), cv::FILLED);
    cv::rectangle(img, at + cv::Point(15, 80), at + cv::Point(105, 100), cv::Scalar(210), cv::FILLED);
    cv::rectangle(img, at + cv::Point(50, 85), at + cv::Point(60, 100), cv::Scalar(60), cv::FILLED);
}

// The part once, at camera 200,200; learnt from the display drag below, the
// cut is camera 200,200 120 x 120 with its centre at 259.5, 259.5.
cv::Mat one_part()
{
    cv::Mat img(964, 1292, CV_8UC1, cv::Scalar(70));
    draw_part(img, cv::Point(200, 200));
    return img;
}
const QPoint kPartFrom(101, 101);
const QPoint kPartTo(161, 161);

} // namespace

class TestSearchResult : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    QWidget *w = nullptr;
    cv::Mat frame;

    void use_camera(bool colour)
    {
        orv_sdk::VirtualCameraConfig config;
        config.drift = false;
        config.color = colour;
        config.fps = 30.0;
        orv_sdk::set_default_sdk(std::make_shared<orv_sdk::VirtualCamera>(config));
    }

private slots:
    void initTestCase()
    {
        // The engine answers the same on any number of threads; one keeps
        // the sanitizer runs quick.
        cv::setNumThreads(0);
    }
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        panel::write_template_file(panel::three_templates());
    }
    void cleanup()
    {
        rig->panel.reset();
        w = nullptr;
        orv_sdk::set_default_sdk(nullptr);
        rig.reset();
    }

    void learnt_part_found_on_the_live_picture_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::newRow("grey camera") << false;
        QTest::newRow("colour camera") << true;
    }
    void learnt_part_found_on_the_live_picture()
    {
        QFETCH(bool, colour);
        use_camera(colour);
        w = rig->make_widget();
        QVERIFY(w);
        panel::click(w, "pushButton_cam_open");
        QVERIFY(wait_frames(w, 1));

        // Around the board's 2-D code: display 56,164 72 x 72, camera
        // 112,328 144 x 144, centre 183.5, 399.5.
        QVERIFY(panel::open_learning_page(w, 2));
        panel::click(w, "pushButton_learn_select");
        panel::drag(w, QPoint(57, 165), QPoint(129, 237));
        // The rectangle stays on the live picture after the release ...
        QVERIFY(wait_frames(w, 2));
        QVERIFY(panel::count_in(shown(w), QRect(56, 164, 72, 1), green) > 60);
        QVERIFY(panel::count_in(shown(w), QRect(56, 164, 1, 72), green) > 60);
        // ... until it is saved.
        panel::click(w, "pushButton_learn_save");
        QVERIFY(wait_frames(w, 1));
        QVERIFY(panel::count_in(shown(w), QRect(56, 164, 72, 1), green) < 10);
        QVERIFY(panel::count_in(shown(w), QRect(56, 164, 1, 72), green) < 10);
        // Learnt as 8-bit grey from either camera.
        QCOMPARE(bmp_bits(panel::SettingDir::file(QStringLiteral("2.bmp"))), 8);
        w->findChild<QTabWidget *>(QStringLiteral("tabWidget_ctrl"))->setCurrentIndex(0);

        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        QVERIFY(done.isValid());
        panel::select_row(w, 2);
        LogCapture log;
        panel::click(w, "pushButton_temp_search");
        QVERIFY(log.contains(QStringLiteral("m_mat_img,x:1292,y:964,c:%1").arg(colour ? 3 : 1)));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        const QVariantList by_button = done.at(0).at(1).toList();
        QCOMPARE(by_button.size(), 1);
        const QVariantMap m = by_button.first().toMap();
        // The match's keys, and which search it was: the row, the template's
        // name, the engine's time.
        QCOMPARE(QStringList(m.keys()), (QStringList{"angle", "clutter", "coverage", "fit_error", "inverted", "name",
                                                     "row", "scale", "score", "time_ms", "x", "y"}));
        QCOMPARE(m.value("row").toInt(), 2);
        QCOMPARE(m.value("name").toString(), QStringLiteral("gamma"));
        QVERIFY(m.value("time_ms").toDouble() > 0.0);
        // A clean copy of what was learnt: nearly all of it seen, closely.
        QVERIFY2(m.value("coverage").toDouble() > 0.9, qPrintable(m.value("coverage").toString()));
        QVERIFY(m.value("fit_error").toDouble() >= 0 && m.value("fit_error").toDouble() < 0.3);
        QVERIFY(m.value("clutter").toDouble() >= 0 && m.value("clutter").toDouble() < 0.2);
        const double x = m.value("x").toDouble(), y = m.value("y").toDouble();
        QVERIFY2(qAbs(x - 183.5) <= 1.0 && qAbs(y - 399.5) <= 1.0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        QVERIFY(qAbs(m.value("angle").toDouble()) < 1.0);
        QVERIFY(qAbs(m.value("scale").toDouble() - 1.0) < 0.02);
        QVERIFY(m.value("score").toDouble() > 0.5 && m.value("score").toDouble() <= 1.0);
        QCOMPARE(m.value("inverted").toBool(), false);
        // The debug line of the search stays as it was.
        QVERIFY(log.contains(QStringLiteral("pos,x:%1,y:%2").arg(x, 0, 'g', 6).arg(y, 0, 'g', 6)));

        const QString line = info_label(w)->text();
        QVERIFY2(line.startsWith(QStringLiteral("gamma: x %1 y %2, ").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2)),
                 qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral(", score ")) && line.endsWith(QStringLiteral(" ms")), qPrintable(line));
        // The upright part, turned by a hair at most, reads as exactly level.
        QVERIFY2(line.contains(QStringLiteral(", 0.0°, ")), qPrintable(line));

        // On the picture: the cross at the point, the outline along the
        // cut's edges, and still there on the following frames.
        QVERIFY(wait_frames(w, 2));
        const QImage img = shown(w);
        const QPoint at = display_of(x, y);
        QVERIFY(panel::count_in(img, QRect(at.x() - 6, at.y() - 1, 13, 3), orange) >= 8);
        QVERIFY(panel::count_in(img, QRect(56, 163, 72, 3), orange) > 50);
        QVERIFY(panel::count_in(img, QRect(55, 164, 3, 72), orange) > 50);
        // (A demosaiced picture has colour fringes of its own.)
        if (!colour)
            QCOMPARE(panel::count_in(img, QRect(300, 300, 200, 150), orange), 0);

        // A host asks for the same search and gets the same list.
        const QVariantList by_host = panel::call_search(w, 2);
        QCOMPARE(done.count(), 2);
        QCOMPARE(by_host, done.at(1).at(1).toList());
        QCOMPARE(by_host.size(), 1);
        QVERIFY(qAbs(by_host.first().toMap().value("x").toDouble() - x) < 0.5);
    }

    void three_copies_best_first()
    {
        std::vector<panel::TemplateEntry> list = panel::three_templates();
        list[0].count = 3;
        panel::write_template_file(list);
        w = rig->make_widget();
        QVERIFY(w);
        // Copies at camera 200,200 (clean), 700,200 (a fifth covered) and
        // 450,650 (a third covered): each scores less than the one before.
        frame = cv::Mat(964, 1292, CV_8UC1, cv::Scalar(70));
        const cv::Point at[] = {{200, 200}, {700, 200}, {450, 650}};
        for (const cv::Point &p : at)
            draw_part(frame, p);
        frame(cv::Rect(700 + 96, 200, 24, 120)).setTo(cv::Scalar(70));
        frame(cv::Rect(450 + 80, 650, 40, 120)).setTo(cv::Scalar(70));
        QVERIFY(panel::show_frame(w, &frame));
        // Camera 200,200 120 x 120: centre 259.5, 259.5.
        QVERIFY(panel::learn(w, 0, kPartFrom, kPartTo));

        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        const QVariantList matches = panel::call_search(w, 0);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(matches.size(), 3);
        double previous = 2.0;
        for (int i = 0; i < 3; ++i) {
            const QVariantMap m = matches.at(i).toMap();
            const double x = m.value("x").toDouble(), y = m.value("y").toDouble();
            const bool placed = qAbs(x - (at[i].x + 59.5)) <= 1.0 && qAbs(y - (at[i].y + 59.5)) <= 1.0;
            QVERIFY2(placed, qPrintable(QStringLiteral("match %1 at %2,%3").arg(i).arg(x).arg(y)));
            QVERIFY(m.value("score").toDouble() < previous);
            previous = m.value("score").toDouble();
        }
        QVERIFY2(info_label(w)->text().startsWith(QStringLiteral("alpha: 3 found, best x 259.")),
                 qPrintable(info_label(w)->text()));
        // The long line is shown whole on the 291 px row, or offered whole
        // as the tooltip.
        const QLabel *info = info_label(w);
        const bool fits = info->fontMetrics().horizontalAdvance(info->text()) <= info->contentsRect().width();
        QVERIFY2(fits || info->toolTip() == info->text(), qPrintable(info->text()));
        QVERIFY(info->font().pixelSize() >= 7);
        // Each instance is drawn at its place.
        const QImage img = shown(w);
        for (const cv::Point &p : at) {
            const QPoint c = display_of(p.x + 59.5, p.y + 59.5);
            QVERIFY(panel::count_in(img, QRect(c.x() - 6, c.y() - 1, 13, 3), orange) >= 8);
        }
    }

    void nothing_found_says_why_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no picture") << "no picture" << "beta: not found, no picture yet";
        QTest::newRow("never learnt") << "never learnt" << "alpha: not found, no bitmap for this template";
        QTest::newRow("another picture") << "another picture"
                                         << "beta: not found, no match above the minimum score (best ";
        QTest::newRow("small picture") << "small picture" << "beta: not found, template larger than the picture";
        QTest::newRow("flat template") << "flat template" << "beta: not found, too few edges in the template";
    }
    void nothing_found_says_why()
    {
        QFETCH(QString, case_name);
        QFETCH(QString, reason);
        int row = 1;
        if (case_name == QLatin1String("no picture")) {
            // A bitmap from an earlier run, but no frame yet.
            QVERIFY(cv::imwrite(panel::SettingDir::file(QStringLiteral("1.bmp")).toStdString(),
                                panel::pattern(40, 64)));
            w = rig->make_widget();
            QVERIFY(w);
        } else {
            w = rig->make_widget();
            QVERIFY(w);
            frame = case_name == QLatin1String("flat template") ? cv::Mat(964, 1292, CV_8UC1, cv::Scalar(80))
                                                                 : panel::pattern(964, 1292);
            QVERIFY(panel::show_frame(w, &frame));
            QVERIFY(panel::learn(w, 1, QPoint(101, 61), QPoint(133, 81)));
            if (case_name == QLatin1String("never learnt"))
                row = 0;
            if (case_name == QLatin1String("another picture")) {
                frame = cv::Mat(964, 1292, CV_8UC1);
                cv::randu(frame, cv::Scalar(0), cv::Scalar(256));
                cv::GaussianBlur(frame, frame, cv::Size(0, 0), 3);
            }
            if (case_name == QLatin1String("small picture"))
                frame = panel::pattern(30, 60);
            QVERIFY(panel::show_frame(w, &frame));
        }
        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        panel::select_row(w, row);
        LogCapture log;
        panel::click(w, "pushButton_temp_search");
        QCOMPARE(log.lines().last(), QStringLiteral("not found"));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(done.at(0).at(1).toList().isEmpty());
        QVERIFY2(info_label(w)->text().startsWith(reason), qPrintable(info_label(w)->text()));
        // "Not found" in red on the picture, for a moment.
        if (case_name != QLatin1String("no picture")) {
            QVERIFY(panel::count_in(shown(w), QRect(0, 0, 200, 30), red) > 20);
            QTRY_COMPARE_WITH_TIMEOUT(panel::count_in(shown(w), QRect(0, 0, 200, 30), red), 0, 20000);
        }
    }

    void result_cleared_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("kept");
        QTest::newRow("next frame") << "frame" << true;
        QTest::newRow("another template selected") << "select" << false;
        QTest::newRow("new ROI selection") << "arm" << false;
        QTest::newRow("camera closed") << "close" << false;
        QTest::newRow("next search, nothing found") << "search" << false;
    }
    void result_cleared()
    {
        QFETCH(QString, step);
        QFETCH(bool, kept);
        w = rig->make_widget();
        QVERIFY(w);
        frame = one_part();
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::learn(w, 1, kPartFrom, kPartTo));
        QCOMPARE(panel::call_search(w, 1).size(), 1);
        const QRect around(95, 95, 70, 70);
        QVERIFY(panel::count_in(shown(w), around, orange) > 20);
        if (step == QLatin1String("select")) {
            panel::select_row(w, 1);
            panel::select_row(w, 2);
        } else if (step == QLatin1String("arm")) {
            QVERIFY(panel::open_learning_page(w, 1));
            panel::click(w, "pushButton_learn_select");
        } else if (step == QLatin1String("close")) {
            panel::click(w, "pushButton_cam_close");
        } else if (step == QLatin1String("search")) {
            QVERIFY(panel::call_search(w, 0).isEmpty());
        }
        QVERIFY(panel::show_frame(w, &frame));
        QCOMPARE(panel::count_in(shown(w), around, orange) > 20, kept);
    }

    void learning_page_trial_search()
    {
        w = rig->make_widget();
        QVERIFY(w);
        frame = one_part();
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::open_learning_page(w, 0));
        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));

        // Without a rectangle there is nothing to try.
        panel::click(w, "pushButton_learn_test");
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(info_label(w)->text(), QStringLiteral("alpha: not found, no rectangle selected"));

        panel::click(w, "pushButton_learn_select");
        panel::drag(w, kPartFrom, kPartTo);
        w->findChild<QLineEdit *>(QStringLiteral("lineEdit_learn_name"))->setText(QStringLiteral("trial"));
        LogCapture log;
        panel::click(w, "pushButton_learn_test");
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.at(1).at(0).toBool(), true);
        const QVariantMap m = done.at(1).at(1).toList().value(0).toMap();
        QVERIFY2(qAbs(m.value("x").toDouble() - 259.5) <= 1.0 && qAbs(m.value("y").toDouble() - 259.5) <= 1.0,
                 qPrintable(info_label(w)->text()));
        QVERIFY2(info_label(w)->text().startsWith(QStringLiteral("trial: x 259.")), qPrintable(info_label(w)->text()));
        QVERIFY(log.contains(QStringLiteral("_rc,200,200,120,120")));
        // Nothing is stored.
        QVERIFY(!QFileInfo::exists(panel::SettingDir::file(QStringLiteral("0.bmp"))));
        QVERIFY(!log.contains(QStringLiteral("write_template_pro_list ok\n")));
    }

    void form_loaded_panel_offers_search()
    {
        QScopedPointer<QWidget> form(orv_test::load_panel_form());
        QVERIFY(form);
        QWidget *p = form->findChild<QWidget *>(QStringLiteral("panel"));
        QVERIFY(p);
        QSignalSpy done(p, SIGNAL(sig_search_done(bool, QVariantList)));
        QVERIFY(done.isValid());
        QVERIFY(panel::call_search(p, 0).isEmpty());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(info_label(p)->text(), QStringLiteral("alpha: not found, no picture yet"));
        QVERIFY(panel::call_search(p, 7).isEmpty());
        QCOMPARE(done.count(), 2);
        QCOMPARE(info_label(p)->text(), QStringLiteral("not found, no such template"));
    }
};

QTEST_MAIN(TestSearchResult)
#include "tst_search_result.moc"
