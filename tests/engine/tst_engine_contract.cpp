// What the engine promises besides the pose: polarity, refused inputs that
// leave the output alone, objects that are not there, determinism whatever
// the thread count, the model cache and the self-check.

#include "engine_checks.h"
#include "engine_fixture.h"

#include <model/model_cache.h>
#include <model/shape_model.h>
#include <q_orvprocess.h>
#include <shape_matcher.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <QtTest>

namespace {

// The fractional part keeps the true centre off the pixel grid. min_score_comes_from_length
// truncates x to 171 to choose which columns it covers.
const cv::Point2d kCentre(171.4, 113.8);

// The scene is built on the first call and shared by the tests from then on. Copying the struct or
// a cv::Mat copies only the header, so a test that wants to change pixels must clone first, or the
// tests after it would search a different picture.
const EngineScene &scene()
{
    static const EngineScene s = engine_scene(cv::Size(64, 40), kCentre, 47.5, 1.03, 5);
    return s;
}

// Compares with == and no tolerance on purpose: the callers claim that two searches give the
// identical result, not merely a close one.
bool same(const orv::MatchResult &a, const orv::MatchResult &b)
{
    return a.centre == b.centre && a.centroid == b.centroid && a.angle == b.angle && a.scale == b.scale
           && a.score == b.score && a.inverted == b.inverted;
}

// Holds two models to exact equality, level by level. The level counts are compared first and end
// the function if they differ, so the loop can index both vectors with the same l.
bool same_model(const orv::ShapeModel &a, const orv::ShapeModel &b)
{
    if (a.size != b.size || a.levels.size() != b.levels.size() || !same_points(a.refine, b.refine)
        || a.centroid != b.centroid || a.model_threshold != b.model_threshold)
        return false;
    for (size_t l = 0; l < a.levels.size(); ++l)
        if (a.levels[l].radius != b.levels[l].radius || a.levels[l].image_threshold != b.levels[l].image_threshold
            || !same_points(a.levels[l].points, b.levels[l].points))
            return false;
    return true;
}

// Upright bars 4 px wide: plenty of edges, which two pyramid steps smooth
// into columns alternating one by one, where no gradient is left.
cv::Mat bars(cv::Size size)
{
    // The matrix starts uninitialised; the loops write each pixel. Columns 0-3 get 60, 4-7 get
    // 190, and so on. Halved twice, a 4 px bar is one column wide.
    cv::Mat m(size, CV_8U);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<uchar>(y, x) = (x / 4) % 2 ? 190 : 60;
    return m;
}

// Each value needs a row in the data slot and a case in the switch of
// refuses_and_leaves_pos_unchanged. Without its case the inputs would stay usable and the expected
// refusal would not come.
enum Fault {
    empty_template, empty_image, template_larger, colour_image, colour_template, wide_pixels, tiny_template,
    blank_template, angle_reversed, scale_reversed, scale_zero, scale_negative, threshold_negative,
    score_above_100, positive_two, unknown_cen_type
};

} // namespace

// QtTest carries row values through Qt's meta-type system, so the type is declared here, outside
// the namespace and before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(Fault)

class TstEngineContract : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order declared. A slot ending in _data is not a test
    // itself: it fills the table for the slot of the same name, which then runs once per row.
    void refuses_and_leaves_pos_unchanged_data();
    void refuses_and_leaves_pos_unchanged();
    void polarity_decides_inverted_contrast();
    void finds_nothing_without_the_object();
    void min_score_comes_from_length();
    void same_result_whatever_the_threads();
    void cache_builds_each_model_once();
    void cache_deepens_rather_than_builds_data();
    void cache_deepens_rather_than_builds();
    void prepare_counts_every_piece();
    void template_view_searches_like_a_copy();
    void self_test_passes_every_check();
};

