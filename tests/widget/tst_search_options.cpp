// A template's search options as the operator sets them on the picture's
// menu: the search region (设置搜索区域 / 清除搜索区域), drawn dashed and
// kept in the list file; the areas to ignore on the learning page (屏蔽区域
// 矩形 / 椭圆, 清除屏蔽), drawn hatched and saved with 保存 as N_mask.png;
// the time limit a host sets; all kept across a restart and renumbered by
// a delete.

#include "learn_steps.h"
#include "modal_steps.h"

#include <synthetic_scene.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>

#include <opencv2/imgcodecs.hpp>

namespace {

// Two identical copies of one part, whole pixels apart, in a grey camera
// picture of 1292 x 964 (display scale 2).
const cv::Point2d kA(300, 400), kB(900, 560);
// The learning ROI, display pixels: well inside copy A.
const QPoint kRoiFrom(140, 196), kRoiTo(164, 208);
// Where the template's centre lies in each copy, camera pixels.
const QPointF kInA(303.5, 403.5), kInB(903.5, 563.5);

cv::Mat two_copies()
{
    const cv::Mat source = orv_test::make_object_source(cv::Size(64, 40), 7);
    std::vector<orv_test::SceneSpec> specs(2);
    specs[0].centre = kA;
    specs[1].centre = kB;
    return orv_test::render_instances(orv_test::make_background(cv::Size(1292, 964), 8), source, specs);
}

bool cyan(QRgb p) { return qBlue(p) > 180 && qGreen(p) > 130 && qRed(p) < 90; }
bool magenta(QRgb p) { return qRed(p) > 180 && qBlue(p) > 130 && qGreen(p) < 110; }
bool green(QRgb p) { return qGreen(p) > 180 && qRed(p) < 90 && qBlue(p) < 90; }
bool orange(QRgb p) { return qRed(p) > 200 && qGreen(p) > 90 && qGreen(p) < 200 && qBlue(p) < 80; }

int count_pixels(const QImage &img, const QRect &area, bool (*colour)(QRgb))
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x)
            n += colour(img.pixel(x, y));
    return n;
}

// The map of record `index` in the list file, as text.
QString record_text(int index)
{
    const QString xml = QString::fromUtf8(panel::setting_file_bytes(QStringLiteral("orv_template_setting.xml")));
    const QRegularExpression map(QStringLiteral("<t%1>(.*?)</t%1>").arg(index),
                                 QRegularExpression::DotMatchesEverythingOption);
    return map.match(xml).captured(1);
}

} // namespace

class TestSearchOptions : public QObject
{
    Q_OBJECT

    QScopedPointer<panel::SettingDir> settings;
    QScopedPointer<QWidget> w;
    cv::Mat frame;

    QLabel *picture() const { return w->findChild<QLabel *>(QStringLiteral("label_show_image")); }
    QString info() const { return w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(); }
    void menu(panel::ModalSteps &steps)
    {
        panel::right_click(picture(), QPoint(600, 450));
        QTRY_VERIFY(steps.done());
        QTest::qWait(20);
    }
    QRect region(int row) const
    {
        QRect r(-1, -1, -1, -1);
        QMetaObject::invokeMethod(w.data(), "search_region", Q_RETURN_ARG(QRect, r), Q_ARG(int, row));
        return r;
    }
    int limit(int row) const
    {
        int ms = -1;
        QMetaObject::invokeMethod(w.data(), "time_limit", Q_RETURN_ARG(int, ms), Q_ARG(int, row));
        return ms;
    }
    QString set_region(int row, const QRect &r)
    {
        QString answer = QStringLiteral("not called");
        QMetaObject::invokeMethod(w.data(), "set_search_region", Q_RETURN_ARG(QString, answer), Q_ARG(int, row),
                                  Q_ARG(QRect, r));
        return answer;
    }
    QString set_limit(int row, int ms)
    {
        QString answer = QStringLiteral("not called");
        QMetaObject::invokeMethod(w.data(), "set_time_limit", Q_RETURN_ARG(QString, answer), Q_ARG(int, row),
                                  Q_ARG(int, ms));
        return answer;
    }
    QPointF found(int row)
    {
        QVariantList matches;
        QMetaObject::invokeMethod(w.data(), "search", Q_RETURN_ARG(QVariantList, matches), Q_ARG(int, row));
        if (matches.isEmpty())
            return QPointF(-1, -1);
        const QVariantMap m = matches.first().toMap();
        return QPointF(m.value("x").toDouble(), m.value("y").toDouble());
    }
    static bool near(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 0.5; }
    void restart()
    {
        w.reset(panel::create());
        QVERIFY(w);
        QVERIFY(panel::show_frame(w.data(), &frame));
    }

private slots:
    void init()
    {
        settings.reset(new panel::SettingDir);
        panel::write_camera_file(panel::CameraFile());
        // Row 1 reports the template's centre.
        std::vector<panel::TemplateEntry> list = panel::three_templates();
        list[1].cen_type = 0;
        panel::write_template_file(list);
        frame = two_copies();
        restart();
        QVERIFY(panel::learn(w.data(), 1, kRoiFrom, kRoiTo));
        panel::select_row(w.data(), 1);
    }
    void cleanup()
    {
        w.reset();
        settings.reset();
    }

