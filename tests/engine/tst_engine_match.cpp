// The whole answer through the public interface: how many instances
// `count` asks for, overlapping ones merged, best first, and the report of
// how each search ended.

#include "engine_fixture.h"

#include <q_orvprocess.h>
#include <select/instances.h>


#include <QElapsedTimer>
#include <QVector3D>
#include <QtTest>

#include <algorithm>

namespace {

// Draws copies of a part at known poses, searches the picture through Q_OrvProcess and holds the
// matches, their order and the report against what was drawn. copy_at and copy_of turn a match
// back into the index of the copy it lies on, so the tests compare indices instead of poses. The
// rules for overlap and for equal scores are also tested without any picture: kept_indices hands
// made-up results straight to distinct_instances. The report is read from the process object after
// a call and describes that latest call, so it has to be fetched before the next search.
struct Placed
{
    cv::Point2d centre;
    double angle;
    double scale;
};

// Three copies of one 64 x 40 part, apart from each other, in 480 x 360.
const std::vector<Placed> kThree = {
    {{112.4, 96.7}, 12.5, 1.0}, {{330.2, 120.9}, -141.0, 1.04}, {{220.6, 268.3}, 77.3, 0.97}};

struct MultiScene
{
    cv::Mat temp, image;
};

// The copies share one source and differ in pose and in seed, which counts up from `seed`. Their
// order matters where they overlap: a later one is drawn over an earlier one.
MultiScene multi_scene(const std::vector<Placed> &copies, std::uint64_t seed, cv::Size image = cv::Size(480, 360))
{
    const cv::Mat source = orv_test::make_object_source(cv::Size(64, 40), seed);
    std::vector<orv_test::SceneSpec> specs;
    for (const Placed &p : copies) {
        orv_test::SceneSpec spec;
        spec.centre = p.centre;
        spec.angle_deg = p.angle;
        spec.scale = p.scale;
        spec.seed = seed + specs.size();
        specs.push_back(spec);
    }
    return {orv_test::template_from_source(source),
            orv_test::render_instances(orv_test::make_background(image, seed + 1), source, specs)};
}

// Index of the copy centred within 0.25 px of `p`, -1 for none.
int copy_at(cv::Point2f p, const std::vector<Placed> &copies)
{
    // The first copy near enough wins. That is unambiguous as long as copies lie more than 0.5 px
    // apart; the closest pair used here is 14 px apart.
    for (size_t i = 0; i < copies.size(); ++i)
        if (std::hypot(p.x - copies[i].centre.x, p.y - copies[i].centre.y) < 0.25)
            return int(i);
    return -1;
}

// The copy the match lies on, in position, angle (0.4 degrees) and scale.
int copy_of(const OrvMatch &m, const std::vector<Placed> &copies)
{
    const int i = copy_at(m.centre, copies);
    // The scale bound is relative: a copy at 1.04 may be reported up to 0.0052 off. A match in the
    // right place with a wrong angle or scale counts as no copy, the same as one in the wrong
    // place.
    if (i < 0 || angle_error(m.angle, copies[size_t(i)].angle) >= 0.4
        || std::abs(m.scale / copies[size_t(i)].scale - 1) >= 0.005)
        return -1;
    return i;
}

// The range of 0.9 to 1.1 takes in the scales of kThree, 0.97 to 1.04. Tests that change the
// returned record work in percent instead: a scale_start of 90 there means 0.9.
CTemplateProperty record(int count, double min_score = 0.5)
{
    orv::SearchParams p = engine_params(180, 0.9, 1.1);
    p.min_score = min_score;
    p.max_count = count;
    return engine_record(p);
}

// The indices into `in` (each told apart by its angle) of the instances
// distinct_instances keeps, in its order.
QVector<int> kept_indices(std::vector<orv::MatchResult> in, int max_count)
{
    // The angle only carries the index, so whatever angle a caller set is lost and the tables
    // cannot describe instances that differ in angle. `in` is a copy; the caller's list stays as
    // it was.
    for (size_t i = 0; i < in.size(); ++i)
        in[i].angle = double(i);
    QVector<int> got;
    for (const orv::MatchResult &m : orv::distinct_instances(in, cv::Size(64, 40), size_t(max_count)))
        got.push_back(int(m.angle));
    return got;
}

// The order has to follow OrvSearchStatus: report_tells_how_the_search_ended compares the two as
// plain integers, so a value inserted or moved on one side alone would make its rows fail or check
// the wrong status.
enum Outcome { found, below_min_score, template_too_large, too_few_edges, refused };

} // namespace

