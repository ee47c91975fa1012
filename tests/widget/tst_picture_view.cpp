// The layout of the camera's picture on the display: fit with its aspect
// kept between bars, the zoom ladder about a fixed point, panning within
// the picture's edges, and the display image showing, at 1:1 and above,
// exactly the camera pixel that the mouse mapping names.

#include <picture_render.h>
#include <picture_view_transform.h>

#include <QtTest>

#include <opencv2/core.hpp>

#include <cmath>

namespace {

// Half of 1292 x 964 each way, so that picture fits at exactly 0.5 without bars; the expected
// numbers in the tables rest on this size.
const QRect kView(0, 0, 646, 482);

orv::PictureViewTransform view_of(QSize picture, QRect view = kView)
{
    // The result is at fit, which the step counts in the tests start from.
    orv::PictureViewTransform t;
    t.set_view(view);
    t.set_picture(picture);
    return t;
}

// Each pixel tells where it is, as far as a byte can in a small window.
cv::Mat coded(QSize size, int channels)
{
    // In one channel a step to the right adds 7 and a step down adds 13, modulo 256. In colour the
    // position is split over the channels: column 300, row 10 becomes 44, 10, 54.
    cv::Mat m(size.height(), size.width(), channels == 1 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            if (channels == 1)
                m.at<uchar>(y, x) = uchar((x * 7 + y * 13) & 255);
            else
                m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x & 255), uchar(y & 255), uchar((x + y) & 255));
        }
    return m;
}

} // namespace