void TstEngineContract::refuses_and_leaves_pos_unchanged_data()
{
    // The column name and type must match QFETCH(Fault, fault) in the test, which looks the value
    // up by that name.
    QTest::addColumn<Fault>("fault");
    QTest::newRow("empty template") << empty_template;
    QTest::newRow("empty image") << empty_image;
    QTest::newRow("template larger than image") << template_larger;
    QTest::newRow("three-channel image") << colour_image;
    QTest::newRow("three-channel template") << colour_template;
    QTest::newRow("16-bit image") << wide_pixels;
    QTest::newRow("2x2 template") << tiny_template;
    QTest::newRow("template without edges") << blank_template;
    QTest::newRow("degree start above end") << angle_reversed;
    QTest::newRow("scale start above end") << scale_reversed;
    QTest::newRow("scale 0") << scale_zero;
    QTest::newRow("negative scale") << scale_negative;
    QTest::newRow("negative grad_th") << threshold_negative;
    QTest::newRow("length 101") << score_above_100;
    QTest::newRow("positive 2") << positive_two;
    QTest::newRow("cen_type 9") << unknown_cen_type;
}

void TstEngineContract::refuses_and_leaves_pos_unchanged()
{
    QFETCH(Fault, fault);
    cv::Mat temp = scene().temp.clone();
    cv::Mat image = scene().image.clone();
    // The record starts from the ranges other tests search with successfully; each case then
    // changes the record or one of the two pictures.
    CTemplateProperty pro = engine_record(engine_params(60, 0.9, 1.1));
    switch (fault) {
    case empty_template: temp = cv::Mat(); break;
    case empty_image: image = cv::Mat(); break;
    case template_larger: temp = cv::Mat(image.rows + 1, 40, CV_8U, cv::Scalar(9)); break;
    case colour_image: cv::cvtColor(scene().image, image, cv::COLOR_GRAY2BGR); break;
    case colour_template: cv::cvtColor(scene().temp, temp, cv::COLOR_GRAY2BGR); break;
    // The grey values stay the same and only the pixel depth changes, so the refusal is about the
    // type, not the content.
    case wide_pixels: scene().image.convertTo(image, CV_16U); break;
    case tiny_template: temp = scene().temp(cv::Rect(10, 10, 2, 2)).clone(); break;
    case blank_template: temp = cv::Mat(40, 64, CV_8U, cv::Scalar(128)); break;
    case angle_reversed: pro.degree_start = 111; pro.degree_end = 110; break;
    case scale_reversed: pro.scale_start = 110; pro.scale_end = 90; break;
    case scale_zero: pro.scale_start = 0; break;
    // Both ends are negative but still in order, -20 below -10, so this row does not repeat the
    // reversed range above.
    case scale_negative: pro.scale_start = -20; pro.scale_end = -10; break;
    case threshold_negative: pro.grad_th = -1; break;
    case score_above_100: pro.length = 101; break;
    case positive_two: pro.positive = 2; break;
    case unknown_cen_type: pro.cen_type = eTemplateCenType(9); break;
    }
    // Taken after the switch, so they hold the inputs as the call receives them. They have to be
    // clones: a plain cv::Mat copy shares its pixels and would change along with the original.
    const cv::Mat temp_before = temp.clone(), image_before = image.clone();

    Q_OrvProcess process;
    // A recognisable starting value that floats hold exactly, so the comparison after the call can
    // be exact too.
    cv::Point2f pos(-7.5f, 3.25f);
    QVERIFY(!process.q_image_position(temp, image, pro, pos));
    QCOMPARE(pos, cv::Point2f(-7.5f, 3.25f));
    // The inputs are read, never written.
    QCOMPARE(cv::norm(temp, temp_before, cv::NORM_INF), 0.0);
    // NORM_INF is the largest difference at a single pixel, so 0 means that no pixel changed.
    QCOMPARE(cv::norm(image, image_before, cv::NORM_INF), 0.0);
}

void TstEngineContract::polarity_decides_inverted_contrast()
{
    // A scene of its own, because the shared one shows the object with its contrast the right way
    // round.
    const EngineScene s = engine_scene(cv::Size(64, 40), kCentre, -32.0, 1.0, 9, /*inverted=*/true);
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    // The two calls differ only in the last argument. With true the inverted object must be
    // refused; with false it must be found and reported as inverted.
    QVERIFY(!matcher.find(s.temp, s.image, engine_params(60, 1, 1, true), r));
    QVERIFY(matcher.find(s.temp, s.image, engine_params(60, 1, 1, false), r));
    QVERIFY(r.inverted);
    QVERIFY(std::hypot(r.centre.x - s.centre.x, r.centre.y - s.centre.y) < 0.25);
    QVERIFY(angle_error(r.angle, s.angle) < 0.25);

    // Polarity free still finds the object the right way round.
    QVERIFY(matcher.find(scene().temp, scene().image, engine_params(60, 0.9, 1.1, false), r));
    QVERIFY(!r.inverted);
    QVERIFY(std::hypot(r.centre.x - kCentre.x, r.centre.y - kCentre.y) < 0.25);
}