// Lets QtTest keep an Outcome in a data column. It has to stand outside the unnamed namespace and
// ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Outcome)

class TstEngineMatch : public QObject
{
    Q_OBJECT

private slots:
    void count_chooses_how_many_data();
    void count_chooses_how_many();
    void overlapping_instances_are_one_data();
    void overlapping_instances_are_one();
    void overlap_rule_keeps_the_stronger_data();
    void overlap_rule_keeps_the_stronger();
    void equal_scores_keep_their_place_data();
    void equal_scores_keep_their_place();
    void identical_marks_keep_their_order_over_frames();
    void best_is_the_best_after_the_fit_data();
    void best_is_the_best_after_the_fit();
    void wide_scale_range_returns_promptly();
    void report_tells_how_the_search_ended_data();
    void report_tells_how_the_search_ended();
    void refusal_names_the_input_data();
    void refusal_names_the_input();
};

void TstEngineMatch::count_chooses_how_many_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("count 0: the best only") << 0 << 1;
    QTest::newRow("count 1: the best only") << 1 << 1;
    QTest::newRow("count -3: the best only") << -3 << 1;
    QTest::newRow("count 2, fewer than present") << 2 << 2;
    QTest::newRow("count 3, exactly as many") << 3 << 3;
    QTest::newRow("count 8, more than present") << 8 << 3;
}

void TstEngineMatch::count_chooses_how_many()
{
    QFETCH(int, count);
    QFETCH(int, expected);
    // Rendered once and shared by the rows. The cv::Mat copies below are only headers on the same
    // pixels, so anything written into them would change the input of the rows that follow.
    static const MultiScene s = multi_scene(kThree, 31);
    Q_OrvProcess process;
    cv::Mat temp = s.temp, image = s.image;
    CTemplateProperty pro = record(count);
    std::vector<OrvMatch> out;
    QVERIFY(process.q_image_match(temp, image, pro, out));
    // A failed check leaves the test function at once, so out.front() below is reached only when
    // there is at least one match.
    QCOMPARE(int(out.size()), expected);
    QCOMPARE(process.q_last_report().status, OrvSearchStatus::found);
    QCOMPARE(process.q_last_report().best_score, out.front().score);

    std::vector<int> seen;
    for (size_t i = 0; i < out.size(); ++i) {
        // Each match must lie on a copy not seen before. Together with the count this means that
        // three matches are the three copies; with count 2 it is left open which two are returned.
        const int k = copy_of(out[i], kThree);
        QVERIFY2(k >= 0, qPrintable(QStringLiteral("result %1 at %2,%3 is no copy").arg(i).arg(out[i].centre.x).arg(out[i].centre.y)));
        QVERIFY2(std::find(seen.begin(), seen.end(), k) == seen.end(), "a copy reported twice");
        seen.push_back(k);
        QVERIFY(out[i].score >= 0.5 && out[i].score <= 1.0);
        QCOMPARE(out[i].point, out[i].centre); // cen_type 0
        QVERIFY(!out[i].inverted);
        // A later match may score slightly higher than the one before it, because scores within
        // kEqualScore count as equal and are then ordered by position: 0.800 may stand ahead of
        // 0.804.
        if (i > 0)
            QVERIFY(out[i - 1].score >= out[i].score - orv::kEqualScore);
    }

    // q_image_position reports the best instance whatever count says: the
    // one a search for one instance reports.
    cv::Point2f pos;
    QVERIFY(process.q_image_position(temp, image, pro, pos));
    QVERIFY(copy_at(pos, kThree) >= 0);
    // A larger count only requires the position to lie on some copy; for a count of 1 or less both
    // calls must give the very same point.
    if (count <= 1)
        QCOMPARE(pos, out.front().point);
}