// The tests need no widget: they drive the transform directly and check its numbers, then hand it
// to the renderer and compare the display image with what the same transform says about each
// pixel. Layout, zoom and pan are checked first; the render tests build on them.
class TestPictureView : public QObject
{
    Q_OBJECT

private slots:
    void fit_keeps_the_aspect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("placed");
        QTest::newRow("1292 x 964 fills the view") << QSize(1292, 964) << 0.5 << QRectF(0, 0, 646, 482);
        // The tighter side decides: 482 / 512 = 0.94 is less than 646 / 512. The picture is then
        // 482 wide, and (646 - 482) / 2 leaves 82 on the left.
        QTest::newRow("512 x 512: bars left and right") << QSize(512, 512) << 482.0 / 512 << QRectF(82, 0, 482, 482);
        QTest::newRow("320 x 964: a narrow column") << QSize(320, 964) << 0.5 << QRectF(243, 0, 160, 482);
        // The width decides with 646 / 2000 = 0.323, which gives a height of 161.5. Half of the
        // remaining 320.5 rows would be 160.25, but the expected corner lies on the whole pixel
        // 160.
        QTest::newRow("2000 x 500: bars above and below")
            << QSize(2000, 500) << 0.323 << QRectF(0, 160, 646, 161.5);
        QTest::newRow("a small picture is enlarged") << QSize(100, 100) << 4.82 << QRectF(82, 0, 482, 482);
    }
    void fit_keeps_the_aspect()
    {
        QFETCH(QSize, picture);
        QFETCH(double, scale);
        QFETCH(QRectF, placed);
        const orv::PictureViewTransform t = view_of(picture);
        QVERIFY(t.at_fit());
        QCOMPARE(t.scale(), scale);
        QCOMPARE(t.picture_rect(), placed);
        // The bars show no camera pixel; the picture's corners do.
        const QRect inner = placed.toAlignedRect().adjusted(1, 1, -1, -1) & kView;
        // The probed rectangle is one pixel smaller on each side, to keep off pixels the picture
        // covers only in part. With 2000 x 500 the picture ends at 321.5, so row 321 is half
        // covered and the last row probed is 320.
        QVERIFY(t.shows_picture(inner.topLeft()));
        QVERIFY(t.shows_picture(inner.bottomRight()));
        // Where the picture touches the view's edge there is no bar beside it to probe.
        if (placed.left() >= 1)
            QVERIFY(!t.shows_picture(QPoint(int(placed.left()) - 1, inner.top())));
        if (placed.top() >= 1)
            QVERIFY(!t.shows_picture(QPoint(inner.left(), int(placed.top()) - 1)));
    }

    void zoom_ladder_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("scale");
        // Four steps double the scale. Fit is 0.5, or 2 to the power -1, so one step up gives the
        // power -0.75, about 0.595, and four steps give 1:1.
        QTest::newRow("one step up from fit") << 1 << std::exp2(-0.75);
        QTest::newRow("1:1") << 4 << 1.0;
        QTest::newRow("2x") << 8 << 2.0;
        QTest::newRow("8x") << 16 << 8.0;
        QTest::newRow("16x") << 20 << 16.0;
        // 20 steps already reach 16x; the other ten must change nothing.
        QTest::newRow("no further than 16x") << 30 << 16.0;
        QTest::newRow("down from fit stays at fit") << -3 << 0.5;
    }
    void zoom_ladder()
    {
        QFETCH(int, steps);
        QFETCH(double, scale);
        orv::PictureViewTransform t = view_of(QSize(1292, 964));
        const QPointF anchor(200.5, 150.5);
        // Taken before the zoom, as the reference for the point that must stay put: at fit the
        // anchor 200.5,150.5 lies on camera point 401,301.
        const QPointF under = t.to_camera(anchor);
        t.zoom_steps(steps, anchor);
        QCOMPARE(t.scale(), scale);
        QCOMPARE(t.at_fit(), steps <= 0);
        // The camera point under the pointer stays there (no edge is near).
        QVERIFY(std::hypot(t.to_camera(anchor).x() - under.x(), t.to_camera(anchor).y() - under.y()) < 1e-9);
        // And back down to fit, whatever the way.
        t.zoom_steps(-40, anchor);
        QVERIFY(t.at_fit());
        // The exact fit rectangle is required, so no offset from the zoom about the anchor may
        // remain.
        QCOMPARE(t.picture_rect(), QRectF(0, 0, 646, 482));
    }

    void from_fit_between_steps()
    {
        // 512 x 512 fits at 0.94, between the steps 0.84 and 1: one step up
        // is 1:1, one down from there is fit again.
        orv::PictureViewTransform t = view_of(QSize(512, 512));
        QVERIFY(t.zoom_steps(1, QPointF(300, 200)));
        QCOMPARE(t.scale(), 1.0);
        QVERIFY(t.zoom_steps(-1, QPointF(300, 200)));
        QVERIFY(t.at_fit());
        // The return value tells whether the view changed: at fit a further step down reports
        // false.
        QVERIFY(!t.zoom_steps(-1, QPointF(300, 200)));
    }

    void pan_stays_on_the_picture()
    {
        orv::PictureViewTransform t = view_of(QSize(1292, 964));
        QVERIFY(!t.pan_by(QPointF(40, 40))); // nothing to pan at fit
        t.zoom_steps(16, QPointF(323, 241));
        QVERIFY(t.pan_by(QPointF(-30, 20)));
        const QPointF moved = t.picture_rect().topLeft();
        // Far more than the picture is wide, so the move stops where the picture's top left corner
        // meets the view's. The opposite pan below stops at the other corner.
        t.pan_by(QPointF(1e6, 1e6));
        QCOMPARE(t.picture_rect().topLeft(), QPointF(0, 0));
        t.pan_by(QPointF(-1e7, -1e7));
        // picture_rect() is a QRectF, whose bottom right is the true edge 646,482; an integer
        // QRect like kView would give 645,481.
        QCOMPARE(t.picture_rect().bottomRight(), QPointF(646, 482));
        // Shows that the small pan above ended short of the corner, so the stop at 0,0 came from
        // the large one.
        QVERIFY(moved != QPointF(0, 0));
        // A picture narrower than the view stays in the middle.
        orv::PictureViewTransform narrow = view_of(QSize(320, 964));
        narrow.zoom_steps(4, QPointF(323, 241)); // 1:1: 320 wide in 646
        const double left = narrow.picture_rect().left();
        narrow.pan_by(QPointF(100, -100));
        // At 1:1 the picture is 320 wide, so the left edge is (646 - 320) / 2 = 163, and the
        // sideways part of the pan must not move it.
        QCOMPARE(narrow.picture_rect().left(), left);
        QCOMPARE(left, 163.0);
    }

    void display_shows_the_mapped_pixel_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<bool>("with_bars");
        QTest::newRow("1:1") << QSize(1292, 964) << 1 << 4 << QPointF(100.5, 400.5) << QPointF(0, 0) << false;
        // Fractional anchors and pans put the picture's edge between display pixels, where the
        // renderer and the mouse mapping would disagree if they rounded differently.
        QTest::newRow("2x, panned") << QSize(1292, 964) << 1 << 8 << QPointF(640, 20) << QPointF(-13.25, 7.5)
                                    << false;
        QTest::newRow("8x") << QSize(1292, 964) << 1 << 16 << QPointF(333.3, 222.7) << QPointF(0, 0) << false;
        QTest::newRow("16x, colour") << QSize(1292, 964) << 3 << 20 << QPointF(5, 470) << QPointF(3.5, -2) << false;
        QTest::newRow("1.19x, between steps") << QSize(1292, 964) << 1 << 5 << QPointF(411.1, 97.9) << QPointF(0, 0)
                                              << false;
        // The fit is 646 / 100 = 6.46, which makes the picture 387.6 high and leaves bars above
        // and below.
        QTest::newRow("enlarged at fit") << QSize(100, 60) << 1 << 0 << QPointF(0, 0) << QPointF(0, 0) << true;
        QTest::newRow("512 x 512 at 4x") << QSize(512, 512) << 3 << 12 << QPointF(80, 240) << QPointF(0, 0) << false;
        QTest::newRow("320 x 964 at 1:1") << QSize(320, 964) << 3 << 4 << QPointF(80, 240) << QPointF(0, 0) << true;
    }
    void display_shows_the_mapped_pixel()
    {
        QFETCH(QSize, picture);
        QFETCH(int, channels);
        QFETCH(int, steps);
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, pan);
        QFETCH(bool, with_bars);
        orv::PictureViewTransform t = view_of(picture);
        t.zoom_steps(steps, anchor);
        t.pan_by(pan);
        // A guard for new table rows: below 1:1 the display is interpolated and need not equal any
        // one camera pixel.
        QVERIFY(t.scale() >= 1);
        const cv::Mat camera = coded(picture, channels);
        cv::Mat display;
        orv::render_picture(camera, t, display);
        QCOMPARE(display.cols, kView.width());
        QCOMPARE(display.rows, kView.height());
        // Differences are counted and compared once at the end, rather than checked one by one
        // over the 646 x 482 pixels.
        int wrong = 0, bars = 0;
        for (int y = 0; y < display.rows; ++y)
            for (int x = 0; x < display.cols; ++x) {
                const QPoint pos(x, y);
                // A bar position has no camera pixel to look up, so it is compared with the bar's
                // grey and skipped before the mapping below.
                if (!t.shows_picture(pos)) {
                    ++bars;
                    wrong += channels == 1 ? display.at<uchar>(y, x) != orv::kBarGrey
                                           : display.at<cv::Vec3b>(y, x) != cv::Vec3b::all(orv::kBarGrey);
                    continue;
                }
                // The point is x, y while the matrix takes row and column, hence c.y() before
                // c.x().
                const QPoint c = t.camera_pixel(pos);
                wrong += channels == 1 ? display.at<uchar>(y, x) != camera.at<uchar>(c.y(), c.x())
                                       : display.at<cv::Vec3b>(y, x) != camera.at<cv::Vec3b>(c.y(), c.x());
            }
        QCOMPARE(wrong, 0);
        // Keeps the row honest about what it covers: one meant to show bars must have some, and
        // one meant to fill the view must have none.
        QCOMPARE(bars > 0, with_bars);
    }

    void reduced_display_has_its_bars()
    {
        // Below 1:1 the picture is interpolated, but stays in its place.
        orv::PictureViewTransform t = view_of(QSize(320, 964));
        // One grey throughout, so interpolation inside the picture still gives 200, and another
        // value at its edge would mean the bar was mixed in.
        cv::Mat camera(964, 320, CV_8UC1, cv::Scalar(200));
        cv::Mat display;
        orv::render_picture(camera, t, display);
        // At fit the picture is 160 wide from column 243, so 243 and 402 are its first and last
        // columns, and 242 and 403 are bar.
        QCOMPARE(display.at<uchar>(240, 242), uchar(orv::kBarGrey));
        QCOMPARE(display.at<uchar>(240, 243), uchar(200));
        QCOMPARE(display.at<uchar>(240, 402), uchar(200));
        QCOMPARE(display.at<uchar>(240, 403), uchar(orv::kBarGrey));
        t.zoom_steps(1, QPointF(323, 241));
        orv::render_picture(camera, t, display);
        // One step up makes the picture about 190 wide, and its edge need not fall on a whole
        // pixel. Two pixels either way keep clear of a partly covered column. The column inside
        // lay in the bar before, so the second render must have replaced it.
        const int left = int(std::ceil(t.picture_rect().left()));
        QCOMPARE(display.at<uchar>(240, left - 2), uchar(orv::kBarGrey));
        QCOMPARE(display.at<uchar>(240, left + 2), uchar(200));
    }
};

QTEST_MAIN(TestPictureView)
#include "tst_picture_view.moc"