void TstEngineContract::finds_nothing_without_the_object()
{
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    for (std::uint64_t seed : {21u, 22u, 23u}) {
        const cv::Mat empty = orv_test::make_background(cv::Size(320, 240), seed);
        // The widest rotation range and free polarity give a chance match the most poses to turn
        // up in, which makes finding nothing a stronger result.
        QVERIFY(!matcher.find(scene().temp, empty, engine_params(180, 0.9, 1.1, false), r));
    }
}

void TstEngineContract::min_score_comes_from_length()
{
    // Hide half the object: its score falls between the two minimums.
    EngineScene s = scene();
    // Copying the struct left s.image sharing pixels with scene(). Without this clone the copyTo
    // below would paint over the picture the other tests use.
    s.image = s.image.clone();
    const cv::Mat other = orv_test::make_background(s.image.size(), 99);
    // Replaces columns 0 to 170, everything left of the object's centre, with background. Size and
    // type already match, so copyTo writes through the view into s.image rather than allocating a
    // new matrix.
    other(cv::Rect(0, 0, int(kCentre.x), s.image.rows)).copyTo(s.image(cv::Rect(0, 0, int(kCentre.x), s.image.rows)));
    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    orv::SearchParams p = engine_params(60, 0.9, 1.1);
    // Low enough for the half object to be accepted, so that its score can be read and used for
    // the limits below.
    p.min_score = 0.2;
    QVERIFY(matcher.find(s.temp, s.image, p, r));
    const double score = r.score;
    // These bounds also keep the percentages below usable: they fall roughly between 30 and 82,
    // clear of 0, which selects the default, and of 101, which is refused.
    QVERIFY2(score > 0.3 && score < 0.8, qPrintable(QString::number(score)));
    QVERIFY(std::hypot(r.centre.x - kCentre.x, r.centre.y - kCentre.y) < 0.5);
    // Just below and just above the score the half object reaches, through
    // the record's percent.
    Q_OrvProcess process;
    CTemplateProperty pro = engine_record(p);
    cv::Point2f pos;
    // Truncation puts the minimum at or below the score: a score of 0.537 gives 53 and passes.
    // Adding 2 gives 55, which is more than a full percent above the score, so rounding cannot let
    // it through.
    pro.length = int(score * 100);
    QVERIFY(process.q_image_position(s.temp, s.image, pro, pos));
    pro.length = int(score * 100) + 2;
    QVERIFY(!process.q_image_position(s.temp, s.image, pro, pos));
    // Tells a search that ran and fell short from a refused input, since both return false.
    QCOMPARE(process.q_last_report().status, OrvSearchStatus::below_min_score);
    QVERIFY(std::abs(process.q_last_report().best_score - score) < 0.01);
    pro.length = 0; // the default, 50
    // The expected answer follows the measured score: 0.537 would have to be found under the
    // default minimum, 0.47 would not.
    QCOMPARE(process.q_image_position(s.temp, s.image, pro, pos), score >= 0.5);
}

void TstEngineContract::same_result_whatever_the_threads()
{
    // The thread count is a setting of the whole process, so it is saved here and put back for the
    // tests that follow.
    const int threads = cv::getNumThreads();
    orv::MatchResult one, four, again;
    const orv::SearchParams pro = engine_params(180, 0.9, 1.1);
    {
        // Each thread count gets its own matcher. A shared one would hand the second search the
        // model cached by the first, and building the model with four threads would go untested.
        orv::ShapeMatcher matcher;
        cv::setNumThreads(1);
        QVERIFY(matcher.find(scene().temp, scene().image, pro, one));
    }
    {
        orv::ShapeMatcher matcher;
        cv::setNumThreads(4);
        QVERIFY(matcher.find(scene().temp, scene().image, pro, four));
        QVERIFY(matcher.find(scene().temp, scene().image, pro, again));
    }
    // Restored before the comparisons, because a failing QVERIFY returns from the function at
    // once.
    cv::setNumThreads(threads);
    QVERIFY(same(one, four));
    QVERIFY(same(four, again));
}