void TstEngineMatch::best_is_the_best_after_the_fit_data()
{
    // Before the fit, on the search's pose grid, the resampled copy often
    // scores above the exact one; after it, the exact one scores 1.
    QTest::addColumn<int>("seed");
    for (int seed : {192, 196, 198})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TstEngineMatch::best_is_the_best_after_the_fit()
{
    QFETCH(int, seed);
    const cv::Mat source = orv_test::make_object_source(cv::Size(64, 40), std::uint64_t(seed));
    orv_test::SceneSpec spec;
    // The remainders vary the subpixel place and the small turn from seed to seed: seed 192 gives
    // x = 400.3 + 3 * 0.1 = 400.6 and an angle of 0.3 + 2 * 0.07 = 0.44 degrees.
    spec.centre = cv::Point2d(400.3 + seed % 7 * 0.1, 300.6);
    spec.angle_deg = 0.3 + seed % 5 * 0.07;
    spec.seed = std::uint64_t(seed);
    cv::Mat image = orv_test::render_scene(orv_test::make_background(cv::Size(800, 600), std::uint64_t(seed) + 1),
                                           source, spec);
    cv::Mat temp = orv_test::template_from_source(source);
    const cv::Point at(150 + seed % 13, 120 + seed % 11);
    temp.copyTo(image(cv::Rect(at, temp.size())));
    // Pixel centres lie on whole coordinates, so the middle of 64 x 40 pixels is (63 / 2, 39 / 2)
    // from the first one. Seed 192 pastes at (160, 125), which puts the centre at (191.5, 144.5).
    const cv::Point2d exact(at.x + 31.5, at.y + 19.5);

    Q_OrvProcess process;
    CTemplateProperty pro = record(1);
    cv::Point2f pos;
    QVERIFY(process.q_image_position(temp, image, pro, pos));
    QVERIFY2(std::hypot(pos.x - exact.x, pos.y - exact.y) < 0.01,
             qPrintable(QStringLiteral("reported %1,%2, score %3").arg(pos.x).arg(pos.y)
                            .arg(process.q_last_report().best_score)));
    QCOMPARE(process.q_last_report().best_score, 1.0);

    // Asked for both, the exact copy comes first.
    pro.count = 2;
    std::vector<OrvMatch> out;
    QVERIFY(process.q_image_match(temp, image, pro, out));
    QCOMPARE(int(out.size()), 2);
    QVERIFY(std::hypot(out[0].centre.x - exact.x, out[0].centre.y - exact.y) < 0.01);
    QVERIFY(std::hypot(out[1].centre.x - spec.centre.x, out[1].centre.y - spec.centre.y) < 0.25);
}

void TstEngineMatch::overlapping_instances_are_one_data()
{
    // The smaller side is 40 px: instances closer than 20 px are one. The
    // second copy lies on top of the first.
    QTest::addColumn<double>("distance");
    QTest::addColumn<int>("expected");
    QTest::newRow("two parts 14 px apart: one") << 14.0 << 1;
    QTest::newRow("two parts 30 px apart: two") << 30.0 << 2;
}

void TstEngineMatch::overlapping_instances_are_one()
{
    QFETCH(double, distance);
    QFETCH(int, expected);
    // Turned by 90 degrees, a part is 40 px across in the direction of the shift. The second copy
    // therefore covers up to 26 of the first one's 40 px at a distance of 14, and up to 10 at a
    // distance of 30.
    const std::vector<Placed> pair = {{{200.3, 160.6}, 90.0, 1.0}, {{200.3 + distance, 160.6}, 90.0, 1.0}};
    const MultiScene s = multi_scene(pair, 57, cv::Size(400, 320));
    Q_OrvProcess process;
    cv::Mat temp = s.temp, image = s.image;
    // The low minimum score leaves room for the partly covered copy, and a count of 5 is more than
    // either row expects, so it is the merging and not the count that limits the answer.
    CTemplateProperty pro = record(5, 0.3);
    std::vector<OrvMatch> out;
    QVERIFY(process.q_image_match(temp, image, pro, out));
    QCOMPARE(int(out.size()), expected);
    // The copy on top is whole, so it comes first.
    QCOMPARE(copy_of(out.front(), pair), 1);
    if (expected == 2)
        QCOMPARE(copy_of(out[1], pair), 0);
}

void TstEngineMatch::overlap_rule_keeps_the_stronger_data()
{
    // Instances as x, score, scale (y 0) of a 64 x 40 template; the result
    // as indices into them, best first.
    QTest::addColumn<QVector<QVector3D>>("found");
    QTest::addColumn<int>("max_count");
    QTest::addColumn<QVector<int>>("kept");
    QTest::newRow("sorted by score") << QVector<QVector3D>{{0, .6f, 1}, {100, .9f, 1}, {200, .7f, 1}} << 5
                                     << QVector<int>{1, 2, 0};
    QTest::newRow("19.9 px: the weaker goes") << QVector<QVector3D>{{0, .6f, 1}, {19.9f, .8f, 1}} << 5
                                              << QVector<int>{1};
    // The limit is half the smaller side, 0.5 * 40 = 20 px, and the comparison is strict: exactly
    // 20 px apart is already far enough.
    QTest::newRow("20 px: both stay") << QVector<QVector3D>{{0, .6f, 1}, {20, .8f, 1}} << 5 << QVector<int>{1, 0};
    // At the stronger one's scale of 2 the limit is 0.5 * 40 * 2 = 40 px, so 30 px is too close.
    // Measured at the weaker one's scale the limit would be 20 px and both would stay.
    QTest::newRow("at the stronger one's scale") << QVector<QVector3D>{{0, .6f, 1}, {30, .8f, 2}} << 5
                                                 << QVector<int>{1};
    // The middle one goes because it is 15 px from the best. The last is 15 px from that dropped
    // one but 30 px from the best, and only kept instances count against it.
    QTest::newRow("a dropped one hides none") << QVector<QVector3D>{{0, .9f, 1}, {15, .8f, 1}, {30, .7f, 1}} << 5
                                              << QVector<int>{0, 2};
    QTest::newRow("at most max_count") << QVector<QVector3D>{{0, .5f, 1}, {100, .9f, 1}, {200, .7f, 1}} << 2
                                       << QVector<int>{1, 2};
    QTest::newRow("ties keep their order") << QVector<QVector3D>{{0, .7f, 1}, {100, .7f, 1}} << 5
                                           << QVector<int>{0, 1};
}

void TstEngineMatch::overlap_rule_keeps_the_stronger()
{
    QFETCH(QVector<QVector3D>, found);
    QFETCH(int, max_count);
    QFETCH(QVector<int>, kept);
    std::vector<orv::MatchResult> in;
    for (const QVector3D &f : found) {
        orv::MatchResult m;
        m.centre = cv::Point2d(f.x(), 0);
        m.score = f.y();
        m.scale = f.z();
        in.push_back(m);
    }
    QCOMPARE(kept_indices(in, max_count), kept);
}

void TstEngineMatch::equal_scores_keep_their_place_data()
{
    // Instances as x, y, score of a 64 x 40 template (rows 20 px high); the
    // result as indices into them.
    QTest::addColumn<QVector<QVector3D>>("found");
    QTest::addColumn<int>("max_count");
    QTest::addColumn<QVector<int>>("kept");
    // The scores are 0.004 apart and so count as equal; the one at y 10 precedes the one at y 200
    // although its score is the lower.
    QTest::newRow("within 0.005: the upper first")
        << QVector<QVector3D>{{300, 10, .800f}, {100, 200, .804f}} << 5 << QVector<int>{0, 1};
    QTest::newRow("one row: the left first")
        << QVector<QVector3D>{{300, 50, .900f}, {100, 52, .897f}} << 5 << QVector<int>{1, 0};
    // A row is less than 20 px high, so y 50 and y 70 are different rows and the upper one leads,
    // even though the other lies further left and scores higher.
    QTest::newRow("20 px lower: another row")
        << QVector<QVector3D>{{100, 70, .900f}, {300, 50, .898f}} << 5 << QVector<int>{1, 0};
    QTest::newRow("0.006 apart: the score decides")
        << QVector<QVector3D>{{300, 10, .800f}, {100, 200, .806f}} << 5 << QVector<int>{1, 0};
    // The run starts at 0.900 and takes in 0.896 but not 0.892, which is 0.008 below its start.
    // Comparing neighbours instead would chain all three together and give 2, 1, 0.
    QTest::newRow("runs start at their best, no chain")
        << QVector<QVector3D>{{0, 300, .900f}, {0, 200, .896f}, {0, 100, .892f}} << 5 << QVector<int>{1, 0, 2};
    // Equals have to be ordered before the list is cut to max_count: cut first, only the 0.900
    // would be left and the upper mark would be lost.
    QTest::newRow("an equal below the last place moves up")
        << QVector<QVector3D>{{100, 300, .900f}, {300, 10, .897f}} << 1 << QVector<int>{1};
    QTest::newRow("a weaker one beyond the places stays out")
        << QVector<QVector3D>{{100, 300, .900f}, {300, 10, .890f}} << 1 << QVector<int>{0};
    // Zero is taken literally here. That a count of 0 still returns the best instance holds for
    // the public calls, as count_chooses_how_many checks, not for distinct_instances.
    QTest::newRow("no place asked: none") << QVector<QVector3D>{{100, 300, .900f}} << 0 << QVector<int>{};
    // Near 1 the noise can have moved a score only as far as it lowered it:
    // what lies further below is another pattern.
    QTest::newRow("an exact copy above a look-alike 0.003 below")
        << QVector<QVector3D>{{300, 10, .997f}, {100, 300, 1.f}} << 1 << QVector<int>{1};
    // Only 1 - 0.999 = 0.001 is allowed here instead of the usual 0.005, and 0.9975 is 0.0015
    // below, so the score decides.
    QTest::newRow("at 0.999 an equal lies within 0.001")
        << QVector<QVector3D>{{300, 10, .9975f}, {100, 200, .999f}} << 5 << QVector<int>{1, 0};
    // Here 1 - 0.997 = 0.003 is allowed; 0.995 is 0.002 below, counts as equal and comes first as
    // the upper one.
    QTest::newRow("at 0.997 0.002 below is an equal")
        << QVector<QVector3D>{{300, 10, .995f}, {100, 200, .997f}} << 5 << QVector<int>{0, 1};
}

void TstEngineMatch::equal_scores_keep_their_place()
{
    QFETCH(QVector<QVector3D>, found);
    QFETCH(int, max_count);
    QFETCH(QVector<int>, kept);
    std::vector<orv::MatchResult> in;
    for (const QVector3D &f : found) {
        orv::MatchResult m;
        m.centre = cv::Point2d(f.x(), f.y());
        m.score = f.z();
        in.push_back(m);
    }
    QCOMPARE(kept_indices(in, max_count), kept);
}

void TstEngineMatch::identical_marks_keep_their_order_over_frames()
{
    // Three exact copies of one mark on a plain board; each frame adds its
    // own noise, which moves their scores by a few thousandths in turn. The
    // answer lists them top to bottom in every frame, the best included.
    const cv::Mat temp = orv_test::template_from_source(orv_test::make_object_source(cv::Size(64, 40), 57));
    // Listed from top to bottom, so the index of a mark is also its expected place. From left to
    // right the order would be another one, which tells the two apart.
    const std::vector<cv::Point> at = {{350, 40}, {60, 160}, {230, 270}};
    std::vector<Placed> marks;
    cv::Mat board(360, 480, CV_8UC1, cv::Scalar(128));
    for (const cv::Point &p : at) {
        temp.copyTo(board(cv::Rect(p, temp.size())));
        marks.push_back({{p.x + 31.5, p.y + 19.5}, 0, 1});
    }
    Q_OrvProcess process;
    cv::Mat templ = temp;
    CTemplateProperty pro = record(3);
    for (int frame = 0; frame < 8; ++frame) {
        // Signed 16-bit values keep the negative half of the noise, which an 8-bit image would
        // clip to 0. The sum is brought back to 8 bits only after the addition.
        cv::Mat noise(board.size(), CV_16SC1);
        // Setting the generator's state before each fill makes every frame differ from the others
        // yet come out the same on each run.
        cv::theRNG().state = std::uint64_t(1000 + frame);
        cv::randn(noise, 0, 4);
        cv::Mat image;
        board.convertTo(image, CV_16SC1);
        image += noise;
        image.convertTo(image, CV_8UC1);
        std::vector<OrvMatch> out;
        // The record is reused and the position call below leaves the count at 1, so it has to be
        // set again for each frame.
        pro.count = 3;
        QVERIFY(process.q_image_match(templ, image, pro, out));
        QCOMPARE(int(out.size()), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(copy_at(out[size_t(i)].centre, marks) == i,
                     qPrintable(QStringLiteral("frame %1: place %2 holds %3,%4 (scores %5 %6 %7)")
                                    .arg(frame).arg(i).arg(out[size_t(i)].centre.x).arg(out[size_t(i)].centre.y)
                                    .arg(out[0].score).arg(out[1].score).arg(out[2].score)));
        cv::Point2f best;
        pro.count = 1;
        QVERIFY(process.q_image_position(templ, image, pro, best));
        QCOMPARE(copy_at(best, marks), 0);
    }
}

void TstEngineMatch::wide_scale_range_returns_promptly()
{
    // Each octave on its own pyramid level, nothing under 16 px: a camera
    // image searched over 1..1000 % at any angle answers in a fraction of a
    // second in a release build, a few seconds under AddressSanitizer on
    // one core. The bound only tells that from the minutes it once took.
#if defined(__SANITIZE_THREAD__)
    const qint64 bound_ms = 120000; // ThreadSanitizer runs some 50 times slower
#else
    const qint64 bound_ms = 10000;
#endif
    // At 2.6 the part measures about 166 x 104 px. The scene is rendered before the timer starts,
    // so the bound covers the search alone.
    const EngineScene s = engine_scene(cv::Size(64, 40), cv::Point2d(640.3, 480.7), 33.3, 2.6, 81, false,
                                       cv::Size(1292, 964));
    Q_OrvProcess process;
    cv::Mat temp = s.temp, image = s.image;
    CTemplateProperty pro = record(1);
    pro.scale_start = 1;
    pro.scale_end = 1000;
    std::vector<OrvMatch> out;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(process.q_image_match(temp, image, pro, out));
    QVERIFY2(timer.elapsed() < bound_ms, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(std::hypot(out[0].centre.x - s.centre.x, out[0].centre.y - s.centre.y) < 0.25);
    QVERIFY(angle_error(out[0].angle, s.angle) < 0.4);
    QVERIFY(std::abs(out[0].scale / s.scale - 1) < 0.005);
}

void TstEngineMatch::refusal_names_the_input_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("nothing refused") << "" << "";
    // The needed scale is 16 / 8 = 2, or 200 %, while the record made by record() stops at 110 %.
    QTest::newRow("an 8 x 8 selection")
        << "8x8" << "template 8 x 8 pixels: instances of at least 16 pixels a side need a scale up to 200 %, "
                    "the range ends at 110 %";
    // This template would fail the 16 pixel rule as well; the expected text shows that the 3 x 3
    // check is reported ahead of it.
    QTest::newRow("a 2 x 2 template") << "2x2" << "template: 2 x 2 pixels, under 3 x 3";
    QTest::newRow("an empty picture") << "no picture" << "picture: empty or not 8-bit grey";
    QTest::newRow("scale start 0") << "scale 0" << "scale range: scale_start not above 0 or above scale_end";
    QTest::newRow("minimum score 101") << "length 101" << "minimum score length outside 0..100";
    QTest::newRow("angle range backwards") << "angles" << "angle range: degree_start above degree_end";
    QTest::newRow("too wide: a 1200 x 20 strip at any angle")
        << "strip" << "search too wide: * poses x pixels, at most 2e+09: narrow the angle or scale range";
}

// "inputs refused" alone tells the operator nothing: the report names the
// input and the reason.
void TstEngineMatch::refusal_names_the_input()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    const EngineScene s = engine_scene(cv::Size(64, 40), cv::Point2d(150.6, 110.2), 20.0, 1.0, 13);
    cv::Mat temp = s.temp.clone(), image = s.image.clone();
    CTemplateProperty pro = record(2);
    if (change == QLatin1String("8x8"))
        temp = image(cv::Rect(140, 100, 8, 8)).clone();
    else if (change == QLatin1String("2x2"))
        temp = image(cv::Rect(140, 100, 2, 2)).clone();
    else if (change == QLatin1String("no picture"))
        image = cv::Mat();
    else if (change == QLatin1String("scale 0"))
        pro.scale_start = 0;
    else if (change == QLatin1String("length 101"))
        pro.length = 101;
    else if (change == QLatin1String("angles"))
        std::swap(pro.degree_start, pro.degree_end);
    else if (change == QLatin1String("strip")) {
        // At 110 % the strip's short side is 22 px, above the 16 px minimum, so it is the cost of
        // the search that is refused and not the size. Both the template and the picture are
        // replaced.
        image = orv_test::make_background(cv::Size(1292, 964), 5);
        temp = image(cv::Rect(40, 400, 1200, 20)).clone();
    }
    Q_OrvProcess process;
    std::vector<OrvMatch> out;
    // The return value is left aside because the report is what is tested. The row without a
    // change only requires that the search was not refused and that the text is empty.
    process.q_image_match(temp, image, pro, out);
    const OrvSearchReport report = process.q_last_report();
    QCOMPARE(report.status == OrvSearchStatus::refused, !refusal.isEmpty());
    const QString got = QString::fromStdString(report.refusal);
    // The star stands for a number the test does not pin down: only the text before and after it
    // is compared. A row may hold one star at most, since just the first two parts are looked at.
    if (refusal.contains(QLatin1Char('*'))) {
        const QStringList parts = refusal.split(QLatin1Char('*'));
        QVERIFY2(got.startsWith(parts[0]) && got.endsWith(parts[1]), qPrintable(got));
    } else {
        QCOMPARE(got, refusal);
    }
}

void TstEngineMatch::report_tells_how_the_search_ended_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("found") << found;
    QTest::newRow("below the minimum score") << below_min_score;
    QTest::newRow("template larger than the image") << template_too_large;
    QTest::newRow("template outgrows the image at every scale") << template_too_large;
    QTest::newRow("template without edges") << too_few_edges;
    QTest::newRow("empty image") << refused;
    QTest::newRow("record refused") << refused;
    QTest::newRow("scales only under 16 px") << refused;
    QTest::newRow("too wide: a 1200 x 12 strip at any angle") << refused;
}

