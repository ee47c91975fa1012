// The engine finds known poses: sizes, angles and scales, the reported
// point of each positioning mode, and the same answer through the panel's
// interface.

#include "engine_checks.h"
#include "engine_fixture.h"

#include <q_orvprocess.h>
#include <shape_matcher.h>

#include <opencv2/imgproc.hpp>

#include <QtTest>

// Builds scenes whose pose is known, searches them and compares the answer with the pose that each
// scene carries. Qt Test pairs the slots by name: a slot ending in _data fills a table, and its
// partner then runs once per row, fetching the columns by name. The tests reach the engine
// directly through the matcher, through the panel's process object, or through both on one scene.
// The class holds no fields, so no test depends on what another left behind and the slots can run
// alone or in any order.
class TstEnginePose : public QObject
{
    Q_OBJECT

private slots:
    void finds_known_pose_data();
    void finds_known_pose();
    void reports_grey_centroid_in_quality_mode();
    void finds_object_on_image_border_side();
    void finds_part_over_the_border_data();
    void finds_part_over_the_border();
    void reported_pose_stays_in_range_data();
    void reported_pose_stays_in_range();
};

void TstEnginePose::finds_known_pose_data()
{
    // Each row must stream its values in the order of these columns and with exactly their types.
    // Qt Test rejects an int where a double is declared, hence 0.0 and not 0.
    QTest::addColumn<QSize>("templ");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("scale_lo");
    QTest::addColumn<double>("scale_hi");
    QTest::addColumn<double>("noise"); // grey levels, standard deviation

    QTest::newRow("64x40 upright, +-10") << QSize(64, 40) << 0.0 << 1.0 << 10.0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("64x40 turned 137, full turn") << QSize(64, 40) << 137.2 << 1.0 << 180.0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("64x40 turned -171, full turn") << QSize(64, 40) << -171.4 << 1.0 << 180.0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("64x40 scaled 108 %") << QSize(64, 40) << -6.5 << 1.08 << 10.0 << 0.9 << 1.1 << 0.0;
    QTest::newRow("96x96 at 93 %, turned -75") << QSize(96, 96) << -75.4 << 0.93 << 180.0 << 0.9 << 1.1 << 0.0;
    // The angle equals the deviation, so the pose lies right on the limit of the search and a
    // range that excluded its own end would miss it.
    QTest::newRow("48x32 at the range's end") << QSize(48, 32) << 20.0 << 1.0 << 20.0 << 1.0 << 1.0 << 0.0;
    QTest::newRow("120x30 upright on its side") << QSize(120, 30) << 90.3 << 1.0 << 100.0 << 1.0 << 1.0 << 0.0;
    // Instances much larger than the template show detail finer than its
    // pixels.
    QTest::newRow("64x40 at 260 %, turned 33, full turn") << QSize(64, 40) << 33.3 << 2.6 << 180.0 << 2.0 << 3.2 << 0.0;
    // The largest instance: 256 by 160 pixels, which still fits in the 320 by 240 image around the
    // centre used below, with some 25 pixels to spare on the left.
    QTest::newRow("64x40 at 400 %, turned -4, full turn") << QSize(64, 40) << -4.2 << 4.0 << 180.0 << 3.2 << 4.8 << 0.0;
    QTest::newRow("48x32 at 300 %, turned 138, noisy") << QSize(48, 32) << 137.9 << 3.0 << 180.0 << 2.4 << 3.6 << 10.0;
    // A wide range scans between pyramid levels: from its first scale on,
    // and sqrt(2) above a level.
    QTest::newRow("64x40 at 56 % of 50-200 %, turned 71") << QSize(64, 40) << 71.3 << 0.56 << 180.0 << 0.5 << 2.0 << 0.0;
    QTest::newRow("64x40 at 68 % of 50-200 %, turned -123") << QSize(64, 40) << -122.6 << 0.68 << 180.0 << 0.5 << 2.0 << 0.0;
    QTest::newRow("64x40 at 140 % of 50-200 %, turned 12, noisy") << QSize(64, 40) << 12.4 << 1.4 << 180.0 << 0.5 << 2.0 << 10.0;
    QTest::newRow("96x96 at 55 % of 50-200 %, turned -40") << QSize(96, 96) << -40.2 << 0.55 << 180.0 << 0.5 << 2.0 << 0.0;
}

