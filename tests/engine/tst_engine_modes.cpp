// The positioning modes 2..5: each measures its own point on the mark that
// has its feature, at every right-angle turn; a template without the
// feature is refused with feature_missing, and an instance whose feature
// the picture does not show with feature_not_measured; modes 0 and 1 keep
// reporting the centre and the grey-level centroid.

#include "engine_fixture.h"
#include "feature_marks.h"

#include <q_orvprocess.h>

#include <opencv2/imgproc.hpp>

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(orv_test::Mark)
Q_DECLARE_METATYPE(eTemplateCenType)

namespace {

using orv_test::Mark;

struct MarkScene
{
    orv_test::MarkSource mark;
    orv_test::SceneSpec spec;
    cv::Mat temp, image;
    cv::Point2d point; // the true feature point in the image
};

MarkScene mark_scene(Mark kind, int size, double angle, double noise = 3)
{
    MarkScene s;
    s.mark = orv_test::make_mark_source(kind, size);
    s.temp = orv_test::template_from_source(s.mark.source8);
    s.spec.centre = cv::Point2d(161.37, 143.62);
    s.spec.angle_deg = angle;
    s.spec.noise_sigma = noise;
    s.spec.seed = std::uint64_t(size) * 17 + std::uint64_t(angle + 360) + 3;
    s.image = orv_test::render_scene(orv_test::make_background(cv::Size(320, 290), s.spec.seed), s.mark.source8,
                                     s.spec);
    s.point = orv_test::point_in_scene(s.mark, s.spec);
    return s;
}

double distance(const cv::Point2f &a, const cv::Point2d &b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

} // namespace

class TstEngineModes : public QObject
{
    Q_OBJECT

private slots:
    void measures_the_point_at_every_right_angle_data();
    void measures_the_point_at_every_right_angle();
    void measures_a_scaled_inverted_instance_data();
    void measures_a_scaled_inverted_instance();
    void refuses_a_template_without_the_feature_data();
    void refuses_a_template_without_the_feature();
    void reports_an_instance_whose_feature_is_hidden();
    void shape_and_quality_modes_are_unchanged();
};

void TstEngineModes::measures_the_point_at_every_right_angle_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<eTemplateCenType>("mode");
    QTest::addColumn<int>("size");
    QTest::newRow("corner, single L") << Mark::corner << cen_single_l << 64;
    QTest::newRow("facing corners, double L") << Mark::facing_corners << cen_double_l << 64;
    QTest::newRow("H, H point") << Mark::h << cen_h_point << 56;
    QTest::newRow("cross, intersection") << Mark::cross << cen_intersection << 64;
    QTest::newRow("X, intersection") << Mark::x << cen_intersection << 72;
}

void TstEngineModes::measures_the_point_at_every_right_angle()
{
    QFETCH(Mark, mark);
    QFETCH(eTemplateCenType, mode);
    QFETCH(int, size);
    Q_OrvProcess process;
    for (double angle : {0.0, 90.0, 180.0, -90.0}) {
        MarkScene s = mark_scene(mark, size, angle);
        CTemplateProperty pro = full_turn_record(mode);
        QVERIFY(process.q_has_feature(s.temp, pro));
        std::vector<OrvMatch> found;
        QVERIFY2(process.q_image_match(s.temp, s.image, pro, found), qPrintable(QString::number(angle)));
        QCOMPARE(process.q_last_report().status, OrvSearchStatus::found);
        const double error = distance(found.front().point, s.point);
        QVERIFY2(error < 0.1, qPrintable(QStringLiteral("%1 deg: %2 px off").arg(angle).arg(error)));
        // The mark lies off the template's centre: the centre is not the point.
        QVERIFY(distance(found.front().centre, s.point) > 2);
        // The lines drawn are the edges measured, through the picture near the point.
        QVERIFY(found.front().lines.size() >= 2);
        for (const OrvSegment &l : found.front().lines)
            QVERIFY(cv::norm(l.to - l.from) > 4);
        cv::Point2f pos(-1, -1);
        QVERIFY(process.q_image_position(s.temp, s.image, pro, pos));
        QCOMPARE(pos, found.front().point);
    }
}

void TstEngineModes::measures_a_scaled_inverted_instance_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<eTemplateCenType>("mode");
    QTest::newRow("corner, single L") << Mark::corner << cen_single_l;
    QTest::newRow("H, H point") << Mark::h << cen_h_point;
}

void TstEngineModes::measures_a_scaled_inverted_instance()
{
    // The instance 8 % larger and in inverted contrast: the edges are
    // placed at the instance's scale and looked for with their polarity
    // turned.
    QFETCH(Mark, mark);
    QFETCH(eTemplateCenType, mode);
    MarkScene s;
    s.mark = orv_test::make_mark_source(mark, 64);
    s.temp = orv_test::template_from_source(s.mark.source8);
    s.spec.centre = cv::Point2d(158.6, 141.3);
    s.spec.angle_deg = 127;
    s.spec.scale = 1.08;
    s.spec.inverted = true;
    s.spec.noise_sigma = 3;
    s.image = orv_test::render_scene(orv_test::make_background(cv::Size(320, 290), 9), s.mark.source8, s.spec);
    s.point = orv_test::point_in_scene(s.mark, s.spec);
    orv::SearchParams p = engine_params(180, 0.95, 1.15, false);
    CTemplateProperty pro = engine_record(p);
    pro.cen_type = mode;
    Q_OrvProcess process;
    std::vector<OrvMatch> found;
    QVERIFY(process.q_image_match(s.temp, s.image, pro, found));
    QVERIFY(found.front().inverted);
    const double error = distance(found.front().point, s.point);
    QVERIFY2(error < 0.1, qPrintable(QStringLiteral("%1 px off").arg(error)));
}