void TstEngineMatch::report_tells_how_the_search_ended()
{
    QFETCH(Outcome, outcome);
    const EngineScene s = engine_scene(cv::Size(64, 40), cv::Point2d(150.6, 110.2), 20.0, 1.0, 13);
    cv::Mat temp = s.temp.clone(), image = s.image.clone();
    CTemplateProperty pro = record(2);
    // Rows with the same outcome are told apart by words in their names, such as "every scale",
    // "image" or "16 px". Renaming a row can silently switch it to another branch below.
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    switch (outcome) {
    case found: break;
    case below_min_score: pro.length = 100; break;
    case template_too_large:
        if (row.contains(QLatin1String("every scale"))) {
            // The template itself fits into 100 x 70. Only the scale range rules it out: at 160 %,
            // the smallest allowed, it is 64 * 1.6 = 102.4 px wide.
            image = image(cv::Rect(0, 0, 100, 70)).clone();
            pro.scale_start = 160;
            pro.scale_end = 200;
        } else {
            // One row taller than the picture. The template is also flat, so the expected status
            // shows that its size is reported ahead of its missing edges.
            temp = cv::Mat(image.rows + 1, 40, CV_8U, cv::Scalar(9));
        }
        break;
    case too_few_edges: temp = cv::Mat(40, 64, CV_8U, cv::Scalar(128)); break;
    case refused:
        if (row.contains(QLatin1String("image"))) {
            image = cv::Mat();
        } else if (row.contains(QLatin1String("strip"))) {
            // Fine angle steps over a camera image: far too many poses.
            image = orv_test::make_background(cv::Size(1292, 964), 5);
            temp = image(cv::Rect(40, 400, 1200, 12)).clone();
        } else if (row.contains(QLatin1String("16 px"))) {
            pro.scale_start = 1;
            pro.scale_end = 39; // 15.6 px at most
        } else {
            pro.scale_start = 0;
        }
        break;
    }

    Q_OrvProcess process;
    // Before the first search a new process object already reports a refusal with a best score of
    // -1, so a caller never reads a success that did not happen.
    QCOMPARE(process.q_last_report().status, OrvSearchStatus::refused);
    QCOMPARE(process.q_last_report().best_score, -1.0);
    // Made-up entries that no search would return, so a failing call that clears or overwrites the
    // vector is noticed.
    const std::vector<OrvMatch> before(2, OrvMatch{{-1, -2}, {-3, -4}, 5, 6, 0.7, true});
    std::vector<OrvMatch> out = before;
    const bool ok = process.q_image_match(temp, image, pro, out);
    const OrvSearchReport report = process.q_last_report();
    QCOMPARE(ok, outcome == found);
    QCOMPARE(int(report.status), int(outcome));
    switch (outcome) {
    case found:
        // The vector went in with two entries and the record asks for two, yet one comes out: the
        // old entries are replaced, not added to, and the scene holds a single copy.
        QCOMPARE(int(out.size()), 1);
        QCOMPARE(report.best_score, out.front().score);
        break;
    case below_min_score:
        // A length of 100 demands a perfect score, which the resampled copy misses. The score it
        // did reach is still reported, unlike for the outcomes below, which give -1.
        QVERIFY2(report.best_score > 0.5 && report.best_score < 1.0, qPrintable(QString::number(report.best_score)));
        break;
    default:
        QCOMPARE(report.best_score, -1.0);
    }
    if (!ok) {
        QCOMPARE(int(out.size()), 2); // out is written only on success
        QCOMPARE(out[0].centre, before[0].centre);
    }
    // The position call reports the same way.
    cv::Point2f pos(-9, -9);
    QCOMPARE(process.q_image_position(temp, image, pro, pos), ok);
    QCOMPARE(int(process.q_last_report().status), int(outcome));
}

// No application object is created, so a test added here cannot rely on one, for example for an
// event loop.
QTEST_APPLESS_MAIN(TstEngineMatch)
#include "tst_engine_match.moc"
