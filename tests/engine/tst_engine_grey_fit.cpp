// The grey-level fit on scenes with a known pose: it reaches the pose from
// a start a few tenths of a pixel off, at the template's size, smaller and
// larger, under changed light; an exact copy comes out exact; a partly
// hidden copy is not pulled off; a start too far off or of the wrong
// contrast leaves the pose alone. Through the whole search, instances
// smaller and larger than the template are placed as exactly.

#include "drawn_objects.h"
#include "engine_fixture.h"

#include <fit/intensity_fit.h>
#include <shape_matcher.h>

#include <QtTest>

namespace {

enum class Kind { textured, flat_part };

cv::Mat source_of(Kind kind, cv::Size size, std::uint64_t seed)
{
    return kind == Kind::flat_part ? orv_test::make_part_source(size, orv_test::PartShade::flat, seed)
                                   : orv_test::make_object_source(size, seed);
}

orv::GreySamples samples_for(const cv::Mat &temp, double scale)
{
    return orv::grey_samples(temp, scale < orv::kSmoothedBelow ? scale : 1.0, orv::kGreySampleCap);
}

double degrees(double rad)
{
    return rad * 180.0 / CV_PI;
}

QString pose_text(const orv::Pose &p, const orv_test::SceneSpec &truth)
{
    return QStringLiteral("fitted (%1, %2) %3 deg x%4, truth (%5, %6) %7 deg x%8")
        .arg(p.x, 0, 'f', 4)
        .arg(p.y, 0, 'f', 4)
        .arg(degrees(p.angle), 0, 'f', 4)
        .arg(p.scale, 0, 'f', 4)
        .arg(truth.centre.x, 0, 'f', 4)
        .arg(truth.centre.y, 0, 'f', 4)
        .arg(truth.angle_deg, 0, 'f', 4)
        .arg(truth.scale, 0, 'f', 4);
}

// A start off the truth by about what the shape fit leaves.
orv::Pose near_start(const orv_test::SceneSpec &truth)
{
    return orv::Pose{truth.centre.x + 0.15, truth.centre.y - 0.1, (truth.angle_deg + 0.1) * CV_PI / 180.0,
                     truth.scale * 1.002};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstEngineGreyFit : public QObject
{
    Q_OBJECT

private slots:
    void reaches_pose_from_nearby_start_data();
    void reaches_pose_from_nearby_start();
    void exact_copy_comes_out_exact();
    void refuses_start_too_far_or_wrong_contrast();
    void search_places_other_sizes_data();
    void search_places_other_sizes();
};

void TstEngineGreyFit::reaches_pose_from_nearby_start_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("occlusion"); // share of the width hidden
    QTest::addColumn<double>("position_bound");
    QTest::addColumn<double>("angle_bound");
    QTest::addColumn<bool>("may_refuse"); // refusing, the pose must stay where it started

    QTest::newRow("textured") << Kind::textured << 1.0 << 37.3 << 1.0 << 0.0 << 0.0 << 0.03 << 0.05 << false;
    QTest::newRow("flat part") << Kind::flat_part << 1.0 << -128.6 << 1.0 << 0.0 << 0.0 << 0.03 << 0.05 << false;
    QTest::newRow("textured, dimmer and darker")
        << Kind::textured << 1.0 << 101.2 << 0.6 << -30.0 << 0.0 << 0.03 << 0.05 << false;
    QTest::newRow("flat part, brighter") << Kind::flat_part << 1.0 << 12.9 << 1.25 << 10.0 << 0.0 << 0.03 << 0.05 << false;
    QTest::newRow("textured at 50 %") << Kind::textured << 0.5 << -61.7 << 1.0 << 0.0 << 0.0 << 0.05 << 0.15 << false;
    QTest::newRow("flat part at 70 %") << Kind::flat_part << 0.7 << 158.4 << 1.0 << 0.0 << 0.0 << 0.05 << 0.1 << false;
    QTest::newRow("textured at 200 %") << Kind::textured << 2.0 << 77.7 << 1.0 << 0.0 << 0.0 << 0.05 << 0.05 << false;
    QTest::newRow("flat part at 200 %") << Kind::flat_part << 2.0 << -19.4 << 1.0 << 0.0 << 0.0 << 0.05 << 0.05 << false;
    // The hidden strip shows the cluttered background. A flat part keeps
    // too little outside it for its grey levels to be trusted every time;
    // then the fit must leave the pose to the edges.
    QTest::newRow("textured, 30 % hidden") << Kind::textured << 1.0 << -44.1 << 1.0 << 0.0 << 0.3 << 0.05 << 0.08 << false;
    QTest::newRow("flat part, 30 % hidden") << Kind::flat_part << 1.0 << 66.6 << 1.0 << 0.0 << 0.3 << 0.05 << 0.08 << true;
}

void TstEngineGreyFit::reaches_pose_from_nearby_start()
{
    QFETCH(Kind, kind);
    QFETCH(double, scale);
    QFETCH(double, angle);
    QFETCH(double, gain);
    QFETCH(double, offset);
    QFETCH(double, occlusion);
    QFETCH(double, position_bound);
    QFETCH(double, angle_bound);
    QFETCH(bool, may_refuse);

    const cv::Size size(64, 40);
    const cv::Mat source = source_of(kind, size, 11);
    orv_test::SceneSpec spec;
    spec.centre = cv::Point2d(203.37, 151.62);
    spec.angle_deg = angle;
    spec.scale = scale;
    spec.gain = gain;
    spec.offset = offset;
    spec.occlusion = occlusion;
    spec.seed = 5;
    const cv::Mat image = orv_test::render_scene(orv_test::make_background(cv::Size(400, 300), 12), source, spec);
    const cv::Mat temp = orv_test::template_from_source(source);

    const orv::Pose start = near_start(spec);
    orv::Pose pose = start;
    const bool fitted = orv::fit_grey(image, samples_for(temp, scale), 1, true, 0.5 * scale, 1.5 * scale, pose);
    if (!fitted && may_refuse) {
        QCOMPARE(pose.x, start.x);
        QCOMPARE(pose.y, start.y);
        QCOMPARE(pose.angle, start.angle);
        QCOMPARE(pose.scale, start.scale);
        return;
    }
    QVERIFY2(fitted, qPrintable(pose_text(pose, spec)));
    QVERIFY2(std::hypot(pose.x - spec.centre.x, pose.y - spec.centre.y) <= position_bound,
             qPrintable(pose_text(pose, spec)));
    QVERIFY2(angle_error(degrees(pose.angle), angle) <= angle_bound, qPrintable(pose_text(pose, spec)));
    QVERIFY2(std::abs(pose.scale / scale - 1) <= 0.002, qPrintable(pose_text(pose, spec)));
}

void TstEngineGreyFit::exact_copy_comes_out_exact()
{
    // Pasted at whole pixels: zero residual at the true pose.
    for (const Kind kind : {Kind::textured, Kind::flat_part}) {
        const cv::Mat temp = orv_test::template_from_source(source_of(kind, cv::Size(64, 40), 4));
        cv::Mat image = orv_test::make_background(cv::Size(320, 240), 9);
        temp.copyTo(image(cv::Rect(cv::Point(117, 83), temp.size())));
        orv_test::SceneSpec truth;
        truth.centre = cv::Point2d(117 + 31.5, 83 + 19.5);
        orv::Pose pose = near_start(truth);
        QVERIFY(orv::fit_grey(image, samples_for(temp, 1), 1, true, 0.9, 1.1, pose));
        QVERIFY2(std::hypot(pose.x - truth.centre.x, pose.y - truth.centre.y) <= 0.002, qPrintable(pose_text(pose, truth)));
        QVERIFY2(std::abs(degrees(pose.angle)) <= 0.002, qPrintable(pose_text(pose, truth)));
        QVERIFY2(std::abs(pose.scale - 1) <= 1e-4, qPrintable(pose_text(pose, truth)));
    }
}

void TstEngineGreyFit::refuses_start_too_far_or_wrong_contrast()
{
    const cv::Mat source = source_of(Kind::textured, cv::Size(64, 40), 11);
    orv_test::SceneSpec spec;
    spec.centre = cv::Point2d(180.4, 120.7);
    spec.angle_deg = 20;
    const cv::Mat image = orv_test::render_scene(orv_test::make_background(cv::Size(360, 240), 3), source, spec);
    const orv::GreySamples samples = samples_for(orv_test::template_from_source(source), 1);

    // The right pose is more than the allowed movement away.
    const orv::Pose far{spec.centre.x + 1.5, spec.centre.y + 1.0, spec.angle_deg * CV_PI / 180.0, 1.0};
    orv::Pose pose = far;
    QVERIFY(!orv::fit_grey(image, samples, 1, false, 1, 1, pose));
    QCOMPARE(pose.x, far.x);
    QCOMPARE(pose.y, far.y);
    QCOMPARE(pose.angle, far.angle);

    // Asked for inverted contrast where the copy shows the template's own.
    const orv::Pose near = near_start(spec);
    pose = near;
    QVERIFY(!orv::fit_grey(image, samples, -1, false, 1, 1, pose));
    QCOMPARE(pose.x, near.x);
    QCOMPARE(pose.y, near.y);

    // And the same start with the right contrast is taken.
    pose = near;
    QVERIFY(orv::fit_grey(image, samples, 1, false, 1, 1, pose));
    QVERIFY(std::hypot(pose.x - spec.centre.x, pose.y - spec.centre.y) <= 0.03);
}

void TstEngineGreyFit::search_places_other_sizes_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("scale_lo");
    QTest::addColumn<double>("scale_hi");