void TstEnginePose::finds_known_pose()
{
    QFETCH(QSize, templ);
    QFETCH(double, angle);
    QFETCH(double, scale);
    QFETCH(double, deviation);
    QFETCH(double, scale_lo);
    QFETCH(double, scale_hi);
    QFETCH(double, noise);

    // The centre has fractions in both axes, so an answer rounded to whole pixels, (158, 122),
    // would be about 0.42 off and fail the 0.25 limit. The number built from the width is the same
    // for rows of equal width, such as 67 for 64.
    const EngineScene s = engine_scene(cv::Size(templ.width(), templ.height()), cv::Point2d(158.37, 121.81), angle,
                                       scale, 3 + quint64(templ.width()), false, cv::Size(320, 240), noise);
    const orv::SearchParams params = engine_params(deviation, scale_lo, scale_hi);

    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(s.temp, s.image, params, r));
    QVERIFY2(std::hypot(r.centre.x - s.centre.x, r.centre.y - s.centre.y) < 0.25,
             qPrintable(QStringLiteral("found %1,%2").arg(r.centre.x).arg(r.centre.y)));
    QVERIFY2(angle_error(r.angle, s.angle) < 0.4, qPrintable(QString::number(r.angle)));
    // The error is relative: 0.005 allows 0.02 at scale 4.0 but less than 0.003 at 0.55.
    QVERIFY2(std::abs(r.scale / s.scale - 1) < 0.005, qPrintable(QString::number(r.scale)));
    QVERIFY(r.score >= 0.5 && r.score <= 1.0);
    QVERIFY(!r.inverted);

    // The panel's call reports the same centre.
    Q_OrvProcess process;
    // The scene is const, so the call gets its own Mat headers. They share the scene's pixels;
    // nothing is cloned.
    cv::Mat temp = s.temp, image = s.image;
    // A start value far from the part, so a call that returned true without writing the point
    // would fail the comparison below.
    cv::Point2f pos(-1, -1);
    CTemplateProperty pro = engine_record(params);
    QVERIFY(process.q_image_position(temp, image, pro, pos));
    QCOMPARE(pos.x, float(r.centre.x));
    QCOMPARE(pos.y, float(r.centre.y));
}

void TstEnginePose::reports_grey_centroid_in_quality_mode()
{
    // A template whose bright mass sits off its centre.
    const double angle = 31.0, scale = 1.05;
    // The centroid is taken relative to the middle pixel coordinate, (size - 1) / 2, which is 39.5
    // by 23.5 for this template, because pixel centres sit on whole numbers.
    EngineScene s = engine_scene(cv::Size(80, 48), cv::Point2d(161.2, 118.7), angle, scale, 41);
    const cv::Moments m = cv::moments(s.temp, false);
    const cv::Point2d c((s.temp.cols - 1) * 0.5, (s.temp.rows - 1) * 0.5);
    const cv::Point2d g(m.m10 / m.m00 - c.x, m.m01 / m.m00 - c.y);
    const double a = angle * CV_PI / 180.0;
    // The offset turns and grows with the part. An offset of (1, 0) at 31 degrees and scale 1.05
    // becomes about (0.90, 0.54), so a positive angle turns x towards y, which is clockwise on
    // screen as y points down.
    const cv::Point2d expected = s.centre + scale * cv::Point2d(std::cos(a) * g.x - std::sin(a) * g.y,
                                                               std::sin(a) * g.x + std::cos(a) * g.y);
    // Scaled by 1.05, the two expected points lie more than 0.525 apart. That exceeds the two
    // tolerances of 0.25 together, so no single point can pass both checks.
    QVERIFY(std::hypot(g.x, g.y) > 0.5); // the check could not tell the two modes apart otherwise

    Q_OrvProcess process;
    CTemplateProperty pro = engine_record(engine_params(40, 0.95, 1.1));
    cv::Point2f centre, centroid;
    QVERIFY(process.q_image_position(s.temp, s.image, pro, centre));
    // Only the mode changes between the two calls; scene and search range stay the same, so a
    // different point can come only from the mode.
    pro.cen_type = cen_quality;
    QVERIFY(process.q_image_position(s.temp, s.image, pro, centroid));
    QVERIFY(std::hypot(centre.x - s.centre.x, centre.y - s.centre.y) < 0.25);
    QVERIFY2(std::hypot(centroid.x - expected.x, centroid.y - expected.y) < 0.25,
             qPrintable(QStringLiteral("%1,%2 expected %3,%4").arg(centroid.x).arg(centroid.y).arg(expected.x).arg(expected.y)));
}