void TstEngineContract::cache_builds_each_model_once()
{
    orv::ShapeMatcher matcher;
    orv::SearchParams pro = engine_params(60, 0.9, 1.1);
    orv::MatchResult first, second;
    QVERIFY(matcher.find(scene().temp, scene().image, pro, first));
    QVERIFY(matcher.find(scene().temp, scene().image, pro, second));
    // model_builds() is a running total for this matcher. Through the test it goes 1, 1, 2, 3, 3,
    // and each step up is a model the cache did not hold yet.
    QCOMPARE(matcher.model_builds(), size_t(1));
    QVERIFY(same(first, second));

    // The rotation range does not shape the model; pixels and grad_th do.
    pro.angle_min = -20;
    QVERIFY(matcher.find(scene().temp, scene().image, pro, second));
    QCOMPARE(matcher.model_builds(), size_t(1));
    cv::Mat changed = scene().temp.clone();
    // Flipping one bit changes the pixel by 64 whatever its value was, so a single differing pixel
    // has to be enough to miss the cache.
    changed.at<uchar>(20, 30) ^= 0x40;
    QVERIFY(matcher.find(changed, scene().image, pro, second));
    QCOMPARE(matcher.model_builds(), size_t(2));
    pro.grad_threshold = 6;
    QVERIFY(matcher.find(scene().temp, scene().image, pro, second));
    QCOMPARE(matcher.model_builds(), size_t(3));
    // Back to the first template: still cached.
    pro.grad_threshold = 0;
    QVERIFY(matcher.find(scene().temp, scene().image, pro, second));
    // An unchanged total shows that the two later models did not push the first one out.
    QCOMPARE(matcher.model_builds(), size_t(3));
}

void TstEngineContract::cache_deepens_rather_than_builds_data()
{
    QTest::addColumn<bool>("fading"); // the template's edges vanish one level up
    QTest::newRow("textured, three levels of its own") << false;
    QTest::newRow("edges fading on level 2") << true;
}

void TstEngineContract::cache_deepens_rather_than_builds()
{
    QFETCH(bool, fading);
    const cv::Mat temp = fading ? bars(cv::Size(64, 40)) : scene().temp;
    // 40 px high: its own pyramid has levels 0 (40 px), 1 (20) and 2 (10).
    QCOMPARE(orv::own_depth(temp.size()), 2);
    orv::ModelCache cache;
    std::vector<std::shared_ptr<const orv::ShapeModel>> models;
    // Asks for the deepest model first and inserts each result at the front, so that models[n]
    // ends up as the model requested with n levels.
    for (int levels = orv::kMaxLevel; levels >= 0; --levels)
        models.insert(models.begin(), cache.get(temp, 0, levels));
    // One build each for depths 0, 1 and 2. The deeper requests add none, because they extend a
    // model instead of starting from the pixels.
    QCOMPARE(cache.builds(), size_t(3));
    for (int levels = 0; levels <= orv::kMaxLevel; ++levels) {
        orv::ShapeModel built;
        QVERIFY(orv::build_shape_model(temp, 0, levels, built));
        // The cached model must equal one built directly at that depth. The pointer is tested
        // first, so an empty result fails the check instead of being dereferenced.
        QVERIFY2(models[size_t(levels)] && same_model(*models[size_t(levels)], built), qPrintable(QString::number(levels)));
        // Compares shared pointers, so the cache must return the very same object, not an equal
        // copy.
        QCOMPARE(cache.get(temp, 0, levels), models[size_t(levels)]);
    }
    QCOMPARE(models[2]->top_level(), fading ? 1 : 2);
    QCOMPARE(models[6]->top_level(), fading ? 1 : 6);
    // What the edges end, they end for every deeper model alike.
    if (fading)
        QCOMPARE(models[6], models[2]);
    // The second round of get() calls built nothing. The direct build_shape_model calls bypass the
    // cache and do not count.
    QCOMPARE(cache.builds(), size_t(3));
}

