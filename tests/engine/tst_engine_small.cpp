// Small templates and far smaller instances: a 32 x 20 template searched
// over the full turn, and a 200 x 200 one whose instances are 38-42 % of
// its size, found at their pose in cluttered scenes. The coarse levels of
// a large template keep fine edges that such instances no longer show; the
// levels those searches scan come from the template shrunk by half, and
// what that model keeps of the template's own is checked here too.

#include "engine_checks.h"
#include "engine_fixture.h"

#include <model/shape_model.h>
#include <shape_matcher.h>

#include <opencv2/imgproc.hpp>

#include <QtTest>

namespace {

struct Drawn
{
    EngineScene scene;
    orv::SearchParams params;
};

// Scene `index` of a family: pose and place drawn from the index, the
// object and its clutter from `seed`.
Drawn drawn_scene(cv::Size templ, double lo, double hi, cv::Size image, int index)
{
    cv::RNG rng(0x9E3779B97F4A7C15ull * std::uint64_t(index + 1));
    const double angle = rng.uniform(-180.0, 180.0);
    const double scale = rng.uniform(lo, hi);
    const cv::Point2d centre(rng.uniform(image.width * 0.25, image.width * 0.75),
                             rng.uniform(image.height * 0.25, image.height * 0.75));
    return {engine_scene(templ, centre, angle, scale, std::uint64_t(500 + index), false, image),
            engine_params(180, lo, hi)};
}

} // namespace

class TstEngineSmall : public QObject
{
    Q_OBJECT
private slots:
    void found_at_their_pose_data();
    void found_at_their_pose();
    void shrunk_levels_are_the_shrunk_template_s_data();
    void shrunk_levels_are_the_shrunk_template_s();
    void shrinking_keeps_off_the_mask();
    void no_shrunk_model_where_its_edges_fade();
};

void TstEngineSmall::found_at_their_pose_data()
{
    QTest::addColumn<QSize>("templ");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("max_offset"); // px
    QTest::addColumn<double>("max_turn");   // degrees
    // With the template's own coarse levels, 5 of these 24 were lost in the
    // coarse scan among clutter peaks (a true pose there scores 0.83 at
    // level 0, but under every candidate kept at the top).
    for (int i = 0; i < 24; ++i)
        QTest::addRow("200 x 200 at 38-42 %%, scene %d", i)
            << QSize(200, 200) << 0.38 << 0.42 << QSize(800, 600) << i << 0.05 << 0.05;
    // A template of 32 x 20 keeps 8 px of its smaller side one level up
    // only; its pose is least certain in angle.
    for (int i = 0; i < 8; ++i)
        QTest::addRow("32 x 20, scene %d", i) << QSize(32, 20) << 1.0 << 1.0 << QSize(640, 480) << i << 0.1 << 0.5;
}

void TstEngineSmall::found_at_their_pose()
{
    QFETCH(QSize, templ);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(QSize, image);
    QFETCH(int, index);
    QFETCH(double, max_offset);
    QFETCH(double, max_turn);
    const Drawn d = drawn_scene(cv::Size(templ.width(), templ.height()), lo, hi,
                                cv::Size(image.width(), image.height()), index);
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY2(matcher.find(d.scene.temp, d.scene.image, d.params, r), "not found");
    const QString text = pose_text(r) + QStringLiteral(" against (%1, %2) %3 deg x%4")
                                            .arg(d.scene.centre.x, 0, 'f', 3)
                                            .arg(d.scene.centre.y, 0, 'f', 3)
                                            .arg(d.scene.angle, 0, 'f', 3)
                                            .arg(d.scene.scale, 0, 'f', 4);
    QVERIFY2(cv::norm(r.centre - d.scene.centre) <= max_offset, qPrintable(text));
    QVERIFY2(std::abs(orv::wrap_degrees(r.angle - d.scene.angle)) <= max_turn, qPrintable(text));
    QVERIFY2(std::abs(r.scale / d.scene.scale - 1) <= 0.005, qPrintable(text));
}

void TstEngineSmall::shrunk_levels_are_the_shrunk_template_s_data()
{
    QTest::addColumn<int>("levels");
    QTest::addRow("two levels") << 2;
    QTest::addRow("three levels") << 3;
    QTest::addRow("four levels, the last deepened") << 4;
}