void TstEnginePose::finds_object_on_image_border_side()
{
    // Close to the left edge: the pyramid's padded borders must not hide it.
    const EngineScene s = engine_scene(cv::Size(64, 40), cv::Point2d(36.6, 200.2), 3.0, 1.0, 77);
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(s.temp, s.image, engine_params(10), r));
    QVERIFY(std::hypot(r.centre.x - s.centre.x, r.centre.y - s.centre.y) < 0.25);
}

void TstEnginePose::finds_part_over_the_border_data()
{
    QTest::addColumn<int>("side"); // 0 left, 1 right, 2 top, 3 bottom
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("outside"); // share of the part beyond the border
    QTest::addColumn<int>("seed");

    // The order must match the codes of the side column and the switch in the test.
    const char *sides[] = {"left", "right", "top", "bottom"};
    int seed = 300;
    // Gives 2 x 4 x 4 = 32 rows with seeds 300 to 331. The angle loop is innermost and 300 divides
    // by 4, so seed % 4 follows the angle.
    for (double outside : {0.2, 0.3})
        for (int side = 0; side < 4; ++side)
            for (double angle : {0.0, 90.0, 180.0, -90.0})
                QTest::newRow(qPrintable(QStringLiteral("%1 % over the %2, turned %3")
                                             .arg(outside * 100)
                                             .arg(QLatin1String(sides[side]))
                                             .arg(angle)))
                    << side << angle << outside << seed++;
}

void TstEnginePose::finds_part_over_the_border()
{
    QFETCH(int, side);
    QFETCH(double, angle);
    QFETCH(double, outside);
    QFETCH(int, seed);

    // Turned by right angles, the part spans `across` pixels over the border
    // it crosses: its centre sits that share of them less half inside.
    const cv::Size templ(64, 40), image(1292, 964);
    // The remainder is 0 for 0 and 180 and plus or minus 90 for the quarter turns, so only the
    // first two count as upright.
    const bool upright = std::abs(std::remainder(angle, 180.0)) < 1;
    const bool crosses_x = side < 2;
    // The 64 pixel side crosses the border when the part is upright at left or right, or turned at
    // top or bottom. In the other cases it is the 40 pixel side.
    const double across = (upright == crosses_x) ? templ.width : templ.height;
    // The half pixel is there because the image's edge lies at -0.5, not at 0. With 0.2 of 64
    // outside, the depth is 18.7, the part starts at 18.7 - 32 = -13.3, and 12.8 pixels lie beyond
    // the edge.
    const double depth = (0.5 - outside) * across - 0.5; // centre's distance inside the border
    // Moves the part along the border, to 0.40, 0.45, 0.50 or 0.55 of its length.
    const double along = 0.4 + 0.05 * (seed % 4);
    cv::Point2d centre;
    switch (side) {
    case 0: centre = {depth, along * image.height}; break;
    case 1: centre = {image.width - 1 - depth, along * image.height}; break;
    case 2: centre = {along * image.width, depth}; break;
    default: centre = {along * image.width, image.height - 1 - depth}; break;
    }
    const EngineScene s = engine_scene(templ, centre, angle, 1.0, std::uint64_t(seed), false, image);
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(s.temp, s.image, engine_params(180), r));
    QVERIFY2(std::hypot(r.centre.x - s.centre.x, r.centre.y - s.centre.y) < 0.25
                 && angle_error(r.angle, angle) < 0.25,
             qPrintable(QStringLiteral("found (%1, %2) %3 deg score %4")
                            .arg(r.centre.x)
                            .arg(r.centre.y)
                            .arg(r.angle)
                            .arg(r.score)));
}