    void region_from_the_menu()
    {
        const QPointF anywhere = found(1);
        QVERIFY(near(anywhere, kInA) || near(anywhere, kInB));

        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("设置搜索区域"));
        menu(steps);
        // Around copy B, on the display: camera 800,460 200 x 200 (the grid
        // is in camera pixels).
        panel::drag(w.data(), QPoint(400, 230), QPoint(500, 330));
        QCOMPARE(region(1), QRect(800, 460, 200, 200));
        QCOMPARE(info(), QString::fromUtf8("搜索区域已保存"));
        QVERIFY(region(0).isEmpty());
        QVERIFY2(near(found(1), kInB), qPrintable(QString::number(found(1).x())));
        // Kept after the eleven keys of its map, and only there.
        QVERIFY2(record_text(1).contains(QRegularExpression(
                     QStringLiteral("<positive>1</positive>\\s*<search_x>800</search_x>\\s*<search_y>460</search_y>"
                                    "\\s*<search_w>200</search_w>\\s*<search_h>200</search_h>"))),
                 qPrintable(record_text(1)));
        QVERIFY(!record_text(0).contains(QStringLiteral("search_x")));
        // Drawn dashed while its template is selected: the top edge of
        // display 400,230 100 x 100, and not after another is selected.
        const QRect top_edge(400, 226, 100, 5);
        QVERIFY(count_pixels(panel::shown_image(w.data()), top_edge, cyan) > 20);
        panel::select_row(w.data(), 0);
        QTRY_VERIFY(count_pixels(panel::shown_image(w.data()), top_edge, cyan) == 0);
        panel::select_row(w.data(), 1);
        QTRY_VERIFY(count_pixels(panel::shown_image(w.data()), top_edge, cyan) > 20);

        // The host's way, around copy A; kept across a restart.
        QCOMPARE(set_region(1, QRect(250, 350, 100, 100)), QString());
        QVERIFY(near(found(1), kInA));
        restart();
        QCOMPARE(region(1), QRect(250, 350, 100, 100));
        panel::select_row(w.data(), 1);
        QVERIFY(near(found(1), kInA));