// A template blown up twice by repeating each pixel shrinks back to the
// very pixels it came from: its shrunk levels are that template's own
// levels, twice as far from the centre; its level 0, fit points and grey
// levels stay its own.
void TstEngineSmall::shrunk_levels_are_the_shrunk_template_s()
{
    QFETCH(int, levels);
    const cv::Mat small = orv_test::template_from_source(orv_test::make_object_source(cv::Size(100, 80), 7));
    cv::Mat large;
    cv::resize(small, large, cv::Size(), 2, 2, cv::INTER_NEAREST);
    orv::ShapeModel own, expected, shrunk;
    QVERIFY(orv::build_shape_model(large, 0, levels, own));
    QVERIFY(orv::build_shape_model(small, 0, levels, expected));
    shrunk = own;
    QVERIFY(orv::shrink_coarse_levels(large, 0, 1, cv::Mat(), shrunk));
    QCOMPARE(shrunk.top_level(), levels);
    QVERIFY(same_points(shrunk.levels[0].points, own.levels[0].points));
    QCOMPARE(shrunk.levels[0].image_threshold, own.levels[0].image_threshold);
    QVERIFY(same_points(shrunk.refine, own.refine));
    QCOMPARE(shrunk.grey.samples.size(), own.grey.samples.size());
    QCOMPARE(shrunk.object_side, own.object_side);
    for (int l = 1; l <= levels; ++l) {
        const orv::LevelModel &got = shrunk.levels[size_t(l)];
        const orv::LevelModel &want = expected.levels[size_t(l)];
        QCOMPARE(got.points.size(), want.points.size());
        QCOMPARE(got.image_threshold, want.image_threshold);
        QCOMPARE(got.radius, 2 * want.radius);
        for (size_t i = 0; i < got.points.size(); ++i) {
            QCOMPARE(got.points[i].x, 2 * want.points[i].x);
            QCOMPARE(got.points[i].y, 2 * want.points[i].y);
            QVERIFY(std::abs(got.points[i].dx - want.points[i].dx) < 1e-6f);
            QVERIFY(std::abs(got.points[i].dy - want.points[i].dy) < 1e-6f);
        }
    }
}

// An ignored rectangle stays ignored once shrunk: no coarse point lies
// within a level's keep-out of it, counted in the shrunk template's pixels
// (each two of the template's, less the one a shrunk pixel may straddle).
void TstEngineSmall::shrinking_keeps_off_the_mask()
{
    const cv::Mat temp = orv_test::template_from_source(orv_test::make_object_source(cv::Size(200, 160), 11));
    cv::Mat mask(temp.size(), CV_8U, cv::Scalar(255));
    const cv::Rect ignored(61, 41, 37, 29); // odd corners: shrunk pixels it only partly covers
    mask(ignored).setTo(0);
    orv::ShapeModel model;
    QVERIFY(orv::build_shape_model(temp, 0, 2, model, mask));
    QVERIFY(orv::shrink_coarse_levels(temp, 0, 1, mask, model));
    const cv::Point2f centre((temp.cols - 1) * 0.5f, (temp.rows - 1) * 0.5f);
    size_t points = 0;
    for (int l = 1; l <= model.top_level(); ++l) {
        const float scale = float(1 << l);
        for (const orv::ModelPoint &p : model.levels[size_t(l)].points) {
            const cv::Point2f at(centre.x + p.x * scale, centre.y + p.y * scale);
            // Distance to the nearest ignored pixel.
            const double dx = std::max({double(ignored.x) - at.x, 0.0, at.x - double(ignored.br().x - 1)});
            const double dy = std::max({double(ignored.y) - at.y, 0.0, at.y - double(ignored.br().y - 1)});
            QVERIFY2(std::hypot(dx, dy) > 2 * orv::level_keep_out(l) - 2,
                     qPrintable(QStringLiteral("level %1 point at (%2, %3)").arg(l).arg(at.x).arg(at.y)));
            ++points;
        }
    }
    QVERIFY(points > 0);
}

// A template whose edges fade one level sooner once shrunk keeps its own
// levels: bars 4 px wide are 1 px wide one level up the shrunk copy, where
// the pyramid's filter cancels them.
void TstEngineSmall::no_shrunk_model_where_its_edges_fade()
{
    cv::Mat temp(40, 64, CV_8U);
    for (int y = 0; y < temp.rows; ++y)
        for (int x = 0; x < temp.cols; ++x)
            temp.at<uchar>(y, x) = (x / 4) % 2 ? 190 : 60;
    orv::ShapeModel model;
    QVERIFY(orv::build_shape_model(temp, 0, 1, model));
    QCOMPARE(model.top_level(), 1);
    const orv::ShapeModel before = model;
    QVERIFY(!orv::shrink_coarse_levels(temp, 0, 1, cv::Mat(), model));
    for (int l = 0; l <= before.top_level(); ++l)
        QVERIFY(same_points(model.levels[size_t(l)].points, before.levels[size_t(l)].points));
}

QTEST_GUILESS_MAIN(TstEngineSmall)
#include "tst_engine_small.moc"