void TstEnginePose::reported_pose_stays_in_range_data()
{
    // An instance just beyond the range asked: its best pose lies outside,
    // where the fit would follow it.
    QTest::addColumn<QSize>("templ");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("angle_lo");
    QTest::addColumn<int>("angle_hi");
    QTest::addColumn<double>("scale_lo");
    QTest::addColumn<double>("scale_hi");

    QTest::newRow("64x40 turned 12, +-10") << QSize(64, 40) << 12.0 << 1.0 << -10 << 10 << 1.0 << 1.0;
    QTest::newRow("64x40 turned -11, +-10") << QSize(64, 40) << -11.0 << 1.0 << -10 << 10 << 1.0 << 1.0;
    QTest::newRow("64x40 turned 10.6, +-10") << QSize(64, 40) << 10.6 << 1.0 << -10 << 10 << 1.0 << 1.0;
    // A range that is not centred on zero, which a single deviation could not express; hence the
    // separate low and high columns.
    QTest::newRow("64x40 turned 52, 30..50") << QSize(64, 40) << 52.0 << 1.0 << 30 << 50 << 1.0 << 1.0;
    // Turned by 11 degrees, the square reaches about 117 pixels from its centre, down to about 239
    // of 240 rows. A larger angle or size would push it over the border.
    QTest::newRow("200x200 turned 11, +-10") << QSize(200, 200) << 11.0 << 1.0 << -10 << 10 << 1.0 << 1.0;
    QTest::newRow("64x40 at 112 %, 90-110 %") << QSize(64, 40) << 3.0 << 1.12 << -10 << 10 << 0.9 << 1.1;
    QTest::newRow("64x40 at 88 %, 90-110 %") << QSize(64, 40) << -4.0 << 0.88 << -10 << 10 << 0.9 << 1.1;
    QTest::newRow("64x40 turned 12 at 112 %") << QSize(64, 40) << 12.0 << 1.12 << -10 << 10 << 0.9 << 1.1;
}

void TstEnginePose::reported_pose_stays_in_range()
{
    QFETCH(QSize, templ);
    QFETCH(double, angle);
    QFETCH(double, scale);
    QFETCH(int, angle_lo);
    QFETCH(int, angle_hi);
    QFETCH(double, scale_lo);
    QFETCH(double, scale_hi);

    const EngineScene s = engine_scene(cv::Size(templ.width(), templ.height()), cv::Point2d(158.37, 121.81), angle,
                                       scale, 5 + quint64(templ.width()), false, cv::Size(320, 240));
    // The deviation of 0 is only a placeholder, as both angle limits are overwritten next.
    orv::SearchParams params = engine_params(0, scale_lo, scale_hi);
    params.angle_min = angle_lo;
    params.angle_max = angle_hi;
    params.min_score = 0.3;
    params.max_count = 5;
    Q_OrvProcess process;
    cv::Mat temp = s.temp, image = s.image;
    CTemplateProperty pro = engine_record(params);
    std::vector<OrvMatch> out;
    process.q_image_match(temp, image, pro, out);
    // The instance itself is answered at the range's end nearest its pose,
    // beside where it lies: the best pose the range holds.
    bool instance = false;
    for (const OrvMatch &m : out) {
        const QString pose = pose_text(m);
        // Both limits are inclusive and have no tolerance, and they apply to each answer, not just
        // the one at the part. In rows with a scale range of 1.0 to 1.0 the scale must be exactly
        // 1.
        QVERIFY2(m.angle >= angle_lo && m.angle <= angle_hi, qPrintable(pose));
        QVERIFY2(m.scale >= scale_lo && m.scale <= scale_hi, qPrintable(pose));
        // Wider than the 0.25 used elsewhere, since a pose held at the limit cannot line up fully
        // with the part.
        instance = instance || std::hypot(m.centre.x - s.centre.x, m.centre.y - s.centre.y) < 1.5;
    }
    // An empty result passes the loop unchecked, so this is what fails it.
    QVERIFY2(instance, qPrintable(QStringLiteral("%1 instances, none at the part").arg(out.size())));
}

// The generated main creates no application object, so code run by these tests must not need one.
// The moc include has to stay because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TstEnginePose)
#include "tst_engine_pose.moc"
