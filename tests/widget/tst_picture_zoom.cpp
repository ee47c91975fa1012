// Seeing the part: the wheel zooms about the pointer from fit to 16 display
// pixels per camera pixel, the middle button pans, a double click fits;
// pictures of another aspect sit between bars; the pixel under the pointer
// is read out. Whatever the zoom, a dragged rectangle cuts exactly the
// camera pixels shown under it, the ones the read-out names at its corners.

#include "learn_steps.h"
#include "three_template_test.h"
#include "modal_steps.h"
#include "view_steps.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <opencv2/imgcodecs.hpp>

namespace {

// Neighbours differ, so that the display tells camera pixels apart.
cv::Mat coded(int rows, int cols)
{
    return panel::pattern(rows, cols);
}

int grey_at(const QImage &img, QPoint p)
{
    return qGray(img.pixel(p));
}

bool greenish(QRgb p)
{
    return qGreen(p) - qRed(p) > 60 && qGreen(p) - qBlue(p) > 60;
}

} // namespace

class TestPictureZoom : public panel::ThreeTemplateTest
{
    Q_OBJECT
    panel::MenuCloser menus;

    cv::Mat saved_bitmap(int row) const
    {
        return cv::imread(panel::setting_file(QStringLiteral("%1.bmp").arg(row)).toStdString(),
                          cv::IMREAD_GRAYSCALE);
    }

private slots:
    void zoomed_drag_cuts_the_pixels_under_it_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("notches");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("snapped"); // below 1:1: a 4-camera-pixel grid
        const QSize camera(1292, 964);
        QTest::newRow("1x") << camera << 4 << QPoint(300, 200) << QPoint(251, 151) << QPoint(330, 212) << false;
        QTest::newRow("2x") << camera << 8 << QPoint(300, 200) << QPoint(251, 151) << QPoint(330, 212) << false;
        QTest::newRow("8x") << camera << 16 << QPoint(321, 241) << QPoint(203, 149) << QPoint(262, 190) << false;
        QTest::newRow("16x") << camera << 20 << QPoint(321, 241) << QPoint(201, 151) << QPoint(290, 230) << false;
        QTest::newRow("16x, dragged up and left")
            << camera << 20 << QPoint(321, 241) << QPoint(290, 230) << QPoint(201, 151) << false;
        QTest::newRow("fit (0.5)") << camera << 0 << QPoint(0, 0) << QPoint(101, 61) << QPoint(133, 83) << true;
        QTest::newRow("0.59x") << camera << 1 << QPoint(300, 200) << QPoint(101, 61) << QPoint(190, 140) << true;
        QTest::newRow("512 x 512 between bars") << QSize(512, 512) << 0 << QPoint(0, 0) << QPoint(150, 100)
                                                << QPoint(300, 300) << true;
        QTest::newRow("512 x 512 at 2x") << QSize(512, 512) << 3 << QPoint(323, 241) << QPoint(150, 100)
                                         << QPoint(300, 300) << false;
        QTest::newRow("320 x 964 between bars") << QSize(320, 964) << 0 << QPoint(0, 0) << QPoint(260, 50)
                                                << QPoint(390, 300) << true;
    }
    void zoomed_drag_cuts_the_pixels_under_it()
    {
        QFETCH(QSize, picture);
        QFETCH(int, notches);
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, snapped);
        cv::Mat frame = coded(picture.height(), picture.width());
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::open_learning_page(w, 0));
        panel::wheel(w, anchor, notches);
        const QImage shown = panel::shown_image(w);

        // The read-out names the camera pixel that the display shows there.
        const panel::PixelReading a = panel::read_pixel(w, from);
        const panel::PixelReading b = panel::read_pixel(w, to);
        QVERIFY(a.camera.x() >= 0 && b.camera.x() >= 0);
        QCOMPARE(a.value, QVariantList{int(frame.at<uchar>(a.camera.y(), a.camera.x()))});
        // From 1:1 on each display pixel shows one camera pixel as it is.
        if (!snapped) {
            QCOMPARE(grey_at(shown, from), int(frame.at<uchar>(a.camera.y(), a.camera.x())));
            QCOMPARE(grey_at(shown, to), int(frame.at<uchar>(b.camera.y(), b.camera.x())));
        }

        panel::click(w, "pushButton_learn_select");
        panel::drag(w, from, to);
        panel::click(w, "pushButton_learn_save");
        QRect expected = QRect(a.camera, b.camera).normalized();
        if (snapped) {
            // Both corners on the grid, the far edges one pixel in.
            const QPoint lo(std::min(a.camera.x(), b.camera.x()) / 4 * 4, std::min(a.camera.y(), b.camera.y()) / 4 * 4);
            const QPoint hi(std::max(a.camera.x(), b.camera.x()) / 4 * 4 - 1,
                            std::max(a.camera.y(), b.camera.y()) / 4 * 4 - 1);
            expected = QRect(lo, hi);
        }
        const cv::Mat cut = saved_bitmap(0);
        QCOMPARE(cut.cols, expected.width());
        QCOMPARE(cut.rows, expected.height());
        const cv::Mat under = frame(cv::Rect(expected.x(), expected.y(), expected.width(), expected.height()));
        QCOMPARE(cv::norm(cut, under, cv::NORM_INF), 0.0);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(), QString::fromUtf8("模板已保存"));
    }

    void wheel_zooms_about_the_pointer()
    {
        cv::Mat frame = coded(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::status_line(w).contains(QStringLiteral("zoom fit 50%")));
        // Beside the picture the wheel zooms nothing.
        panel::wheel(w, QPoint(650, 450), 4);
        QVERIFY(panel::status_line(w).contains(QStringLiteral("zoom fit 50%")));
        const QPoint at(411, 173);
        const panel::PixelReading before = panel::read_pixel(w, at);
        QCOMPARE(before.camera, QPoint(823, 347));
        for (const auto &step : {std::make_pair(4, QStringLiteral("zoom 100%")), std::make_pair(4, QStringLiteral("zoom 200%")),
                                 std::make_pair(8, QStringLiteral("zoom 800%")), std::make_pair(9, QStringLiteral("zoom 1600%"))}) {
            panel::wheel(w, at, step.first);
            QVERIFY2(panel::status_line(w).contains(step.second), qPrintable(panel::status_line(w)));
            QCOMPARE(panel::read_pixel(w, at).camera, before.camera);
        }
        // 16x at most: a camera pixel is a 16 x 16 block.
        const QImage shown = panel::shown_image(w);
        int same = 0;
        for (int dx = -20; dx <= 20; ++dx)
            same += panel::read_pixel(w, at + QPoint(dx, 0)).camera == before.camera ? 1 : 0;
        QCOMPARE(same, 16);
        Q_UNUSED(shown)
        // Back down, then the double click: fit again.
        panel::wheel(w, at, -3);
        QVERIFY2(panel::status_line(w).contains(QStringLiteral("zoom 951%")), qPrintable(panel::status_line(w)));
        panel::double_click(w, at);
        QVERIFY(panel::status_line(w).contains(QStringLiteral("zoom fit 50%")));
        QCOMPARE(panel::read_pixel(w, at).camera, before.camera);
        panel::wheel(w, at, -2);
        QVERIFY(panel::status_line(w).contains(QStringLiteral("zoom fit 50%")));
    }

    void middle_button_pans()
    {
        cv::Mat frame = coded(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::open_learning_page(w, 0));
        // Armed for a selection: the middle button still only pans.
        panel::click(w, "pushButton_learn_select");
        panel::wheel(w, QPoint(323, 241), 16); // 8x
        const QPoint at(300, 200);
        const QPoint before = panel::read_pixel(w, at).camera;
        panel::middle_drag(w, QPoint(300, 200), QPoint(260, 176));
        QCOMPARE(panel::read_pixel(w, at).camera, before + QPoint(5, 3));
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("pushButton_learn_select"))->isChecked());
        // Not beyond the picture's edge.
        for (int i = 0; i < 12; ++i)
            panel::middle_drag(w, QPoint(100, 100), QPoint(600, 450));
        // (QTest takes the point 0, 0 for the window's centre.)
        QCOMPARE(panel::read_pixel(w, QPoint(1, 1)).camera, QPoint(0, 0));
        QCOMPARE(panel::read_pixel(w, QPoint(8, 15)).camera, QPoint(1, 1));
    }

    void pictures_of_another_aspect_sit_between_bars_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("placed"); // the display pixels that show the picture
        QTest::newRow("Aravis 512 x 512") << QSize(512, 512) << QRect(82, 0, 482, 482);
        QTest::newRow("320 x 964") << QSize(320, 964) << QRect(243, 0, 160, 482);
        QTest::newRow("1600 x 400") << QSize(1600, 400) << QRect(0, 160, 646, 161);
    }
    void pictures_of_another_aspect_sit_between_bars()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, placed);
        cv::Mat frame(picture.height(), picture.width(), CV_8UC1, cv::Scalar(200));
        QVERIFY(panel::show_frame(w, &frame));
        const QImage shown = panel::shown_image(w);
        QCOMPARE(shown.size(), QSize(646, 482));
        const QPoint mid = placed.center();
        QCOMPARE(shown.pixel(mid), qRgb(200, 200, 200));
        QCOMPARE(shown.pixel(placed.right(), mid.y()), qRgb(200, 200, 200));
        QCOMPARE(shown.pixel(placed.left(), placed.top()), qRgb(200, 200, 200));
        if (placed.left() > 0) {
            QVERIFY(qGray(shown.pixel(placed.left() - 1, mid.y())) < 100);
            QVERIFY(qGray(shown.pixel(placed.right() + 1, mid.y())) < 100);
            QCOMPARE(panel::read_pixel(w, QPoint(placed.left() - 1, mid.y())).camera, QPoint(-1, -1));
        } else {
            QVERIFY(qGray(shown.pixel(mid.x(), placed.top() - 1)) < 100);
            QVERIFY(qGray(shown.pixel(mid.x(), placed.bottom() + 1)) < 100);
            QCOMPARE(panel::read_pixel(w, QPoint(mid.x(), placed.bottom() + 1)).camera, QPoint(-1, -1));
        }
        // Undistorted: one scale for both axes. The first and the last
        // display pixel show camera pixels within what one display pixel
        // covers of the picture's corners.
        const double per_display = double(picture.width()) / placed.width();
        const panel::PixelReading corner = panel::read_pixel(w, placed.topLeft());
        QVERIFY(corner.camera.x() >= 0 && corner.camera.x() < per_display);
        QVERIFY(corner.camera.y() >= 0 && corner.camera.y() < per_display);
        const panel::PixelReading far = panel::read_pixel(w, placed.bottomRight());
        QVERIFY(far.camera.x() < picture.width() && picture.width() - 1 - far.camera.x() < per_display);
        QVERIFY(far.camera.y() < picture.height() && picture.height() - 1 - far.camera.y() < per_display);
        // A press on a bar starts no selection.
        QVERIFY(panel::open_learning_page(w, 0));
        panel::click(w, "pushButton_learn_select");
        const QPoint bar = placed.left() > 0 ? QPoint(placed.left() - 5, mid.y()) : QPoint(mid.x(), placed.top() - 5);
        panel::drag(w, bar, mid);
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("pushButton_learn_select"))->isChecked());
    }

    void pixel_readout_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QPoint>("camera");
        QTest::addColumn<QString>("text");
        QTest::newRow("grey") << 1 << QPoint(101, 61) << QPoint(203, 123) << "x 203, y 123: 77";
        QTest::newRow("colour: B, G, R") << 3 << QPoint(101, 61) << QPoint(203, 123) << "x 203, y 123: B 203, G 123, R 70";
        QTest::newRow("last pixel") << 1 << QPoint(645, 481) << QPoint(1291, 963) << "x 1291, y 963: 77";
        QTest::newRow("beside the picture") << 1 << QPoint(650, 450) << QPoint(-1, -1) << "";
    }
    void pixel_readout()
    {
        QFETCH(int, channels);
        QFETCH(QPoint, pos);
        QFETCH(QPoint, camera);
        QFETCH(QString, text);
        cv::Mat frame;
        if (channels == 1) {
            frame = cv::Mat(964, 1292, CV_8UC1, cv::Scalar(77));
        } else {
            frame = cv::Mat(964, 1292, CV_8UC3);
            for (int y = 0; y < frame.rows; ++y)
                for (int x = 0; x < frame.cols; ++x)
                    frame.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x & 255), uchar(y & 255), 70);
        }
        QVERIFY(panel::show_frame(w, &frame));
        QSignalSpy display_pos(w, SIGNAL(sig_mouse_mose(QPoint)));
        const panel::PixelReading r = panel::read_pixel(w, pos);
        QCOMPARE(r.camera, camera);
        QVariantList value;
        if (camera.x() >= 0) {
            if (channels == 1)
                value << 77;
            else
                value << (camera.x() & 255) << (camera.y() & 255) << 70;
        }
        QCOMPARE(r.value, value);
        // The host's display coordinates stay as they were.
        QVERIFY(!display_pos.isEmpty());
        QCOMPARE(display_pos.last().at(0).toPoint(), pos);
        if (text.isEmpty())
            QVERIFY(!panel::status_line(w).contains(QStringLiteral("x ")));
        else
            QVERIFY2(panel::status_line(w).contains(text), qPrintable(panel::status_line(w)));
        // A new frame under the resting pointer: its value, without a move.
        if (camera.x() >= 0) {
            QSignalSpy again(w, SIGNAL(sig_camera_pixel(QPoint, QVariantList)));
            cv::Mat next = cv::Scalar::all(255) - frame;
            QVERIFY(panel::show_frame(w, &next));
            QCOMPARE(again.size(), 1);
            QCOMPARE(again.first().at(0).toPoint(), camera);
            QCOMPARE(again.first().at(1).toList().first().toInt(), 255 - value.first().toInt());
        }
    }

    void status_line_in_the_picture_corner_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("corner"); // the picture's bottom-left display pixel
        QTest::newRow("filling the display") << QSize(1292, 964) << QPoint(0, 481);
        QTest::newRow("between bars") << QSize(512, 512) << QPoint(82, 481);
    }
    // Drawn into the picture's bottom-left corner, on the picture, not on
    // a bar; hosts switch it off.
    void status_line_in_the_picture_corner()
    {
        QFETCH(QSize, picture);
        QFETCH(QPoint, corner);
        cv::Mat frame(picture.height(), picture.width(), CV_8UC1, cv::Scalar(200));
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(w->property("statusLineVisible").toBool());
        const QPoint inside = corner + QPoint(2, -2);
        QVERIFY(qGray(panel::shown_image(w).pixel(inside)) < 120);
        if (corner.x() > 0)
            QVERIFY(qGray(panel::shown_image(w).pixel(corner + QPoint(-2, -2))) < 100); // the bar, as it was
        QVERIFY(w->setProperty("statusLineVisible", false));
        QCOMPARE(panel::shown_image(w).pixel(inside), qRgb(200, 200, 200));
        // The text is still there for hosts.
        QVERIFY(panel::status_line(w).contains(QStringLiteral("zoom fit")));
        QVERIFY(w->setProperty("statusLineVisible", true));
        QVERIFY(qGray(panel::shown_image(w).pixel(inside)) < 120);
    }

    // A picture narrower than the line: the line goes on over the bar
    // beside it and is read whole there, not cut at the picture's edge.
    void status_line_whole_beside_a_narrow_picture()
    {
        cv::Mat frame(964, 320, CV_8UC1, cv::Scalar(200));
        QVERIFY(panel::show_frame(w, &frame));
        // On the picture (display 243..402): the pixel read-out lengthens the line.
        QCOMPARE(panel::read_pixel(w, QPoint(300, 300)).camera.x() >= 0, true);
        QVERIFY2(panel::status_line(w).contains(QStringLiteral(": 200")), qPrintable(panel::status_line(w)));
        const QImage shown = panel::shown_image(w);
        const auto light = [](QRgb p) { return qGray(p) > 180; };
        const QRect bar_beside(404, 462, 200, 20);
        QVERIFY2(panel::count_in(shown, bar_beside, light) > 30,
                 qPrintable(QString::number(panel::count_in(shown, bar_beside, light))));
        // The bar above the line is as it was.
        QCOMPARE(panel::count_in(shown, QRect(404, 300, 200, 100), light), 0);
    }

    void overlay_follows_the_zoom()
    {
        cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(50));
        QVERIFY(panel::show_frame(w, &frame));
        QVERIFY(panel::open_learning_page(w, 0));
        panel::click(w, "pushButton_learn_select");
        panel::drag(w, QPoint(101, 61), QPoint(133, 83)); // camera 200, 120 .. 263, 163
        QVERIFY(greenish(panel::shown_image(w).pixel(100, 60)));
        // At 2x the outline still runs along camera columns 200 and 263:
        // the read-out under its two green columns says so.
        panel::wheel(w, QPoint(100, 60), 8);
        const QImage img = panel::shown_image(w);
        const int row = 98; // camera row 140, inside the rectangle
        QVector<int> green;
        for (int x = 0; x < img.width(); ++x)
            if (greenish(img.pixel(x, row)))
                green << x;
        QCOMPARE(green.size(), 2);
        QCOMPARE(panel::read_pixel(w, QPoint(green[0], row)).camera.x(), 200);
        QCOMPARE(panel::read_pixel(w, QPoint(green[1], row)).camera.x(), 263);
        QCOMPARE(panel::read_pixel(w, QPoint(green[0] - 1, row)).camera.x(), 199);
        QCOMPARE(panel::read_pixel(w, QPoint(green[1] + 1, row)).camera.x(), 264);
        QCOMPARE(img.pixel((green[0] + green[1]) / 2, row), qRgb(50, 50, 50));
    }
};

QTEST_MAIN(TestPictureZoom)
#include "tst_picture_zoom.moc"