        // 清除搜索区域: the whole picture again, and no key in the file.
        panel::ModalSteps clear;
        clear.choose(QString::fromUtf8("清除搜索区域"));
        menu(clear);
        QVERIFY(region(1).isEmpty());
        QCOMPARE(info(), QString::fromUtf8("搜索区域已清除"));
        QVERIFY(!record_text(1).contains(QStringLiteral("search_")));
        QVERIFY(count_pixels(panel::shown_image(w.data()), QRect(120, 170, 60, 60), cyan) == 0);
    }

    void region_refused()
    {
        // No template selected: the menu says so and arms nothing.
        panel::select_row(w.data(), -1);
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("设置搜索区域")).answer();
        menu(steps);
        QCOMPARE(steps.seen().last().text, QString::fromUtf8("请选择对象"));
        panel::drag(w.data(), QPoint(400, 230), QPoint(500, 330));
        QVERIFY(region(1).isEmpty());
        // A region no file can keep.
        QVERIFY(!set_region(1, QRect(-5, 0, 10, 10)).isEmpty());
        QVERIFY(!set_region(3, QRect(0, 0, 10, 10)).isEmpty());
        QVERIFY(region(1).isEmpty());
    }

    void mask_from_the_menu_saved_with_save()
    {
        QVERIFY(panel::open_learning_page(w.data(), 1));
        panel::click(w.data(), "pushButton_learn_select");
        panel::drag(w.data(), kRoiFrom, kRoiTo);
        // A rectangle over the ROI's left sixth, an ellipse on its right;
        // each drag reaches beyond the ROI, which cuts it.
        panel::ModalSteps rect;
        rect.choose(QString::fromUtf8("屏蔽区域 矩形"));
        menu(rect);
        panel::drag(w.data(), QPoint(136, 192), QPoint(144, 212));
        panel::ModalSteps ellipse;
        ellipse.choose(QString::fromUtf8("屏蔽区域 椭圆"));
        menu(ellipse);
        panel::drag(w.data(), QPoint(160, 196), QPoint(168, 208));
        // Drawn hatched, within the ROI only.
        const QImage shown = panel::shown_image(w.data());
        QVERIFY(count_pixels(shown, QRect(140, 196, 4, 12), magenta) > 6);
        QVERIFY(count_pixels(shown, QRect(160, 196, 4, 12), magenta) > 4);
        QCOMPARE(count_pixels(shown, QRect(120, 170, 16, 60), magenta), 0);
        QCOMPARE(count_pixels(shown, QRect(165, 170, 10, 60), magenta), 0);

        panel::click(w.data(), "pushButton_learn_save");
        const cv::Mat mask = cv::imread(panel::setting_file(QStringLiteral("1_mask.png")).toStdString(),
                                        cv::IMREAD_UNCHANGED);
        const cv::Mat temp = cv::imread(panel::setting_file(QStringLiteral("1.bmp")).toStdString(),
                                        cv::IMREAD_GRAYSCALE);
        QVERIFY(!mask.empty());
        QCOMPARE(mask.type(), CV_8UC1);
        QCOMPARE(mask.size(), temp.size());
        // The rectangle: display columns 140..143 of the ROI 140..163,
        // camera columns 0..7 of 48, all rows; the ellipse in columns
        // 40..47, its box's corners kept.
        QCOMPARE(cv::countNonZero(mask(cv::Rect(0, 0, 8, 24))), 0);
        QCOMPARE(cv::countNonZero(mask(cv::Rect(8, 0, 32, 24))), 32 * 24);
        QCOMPARE(cv::countNonZero(mask(cv::Rect(42, 10, 4, 4))), 0);
        QCOMPARE(cv::countNonZero(mask(cv::Rect(40, 0, 1, 1))), 1);
        // The masked template is found where it was learnt.
        panel::select_row(w.data(), 1);
        const QPointF masked = found(1);
        QVERIFY2(near(masked, kInA) || near(masked, kInB), qPrintable(QStringLiteral("%1,%2").arg(masked.x()).arg(masked.y())));

        // 清除屏蔽, then 保存: no mask any more.
        QVERIFY(panel::open_learning_page(w.data(), 1));
        panel::ModalSteps clear;
        clear.choose(QString::fromUtf8("清除屏蔽"));
        menu(clear);
        QCOMPARE(info(), QString::fromUtf8("屏蔽区域已清除"));
        panel::click(w.data(), "pushButton_learn_save");
        QVERIFY(!QFile::exists(panel::setting_file(QStringLiteral("1_mask.png"))));
    }

    void roi_on_the_picture_around_option_drags_data()
    {
        QTest::addColumn<bool>("fresh_roi"); // dragged on the learning page, not yet saved
        QTest::addColumn<QString>("item");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        // The region's drag lies away from the ROI; the mask's over it.
        QTest::newRow("region after 保存") << false << QString::fromUtf8("设置搜索区域") << QPoint(400, 230)
                                           << QPoint(500, 330);
        QTest::newRow("region over a fresh ROI") << true << QString::fromUtf8("设置搜索区域") << QPoint(400, 230)
                                                 << QPoint(500, 330);
        QTest::newRow("mask over a fresh ROI") << true << QString::fromUtf8("屏蔽区域 矩形") << QPoint(136, 192)
                                               << QPoint(144, 212);
    }
    // The ROI's outline is on the picture after a drag of the picture's menu
    // exactly when it was before, and where it was dragged meanwhile.
    void roi_on_the_picture_around_option_drags()
    {
        QFETCH(bool, fresh_roi);
        QFETCH(QString, item);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        // The top edge of the ROI's outline, and where its display
        // rectangle would lie read as camera pixels.
        const QRect outline_top(kRoiFrom.x(), kRoiFrom.y() - 1, kRoiTo.x() - kRoiFrom.x(), 3);
        const QRect halved(kRoiFrom.x() / 2 - 4, kRoiFrom.y() / 2 - 4, 20, 14);
        const auto outline_shown = [&] {
            // A new frame composes the picture again.
            return panel::show_frame(w.data(), &frame)
                && count_pixels(panel::shown_image(w.data()), outline_top, green) > 10;
        };
        if (fresh_roi) {
            QVERIFY(panel::open_learning_page(w.data(), 1));
            panel::click(w.data(), "pushButton_learn_select");
            panel::drag(w.data(), kRoiFrom, kRoiTo);
        }
        QCOMPARE(outline_shown(), fresh_roi);
        panel::ModalSteps steps;
        steps.choose(item);
        menu(steps);
        const bool mask = item != QString::fromUtf8("设置搜索区域");
        if (mask) {
            QVERIFY(outline_shown());
            QCOMPARE(count_pixels(panel::shown_image(w.data()), halved, green), 0);
        }
        panel::drag(w.data(), from, to);
        QCOMPARE(outline_shown(), fresh_roi);
        QCOMPARE(count_pixels(panel::shown_image(w.data()), halved, green), 0);
        if (!mask)
            QVERIFY(count_pixels(panel::shown_image(w.data()), QRect(400, 226, 100, 5), cyan) > 20);
    }

    // A match near the picture's bottom-left corner: its label would sit
    // under the status line drawn there, so it goes above the outline.
    void label_keeps_off_the_status_line()
    {
        const cv::Mat source = orv_test::make_object_source(cv::Size(64, 40), 7);
        std::vector<orv_test::SceneSpec> specs(1);
        // The template's outline then spans display rows 444..455 and
        // columns 40..63; the line takes the bottom rows from about 463.
        specs[0].centre = cv::Point2d(100, 896);
        cv::Mat low = orv_test::render_instances(orv_test::make_background(cv::Size(1292, 964), 8), source, specs);
        QVERIFY(panel::show_frame(w.data(), &low));
        const QPointF at = found(1);
        QVERIFY2(near(at, QPointF(103.5, 899.5)), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        const QImage shown = panel::shown_image(w.data());
        QVERIFY2(count_pixels(shown, QRect(38, 422, 90, 20), orange) > 20,
                 qPrintable(QString::number(count_pixels(shown, QRect(38, 422, 90, 20), orange))));
        QCOMPARE(count_pixels(shown, QRect(66, 458, 90, 24), orange), 0);
    }

    void mask_needs_the_learning_page_and_a_roi()
    {
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("屏蔽区域 矩形")).answer();
        menu(steps);
        QCOMPARE(steps.seen().last().kind, QStringLiteral("box"));
        QVERIFY(steps.seen().last().text.contains(QString::fromUtf8("ROI")));
        // No drag was armed: a drag now sets nothing.
        panel::drag(w.data(), QPoint(136, 192), QPoint(148, 212));
        QCOMPARE(count_pixels(panel::shown_image(w.data()), QRect(136, 192, 12, 20), magenta), 0);
    }

    void damaged_mask_refuses_the_search()
    {
        QVERIFY(panel::put_setting_file(QStringLiteral("1_mask.png"), QByteArray("not a picture")));
        LogCapture log;
        QCOMPARE(found(1), QPointF(-1, -1));
        QVERIFY(!log.lines().filter(QStringLiteral("1_mask.png refused")).isEmpty());
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text().contains(QStringLiteral("mask")));
        // A mask of another size: the engine says why.
        cv::Mat other(7, 7, CV_8U, cv::Scalar(255));
        QVERIFY(cv::imwrite(panel::setting_file(QStringLiteral("1_mask.png")).toStdString(), other));
        QCOMPARE(found(1), QPointF(-1, -1));
        QVERIFY(!log.lines().filter(QStringLiteral("differs from the template's")).isEmpty());
    }

    void time_limit_kept()
    {
        QCOMPARE(limit(1), 0);
        QCOMPARE(set_limit(1, 25), QString());
        QCOMPARE(limit(1), 25);
        QVERIFY(record_text(1).contains(QRegularExpression(QStringLiteral("</positive>\\s*<time_limit_ms>25<"))));
        QVERIFY(!set_limit(1, -1).isEmpty());
        QVERIFY(!set_limit(1, 600001).isEmpty());
        QCOMPARE(limit(1), 25);
        restart();
        QCOMPARE(limit(1), 25);
        QCOMPARE(set_limit(1, 0), QString());
        QVERIFY(!record_text(1).contains(QStringLiteral("time_limit_ms")));
    }

    // A delete moves the region, limit and mask of the templates after it
    // down with their bitmaps.
    void delete_renumbers()
    {
        QCOMPARE(set_region(1, QRect(800, 456, 200, 200)), QString());
        QCOMPARE(set_limit(2, 40), QString());
        cv::Mat mask(24, 48, CV_8U, cv::Scalar(255));
        mask(cv::Rect(0, 0, 8, 8)).setTo(0);
        QVERIFY(cv::imwrite(panel::setting_file(QStringLiteral("1_mask.png")).toStdString(), mask));
        QString answer;
        QVERIFY(QMetaObject::invokeMethod(w.data(), "delete_template", Q_RETURN_ARG(QString, answer), Q_ARG(int, 0)));
        QCOMPARE(answer, QString());
        QCOMPARE(region(0), QRect(800, 456, 200, 200));
        QCOMPARE(limit(1), 40);
        QVERIFY(QFile::exists(panel::setting_file(QStringLiteral("0_mask.png"))));
        QVERIFY(!QFile::exists(panel::setting_file(QStringLiteral("1_mask.png"))));
        panel::select_row(w.data(), 0);
        QVERIFY(near(found(0), kInB));
        restart();
        QCOMPARE(region(0), QRect(800, 456, 200, 200));
        QCOMPARE(limit(1), 40);
    }
};

QTEST_MAIN(TestSearchOptions)
#include "tst_search_options.moc"
