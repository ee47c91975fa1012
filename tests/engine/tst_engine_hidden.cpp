// Parts with a band of their width covered by clutter, at ±180° in a
// camera-sized picture of clutter: each scene below ranked its true pose
// far down the coarse scan's list, behind the clutter's own peaks, and was
// not found; ranked again by its partial support, it is followed and found
// at its pose.

#include "synthetic_scene.h"

#include <angles.h>
#include <shape_matcher.h>

#include <QtTest>

#include <cmath>

namespace {

// Renders a part with a share of its width hidden into a cluttered picture and checks that the
// search, opened to the full turn and otherwise left at its default parameters, returns the pose
// the part was drawn at. Each data row holds only a template size, a seed and the hidden share;
// hidden_scene derives the part, the clutter, the angle and the centre from that seed, so a row
// gives the same scene on each run. The test then holds the found centre and angle against the
// drawn ones.
const cv::Size kImage(1292, 964);

struct HiddenScene
{
    cv::Mat temp, image;
    cv::Point2d centre;
    double angle = 0;
};

// The part's pose is drawn from `seed`, anywhere it lies wholly inside.
HiddenScene hidden_scene(cv::Size templ, std::uint64_t seed, double occlusion)
{
    cv::RNG rng(seed);
    const cv::Mat source = orv_test::make_object_source(templ, seed + 1);
    orv_test::SceneSpec placed;
    placed.seed = seed;
    placed.angle_deg = rng.uniform(-180.0, 180.0);
    // The result is 1 whatever is drawn, yet the call still takes a number from rng: without it
    // the centre would come from other numbers and the listed seeds would give other scenes.
    placed.scale = rng.uniform(1.0, 1.0);
    placed.occlusion = occlusion;
    // Half the diagonal holds the part at any angle, with 4 px to spare: for 64 x 40 that is 37.7
    // + 4 = 41.7 px, so x lies between 41.7 and 1250.3.
    const double half = 0.5 * std::hypot(templ.width, templ.height) + 4;
    placed.centre = cv::Point2d(rng.uniform(half, kImage.width - half), rng.uniform(half, kImage.height - half));
    HiddenScene s;
    s.image = orv_test::render_scene(orv_test::make_background(kImage, seed + 2), source, placed);
    s.temp = orv_test::template_from_source(source);
    s.centre = placed.centre;
    s.angle = placed.angle_deg;
    return s;
}

} // namespace

class TstEngineHidden : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs this with the test of the same name by the _data suffix alone and runs that
    // test once per row.
    void hidden_band_is_found_at_its_pose_data();
    void hidden_band_is_found_at_its_pose();
};

void TstEngineHidden::hidden_band_is_found_at_its_pose_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<double>("occlusion"); // share of the width hidden

    QTest::newRow("64 x 40, 30 %, a") << 64 << 40 << quint64(84398084796682670ull) << 0.3;
    QTest::newRow("64 x 40, 30 %, b") << 64 << 40 << quint64(8052053944752393860ull) << 0.3;
    QTest::newRow("64 x 40, 30 %, c") << 64 << 40 << quint64(17743430668868674522ull) << 0.3;
    QTest::newRow("64 x 40, 30 %, d") << 64 << 40 << quint64(5698631548299560150ull) << 0.3;
    QTest::newRow("64 x 40, 40 %, a") << 64 << 40 << quint64(13609660699017974483ull) << 0.4;
    QTest::newRow("64 x 40, 40 %, b") << 64 << 40 << quint64(395976873873252658ull) << 0.4;
    QTest::newRow("64 x 40, 40 %, c") << 64 << 40 << quint64(16451630847085022781ull) << 0.4;
    QTest::newRow("64 x 40, 40 %, d") << 64 << 40 << quint64(8088580340165200683ull) << 0.4;
    QTest::newRow("64 x 40, 40 %, e") << 64 << 40 << quint64(11238344594859561352ull) << 0.4;
    QTest::newRow("200 x 200, 30 %") << 200 << 200 << quint64(12598277031911582063ull) << 0.3;
}

void TstEngineHidden::hidden_band_is_found_at_its_pose()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(quint64, seed);
    QFETCH(double, occlusion);
    const HiddenScene s = hidden_scene(cv::Size(width, height), seed, occlusion);
    orv::SearchParams params;
    params.angle_min = -180;
    params.angle_max = 180;
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(s.temp, s.image, params, r));
    const double off = std::hypot(r.centre.x - s.centre.x, r.centre.y - s.centre.y);
    // Near half a turn one pose can read 179.9 in one place and -179.9 in the other, a plain
    // difference of 359.8, so the difference is wrapped before its size is taken.
    const double turn = std::abs(orv::wrap_degrees(r.angle - s.angle));
    QVERIFY2(off <= 0.5 && turn <= 0.5, qPrintable(QString("found at (%1, %2) %3 deg, truth (%4, %5) %6 deg")
                                                         .arg(r.centre.x)
                                                         .arg(r.centre.y)
                                                         .arg(r.angle)
                                                         .arg(s.centre.x)
                                                         .arg(s.centre.y)
                                                         .arg(s.angle)));
    QVERIFY(r.score >= params.min_score);
}

QTEST_APPLESS_MAIN(TstEngineHidden)

#include "tst_engine_hidden.moc"