void TstEngineContract::prepare_counts_every_piece()
{
    // The model of every depth a wide range is scanned at in a camera
    // picture, each once.
    const orv::SearchParams wide = engine_params(180, 0.4, 10.0);
    const cv::Size camera(1292, 964);
    // A piece whose middle scale is at most half the template's takes its
    // coarse levels from the template shrunk by half: a model of its own.
    size_t expected = 0;
    // Depth and shrunk flag together identify a model. Pieces that agree in both share one, so its
    // bytes are added once.
    std::vector<std::pair<int, bool>> depths;
    for (const orv::ScalePiece &piece : orv::scale_pieces(40, wide.scale_min, wide.scale_max, camera.area())) {
        // The middle is the geometric mean. For the piece from 0.40 to 0.57 it is sqrt(0.228),
        // about 0.48, so that piece counts as shrunk; a piece starting at 0.57 cannot.
        const bool shrunk = std::sqrt(piece.lo * piece.hi) <= 0.5;
        if (std::find(depths.begin(), depths.end(), std::make_pair(piece.model_levels(), shrunk)) != depths.end())
            continue;
        depths.push_back({piece.model_levels(), shrunk});
        orv::ShapeModel built;
        QVERIFY(orv::build_shape_model(scene().temp, 0, piece.model_levels(), built));
        if (shrunk)
            QVERIFY(orv::shrink_coarse_levels(scene().temp, 0, 1, cv::Mat(), built));
        // Measured after the shrinking step, which changes the model in place.
        expected += orv::model_bytes(built);
    }
    // Levels 1 to 5, level 1 (40-57 %) shrunk.
    QCOMPARE(depths.size(), size_t(5));
    QVERIFY(std::find(depths.begin(), depths.end(), std::make_pair(1, true)) != depths.end());
    orv::ShapeMatcher matcher;
    size_t bytes = 0, narrow = 0;
    QVERIFY(matcher.prepare(scene().temp, wide, camera, &bytes));
    QCOMPARE(bytes, expected);
    // Only levels 1, 2 and the shrunk levels are built from the pixels (the
    // shrunk model starts from the template's own of its depth).
    QCOMPARE(matcher.model_builds(), size_t(3));
    // Uses the matcher that already holds the wide range's models. A smaller figure shows that
    // prepare reports what the requested range needs, not all that the cache contains.
    QVERIFY(matcher.prepare(scene().temp, engine_params(180), camera, &narrow));
    QVERIFY(narrow > 0 && narrow < bytes);
}

void TstEngineContract::template_view_searches_like_a_copy()
{
    // A template that is a view into a larger picture (rows not contiguous),
    // and an image view likewise.
    cv::Mat frame(scene().temp.rows + 20, scene().temp.cols + 30, CV_8U, cv::Scalar(0));
    scene().temp.copyTo(frame(cv::Rect(10, 5, scene().temp.cols, scene().temp.rows)));
    const cv::Mat view = frame(cv::Rect(10, 5, scene().temp.cols, scene().temp.rows));
    cv::Mat big(scene().image.rows + 8, scene().image.cols + 16, CV_8U, cv::Scalar(0));
    scene().image.copyTo(big(cv::Rect(8, 4, scene().image.cols, scene().image.rows)));
    const cv::Mat image_view = big(cv::Rect(8, 4, scene().image.cols, scene().image.rows));
    // Guards the premise: with contiguous rows the comparison below would prove nothing about
    // views.
    QVERIFY(!view.isContinuous() && !image_view.isContinuous());

    // Two matchers, so the copy's search cannot reuse a model cached from the view, whose pixels
    // are equal.
    orv::ShapeMatcher a, b;
    orv::MatchResult from_view, from_copy;
    const orv::SearchParams pro = engine_params(60, 0.9, 1.1);
    QVERIFY(a.find(view, image_view, pro, from_view));
    QVERIFY(b.find(scene().temp, scene().image, pro, from_copy));
    // Exact equality also requires the centre to be given relative to the view, not to the larger
    // picture around it.
    QVERIFY(same(from_view, from_copy));
}

void TstEngineContract::self_test_passes_every_check()
{
    Q_OrvProcess process;
    QCOMPARE(process.test(), 7);
}

// Supplies a main() that creates no application object. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_APPLESS_MAIN(TstEngineContract)
#include "tst_engine_contract.moc"