    QTest::newRow("50 %, turned 71") << 0.5 << 71.3 << 0.45 << 0.55;
    QTest::newRow("70 %, turned -123") << 0.7 << -123.4 << 0.6 << 0.8;
    QTest::newRow("200 %, turned 8") << 2.0 << 8.2 << 1.8 << 2.2;
}

void TstEngineGreyFit::search_places_other_sizes()
{
    QFETCH(double, scale);
    QFETCH(double, angle);
    QFETCH(double, scale_lo);
    QFETCH(double, scale_hi);

    const EngineScene s = engine_scene(cv::Size(64, 40), cv::Point2d(201.63, 148.29), angle, scale, 23, false,
                                       cv::Size(400, 300));
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(s.temp, s.image, engine_params(180, scale_lo, scale_hi), r));
    const QString text = QStringLiteral("found (%1, %2) %3 deg x%4")
                             .arg(r.centre.x, 0, 'f', 4)
                             .arg(r.centre.y, 0, 'f', 4)
                             .arg(r.angle, 0, 'f', 4)
                             .arg(r.scale, 0, 'f', 4);
    QVERIFY2(std::hypot(r.centre.x - s.centre.x, r.centre.y - s.centre.y) <= 0.05, qPrintable(text));
    QVERIFY2(angle_error(r.angle, s.angle) <= 0.1, qPrintable(text));
    QVERIFY2(std::abs(r.scale / s.scale - 1) <= 0.002, qPrintable(text));
}

QTEST_APPLESS_MAIN(TstEngineGreyFit)
#include "tst_engine_grey_fit.moc"