void TstEngineModes::refuses_a_template_without_the_feature_data()
{
    QTest::addColumn<Mark>("mark");
    QTest::addColumn<eTemplateCenType>("mode");
    QTest::newRow("double L on a disc") << Mark::disc << cen_double_l;
    QTest::newRow("single L on a disc") << Mark::disc << cen_single_l;
    QTest::newRow("H point on a disc") << Mark::disc << cen_h_point;
    QTest::newRow("H point on a cross: no two parallel bars") << Mark::cross << cen_h_point;
    QTest::newRow("intersection on a disc") << Mark::disc << cen_intersection;
    QTest::newRow("intersection on an H: its bars meet, none crosses") << Mark::h << cen_intersection;
    QTest::newRow("intersection on a corner: its arms end where they meet") << Mark::corner << cen_intersection;
}

void TstEngineModes::refuses_a_template_without_the_feature()
{
    QFETCH(Mark, mark);
    QFETCH(eTemplateCenType, mode);
    MarkScene s = mark_scene(mark, 64, 30);
    Q_OrvProcess process;
    CTemplateProperty pro = full_turn_record(mode);
    QVERIFY(!process.q_has_feature(s.temp, pro));
    std::vector<OrvMatch> out(1);
    out[0].score = 7;
    QVERIFY(!process.q_image_match(s.temp, s.image, pro, out));
    QCOMPARE(process.q_last_report().status, OrvSearchStatus::feature_missing);
    QCOMPARE(out.size(), size_t(1));
    QCOMPARE(out[0].score, 7.0);
    cv::Point2f pos(-3, -4);
    QVERIFY(!process.q_image_position(s.temp, s.image, pro, pos));
    QCOMPARE(pos, cv::Point2f(-3, -4));
    // The shape itself is there: mode 0 finds it.
    pro.cen_type = cen_shape;
    QVERIFY(process.q_has_feature(s.temp, pro));
    QVERIFY(process.q_image_position(s.temp, s.image, pro, pos));
}

void TstEngineModes::reports_an_instance_whose_feature_is_hidden()
{
    // The X's shorter bar painted over in the picture: the longer one still
    // makes the shape match, but nothing crosses it there.
    MarkScene s = mark_scene(Mark::x, 72, 20, 0);
    const cv::Point2d c = s.point;
    const double a = (20 - 45) * CV_PI / 180;
    const cv::Point2d u(std::cos(a), std::sin(a)), v(-std::sin(a), std::cos(a));
    const double half = 0.75 * 72 / 2 + 2, w = 0.1 * 72 / 2 + 2;
    std::vector<cv::Point> hide;
    for (const cv::Point2d &corner : {c - half * u - w * v, c + half * u - w * v, c + half * u + w * v, c - half * u + w * v})
        hide.emplace_back(int(std::lround(corner.x)), int(std::lround(corner.y)));
    cv::Mat plate_coloured = s.image.clone();
    cv::fillConvexPoly(plate_coloured, hide, cv::Scalar(70));
    Q_OrvProcess process;
    CTemplateProperty pro = full_turn_record(cen_intersection, 0.25);
    std::vector<OrvMatch> out;
    QVERIFY(!process.q_image_match(s.temp, plate_coloured, pro, out));
    QCOMPARE(int(process.q_last_report().status), int(OrvSearchStatus::feature_not_measured));
    QVERIFY(out.empty());
    // Mode 0 still finds the instance, so it was the feature that was missing.
    pro.cen_type = cen_shape;
    QVERIFY(process.q_image_match(s.temp, plate_coloured, pro, out));
}

void TstEngineModes::shape_and_quality_modes_are_unchanged()
{
    // Mode 0 reports the template's centre under the pose, mode 1 its
    // grey-level centroid, and neither measures lines, on a mark that has
    // a feature.
    MarkScene s = mark_scene(Mark::corner, 64, 37.5);
    const cv::Moments m = cv::moments(s.temp, false);
    const cv::Point2d g(m.m10 / m.m00 - (s.temp.cols - 1) * 0.5, m.m01 / m.m00 - (s.temp.rows - 1) * 0.5);
    Q_OrvProcess process;
    std::vector<OrvMatch> shape, quality;
    CTemplateProperty pro = full_turn_record(cen_shape);
    QVERIFY(process.q_image_match(s.temp, s.image, pro, shape));
    pro.cen_type = cen_quality;
    QVERIFY(process.q_image_match(s.temp, s.image, pro, quality));
    QCOMPARE(shape.front().point, shape.front().centre);
    QVERIFY(distance(shape.front().centre, s.spec.centre) < 0.1);
    const double a = quality.front().angle * CV_PI / 180;
    const cv::Point2d centroid = cv::Point2d(quality.front().centre.x, quality.front().centre.y)
                                 + cv::Point2d(std::cos(a) * g.x - std::sin(a) * g.y, std::sin(a) * g.x + std::cos(a) * g.y);
    QVERIFY(distance(quality.front().point, centroid) < 1e-3);
    QVERIFY(shape.front().lines.empty());
    QVERIFY(quality.front().lines.empty());
}

QTEST_APPLESS_MAIN(TstEngineModes)
#include "tst_engine_modes.moc"
