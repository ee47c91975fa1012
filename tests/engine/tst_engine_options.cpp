// What a host may ask beyond the record, through the public interface: a
// search region, a don't-care mask and a time limit; and what each match
// says about why it is weak (coverage, fit error, clutter).

#include "drawn_objects.h"
#include "engine_fixture.h"

#include <scan/coarse_rows.h>
#include <scan/coarse_search.h>
#include <q_orvprocess.h>
#include <shape_matcher.h>

#include <opencv2/imgproc.hpp>

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>

// QtTest carries row values in QVariant, so each type used in addColumn and QFETCH that Qt does
// not know must be declared, outside any namespace.
Q_DECLARE_METATYPE(cv::Rect)
Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(OrvSearchStatus)

namespace {

// Width first: 64 wide, 40 high. Matrices built from rows and columns below therefore name the
// height first.
const cv::Size kTemplate(64, 40);

// Two copies of one part in 480 x 360, far apart.
const cv::Point2d kLeft(120.3, 110.2), kRight(350.6, 240.4);
// In degrees. Both are far from the wrap at 180, so the region test may compare angles by plain
// subtraction.
const double kLeftAngle = 17, kRightAngle = -63;

struct TwoCopies
{
    cv::Mat temp, image;
};

// Both instances come from one source, so one template fits both. The seeds differ (seed, seed +
// 1, and seed + 2 for the background), which makes the picture repeatable without giving its parts
// the same noise.
TwoCopies two_copies(std::uint64_t seed)
{
    const cv::Mat source = orv_test::make_object_source(kTemplate, seed);
    std::vector<orv_test::SceneSpec> specs(2);
    specs[0].centre = kLeft;
    specs[0].angle_deg = kLeftAngle;
    specs[0].seed = seed;
    specs[1].centre = kRight;
    specs[1].angle_deg = kRightAngle;
    specs[1].seed = seed + 1;
    return {orv_test::template_from_source(source),
            orv_test::render_instances(orv_test::make_background(cv::Size(480, 360), seed + 2), source, specs)};
}

// A record that allows every angle and asks for up to `count` instances.
CTemplateProperty full_turn(int count = 1)
{
    orv::SearchParams p = engine_params(180);
    p.max_count = count;
    return engine_record(p);
}

// Takes a measured float point and a true double point; two measured points are compared by
// widening the second at the call.
double distance(cv::Point2f a, cv::Point2d b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// The source of an object with the template rectangle `area` (template
// pixels) replaced by noise, one random grey level per template pixel.
cv::Mat with_noise(const cv::Mat &source8, cv::Rect area, std::uint64_t seed)
{
    // Source pixels per template pixel. The integer division needs a source whose width is a whole
    // multiple of the template's.
    const int super = source8.cols / kTemplate.width;
    cv::Mat noise(area.size(), CV_8U);
    cv::RNG rng(seed * 104729 + 11);
    // The upper bound is exclusive: levels run from 0 to 255.
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat big;
    // Nearest neighbour keeps each random level a flat block of super x super source pixels;
    // smoothing would blend the blocks and weaken their edges.
    cv::resize(noise, big, cv::Size(area.width * super, area.height * super), 0, 0, cv::INTER_NEAREST);
    // Copying a cv::Mat shares its pixels, so without the clone the noise would be written into
    // the caller's source.
    cv::Mat out = source8.clone();
    big.copyTo(out(cv::Rect(area.x * super, area.y * super, area.width * super, area.height * super)));
    return out;
}

} // namespace

// Each test makes its own Q_OrvProcess or calls the lower layers directly, so none depends on what
// an earlier one left behind.
class TestEngineOptions : public QObject
{
    Q_OBJECT

private slots:
    void region_data();
    void region();
    void region_reads_only_its_window();
    void mask_refused_data();
    void mask_refused();
    void masked_area_changes_nothing();
    void diagnostics_data();
    void diagnostics();
    void time_limit_not_hit();
    void time_limit_hit();
    void expired_scan_scans_nothing();
    void time_limit_refused_data();
    void time_limit_refused();
};

// Regions are x, y, width, height. A match counts by its reported point, not by its outline, and
// the last column and row are x + width - 1 and y + height - 1.
void TestEngineOptions::region_data()
{
    QTest::addColumn<cv::Rect>("region");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("left");  // the left copy is expected
    QTest::addColumn<bool>("right"); // the right copy is expected
    QTest::addColumn<OrvSearchStatus>("status");

    QTest::newRow("empty: whole image") << cv::Rect() << 2 << true << true << OrvSearchStatus::found;
    QTest::newRow("negative size: whole image") << cv::Rect(10, 10, -5, 40) << 2 << true << true
                                                << OrvSearchStatus::found;
    QTest::newRow("around the left copy") << cv::Rect(60, 50, 120, 120) << 2 << true << false
                                          << OrvSearchStatus::found;
    // The stronger copy lies outside: the one inside is still the answer.
    QTest::newRow("around the right copy, one asked") << cv::Rect(300, 200, 100, 80) << 1 << false << true
                                                      << OrvSearchStatus::found;
    // A usable region with nothing in it is an ordinary search without a result, unlike the region
    // outside the picture, which is refused.
    QTest::newRow("between the copies") << cv::Rect(200, 20, 80, 80) << 2 << false << false
                                        << OrvSearchStatus::below_min_score;
    // The left copy's point rounds to pixel (120, 110).
    QTest::newRow("edge: last column and row") << cv::Rect(100, 100, 21, 11) << 2 << true << false
                                               << OrvSearchStatus::found;
    // Columns 100 to 119: the point's column 120 is just out.
    QTest::newRow("edge: one column short") << cv::Rect(100, 100, 20, 11) << 2 << false << false
                                            << OrvSearchStatus::below_min_score;
    // The region starts on the point's own pixel, and most of the part lies outside it; the match
    // still counts.
    QTest::newRow("edge: first column and row") << cv::Rect(120, 110, 30, 30) << 2 << true << false
                                                << OrvSearchStatus::found;
    // Rows start at 111, one below the point's row 110.
    QTest::newRow("edge: one row late") << cv::Rect(120, 111, 30, 30) << 2 << false << false
                                        << OrvSearchStatus::below_min_score;
    QTest::newRow("larger than the image") << cv::Rect(-100, -50, 2000, 1000) << 2 << true << true
                                           << OrvSearchStatus::found;
    // Reaches to 800 x 550 in a 480 x 360 picture; the part inside is searched.
    QTest::newRow("over the right border") << cv::Rect(300, 150, 500, 400) << 2 << false << true
                                           << OrvSearchStatus::found;
    // Column 480 is the first one past the picture, whose last is 479, so nothing is left to
    // search.
    QTest::newRow("outside the image") << cv::Rect(480, 0, 50, 50) << 2 << false << false
                                       << OrvSearchStatus::refused;
}

// Searches the whole picture for both copies first, then the region, and holds each match against
// the truth and against its twin from the whole search.
void TestEngineOptions::region()
{
    QFETCH(cv::Rect, region);
    QFETCH(int, count);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QFETCH(OrvSearchStatus, status);

    TwoCopies s = two_copies(31);
    CTemplateProperty both = full_turn(2);
    Q_OrvProcess process;
    std::vector<OrvMatch> whole;
    QVERIFY(process.q_image_match(s.temp, s.image, both, whole));
    QCOMPARE(int(whole.size()), 2);

    OrvSearchOptions options;
    options.region = region;
    CTemplateProperty pro = full_turn(count);
    // Starts with one entry so that a search without a result can be seen to leave the list alone.
    std::vector<OrvMatch> out{OrvMatch()};
    const bool found = process.q_image_match(s.temp, s.image, pro, out, options);
    QCOMPARE(process.q_last_report().status, status);
    QCOMPARE(found, left || right);
    if (!found) {
        QCOMPARE(int(out.size()), 1); // untouched
        return;
    }
    // With the exact count fixed here, the loop below only has to show that each match is an
    // expected copy.
    QCOMPARE(int(out.size()), int(left) + int(right));
    for (const OrvMatch &m : out) {
        // The copies are about 265 pixels apart, so 5 pixels decide which one is meant. A match
        // near neither is taken for the right copy and fails the distance check.
        const cv::Point2d truth = distance(m.point, kLeft) < 5 ? kLeft : kRight;
        QVERIFY(truth == kLeft ? left : right);
        QVERIFY2(distance(m.point, truth) < 0.1, qPrintable(QString::number(distance(m.point, truth))));
        // The region's search is the whole image's, where it looks.
        const auto same = std::find_if(whole.begin(), whole.end(),
                                       [&](const OrvMatch &w) { return distance(w.point, truth) < 5; });
        // Must come before the comparisons, which read through the iterator.
        QVERIFY(same != whole.end());
        QVERIFY2(distance(m.point, cv::Point2d(same->point.x, same->point.y)) < 0.01,
                 qPrintable(QString::number(distance(m.point, cv::Point2d(same->point.x, same->point.y)))));
        QVERIFY(std::abs(m.score - same->score) < 0.01);
        QVERIFY(std::abs(m.angle - same->angle) < 0.05);
    }
}

// The search window: the region and an instance's reach, no more; the
// whole image without a region.
void TestEngineOptions::region_reads_only_its_window()
{
    orv::SearchParams p = engine_params(180);
    const cv::Size image(2448, 2048);
    QCOMPARE(orv::ShapeMatcher::search_window(kTemplate, image, p), cv::Rect(0, 0, 2448, 2048));
    p.region = cv::Rect(612, 512, 1224, 1024);
    const cv::Rect window = orv::ShapeMatcher::search_window(kTemplate, image, p);
    // For cv::Rect, & is the intersection: it equals the region only if the window contains all of
    // it.
    QVERIFY((window & p.region) == p.region);
    // Half the template's diagonal, the farthest a corner gets from the centre at any angle: 0.5 *
    // 75.5 is 37.7, rounded up to 38.
    const int reach = int(std::ceil(0.5 * std::hypot(64, 40)));
    // Its reach, a few pixels of the deepest level (4 pixels here), on
    // that level's grid.
    QVERIFY2(window.x >= p.region.x - reach - 12 && window.br().x <= p.region.br().x + reach + 8,
             qPrintable(QStringLiteral("%1 %2").arg(window.x).arg(window.width)));
    // In numbers: from 512 - 38 - 12 = 462 at the top to 1536 + 38 + 8 = 1582 at the bottom.
    QVERIFY(window.y >= p.region.y - reach - 12 && window.br().y <= p.region.br().y + reach + 8);
    QCOMPARE(window.x % 4, 0);
    QCOMPARE(window.y % 4, 0);
    // A pixel in the corner still leaves room for a whole instance.
    p.region = cv::Rect(0, 0, 1, 1);
    const cv::Rect corner = orv::ShapeMatcher::search_window(kTemplate, image, p);
    // At least the template's own size, since a window cut to the region would hold one pixel; the
    // next line keeps it from growing to the whole picture.
    QVERIFY(corner.width >= 64 && corner.height >= 40);
    QVERIFY(corner.width < 200 && corner.height < 200);
}

// Two kinds of failure: a mask of the wrong form is refused, while one of the right form that
// leaves too little of the template ends as too_few_edges. The reason is a piece of the debug
// message expected.
void TestEngineOptions::mask_refused_data()
{
    QTest::addColumn<cv::Mat>("mask");
    QTest::addColumn<OrvSearchStatus>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("other size") << cv::Mat(kTemplate.height, kTemplate.width + 1, CV_8U, cv::Scalar(255))
                                << OrvSearchStatus::refused << QStringLiteral("differs from the template's");
    QTest::newRow("other type") << cv::Mat(kTemplate.height, kTemplate.width, CV_16U, cv::Scalar(255))
                                << OrvSearchStatus::refused << QStringLiteral("not 8-bit");
    // 0 means ignore, any pixel set to 255 counts.
    QTest::newRow("all ignored") << cv::Mat(kTemplate.height, kTemplate.width, CV_8U, cv::Scalar(0))
                                 << OrvSearchStatus::too_few_edges << QStringLiteral("too few edge points");
    cv::Mat few(kTemplate.height, kTemplate.width, CV_8U, cv::Scalar(0));
    // A sub-matrix shares the pixels of `few`, so this sets 100 of its 2560 pixels.
    few(cv::Rect(26, 14, 10, 10)).setTo(255);
    QTest::newRow("all but a few points") << few << OrvSearchStatus::too_few_edges
                                          << QStringLiteral("too few edge points");
}

void TestEngineOptions::mask_refused()
{
    QFETCH(cv::Mat, mask);
    QFETCH(OrvSearchStatus, status);
    QFETCH(QString, reason);

    EngineScene s = engine_scene(kTemplate, {160, 120}, 20, 1, 41);
    CTemplateProperty pro = full_turn();
    Q_OrvProcess process;
    OrvSearchOptions options;
    options.mask = mask;
    std::vector<OrvMatch> out;
    // Has to be announced before the search, and the test fails if no such message comes. Escaping
    // makes the reason match as plain text, anywhere in the message.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QRegularExpression::escape(reason)));
    QVERIFY(!process.q_image_match(s.temp, s.image, pro, out, options));
    QVERIFY(out.empty());
    QCOMPARE(process.q_last_report().status, status);
    // Without the mask the same search finds it: the mask was the reason.
    QVERIFY(process.q_image_match(s.temp, s.image, pro, out));
}

// A part whose printed label changes from piece to piece: with the label
// masked, what the scene shows there moves neither score nor pose.
void TestEngineOptions::masked_area_changes_nothing()
{
    // Columns 8 to 29 and rows 10 to 25: 352 of 2560 pixels, about 14 % of the template.
    const cv::Rect label(8, 10, 22, 16);
    cv::Mat mask(kTemplate, CV_8U, cv::Scalar(255));
    mask(label).setTo(0);
    OrvSearchOptions masked;
    masked.mask = mask;
    CTemplateProperty pro = full_turn();
    Q_OrvProcess process;
    // The largest change over the poses, so a single scene whose score moves without the mask is
    // enough.
    double worst_unmasked = 0;
    const struct
    {
        cv::Point2d centre;
        double angle;
    } poses[] = {{{160.25, 120.5}, 0}, {{171.7, 109.35}, 33.3}, {{150.1, 131.9}, -118}, {{166.45, 124.8}, 171.5}};
    for (size_t k = 0; k < std::size(poses); ++k) {
        const std::uint64_t seed = 51 + k;
        const cv::Mat source = orv_test::make_object_source(kTemplate, seed);
        const cv::Mat temp = orv_test::template_from_source(source);
        const cv::Mat background = orv_test::make_background(cv::Size(320, 240), seed + 1);
        orv_test::SceneSpec spec;
        spec.centre = poses[k].centre;
        spec.angle_deg = poses[k].angle;
        spec.seed = seed;
        cv::Mat plain = orv_test::render_scene(background, source, spec);
        // Background, pose and seed are those of the plain scene, so the two pictures differ only
        // through the label.
        cv::Mat noisy = orv_test::render_scene(background, with_noise(source, label, seed), spec);
        // Shares its pixels with temp, which is why the reference copy below has to be a clone.
        cv::Mat t = temp;

        std::vector<OrvMatch> a, b;
        const cv::Mat before = t.clone();
        QVERIFY(process.q_image_match(t, plain, pro, a, masked));
        QCOMPARE(cv::norm(t, before, cv::NORM_INF), 0.0); // the template is the caller's
        QVERIFY(process.q_image_match(t, noisy, pro, b, masked));
        const QString at = QStringLiteral("scene %1: scores %2 %3, %4 px apart")
                               .arg(k)
                               .arg(a[0].score)
                               .arg(b[0].score)
                               .arg(distance(a[0].point, cv::Point2d(b[0].point.x, b[0].point.y)));
        QVERIFY2(distance(a[0].point, spec.centre) < 0.1, qPrintable(at));
        QVERIFY2(std::abs(a[0].score - b[0].score) <= 0.01, qPrintable(at));
        QVERIFY2(distance(a[0].point, cv::Point2d(b[0].point.x, b[0].point.y)) <= 0.02, qPrintable(at));
        QVERIFY2(angle_error(a[0].angle, b[0].angle) <= 0.02, qPrintable(at));

        // Unmasked, the label does move the score: the mask is what keeps it.
        std::vector<OrvMatch> c, d;
        QVERIFY(process.q_image_match(t, plain, pro, c));
        // The noise may cost the unmasked search its match altogether; that counts as a full
        // change of 1.
        if (process.q_image_match(t, noisy, pro, d))
            worst_unmasked = std::max(worst_unmasked, std::abs(c[0].score - d[0].score));
        else
            worst_unmasked = 1;
    }
    // Three times the 0.01 allowed with the mask. Without this check, a label that never mattered
    // would pass the test too.
    QVERIFY2(worst_unmasked > 0.03, qPrintable(QString::number(worst_unmasked)));
}

// The bounds apply to means over the scenes of a row, not to single matches. Coverage and clutter
// have a lower and an upper bound, fit error only an upper one.
void TestEngineOptions::diagnostics_data()
{
    QTest::addColumn<bool>("textured");    // a textured object, else a flat part with sharp edges
    QTest::addColumn<double>("occlusion"); // share of the object's width hidden by the background
    QTest::addColumn<int>("lines");        // clutter lines drawn across the part
    QTest::addColumn<double>("coverage_lo");
    QTest::addColumn<double>("coverage_hi");
    QTest::addColumn<double>("fit_error_hi");
    QTest::addColumn<double>("clutter_lo");
    QTest::addColumn<double>("clutter_hi");

    QTest::newRow("part, clean") << false << 0.0 << 0 << 0.97 << 1.0 << 0.1 << 0.0 << 0.03;
    // With 30 % of the object hidden, about 70 % of it can be covered, hence the band around 0.7.
    QTest::newRow("part, 30 % hidden") << false << 0.3 << 0 << 0.65 << 0.75 << 0.2 << 0.25 << 1.0;
    QTest::newRow("part, cluttered") << false << 0.0 << 3 << 0.9 << 1.0 << 0.15 << 0.15 << 1.0;
    QTest::newRow("textured, clean") << true << 0.0 << 0 << 0.9 << 1.0 << 0.3 << 0.0 << 0.08;
    QTest::newRow("textured, 30 % hidden") << true << 0.3 << 0 << 0.6 << 0.72 << 0.4 << 0.15 << 1.0;
    QTest::newRow("textured, cluttered") << true << 0.0 << 3 << 0.8 << 1.0 << 0.4 << 0.1 << 1.0;
}

// Runs ten scenes per row with a new object, position and angle each time, and averages the three
// figures over the scenes where the part was found.
void TestEngineOptions::diagnostics()
{
    QFETCH(bool, textured);
    QFETCH(double, occlusion);
    QFETCH(int, lines);
    QFETCH(double, coverage_lo);
    QFETCH(double, coverage_hi);
    QFETCH(double, fit_error_hi);
    QFETCH(double, clutter_lo);
    QFETCH(double, clutter_hi);

    Q_OrvProcess process;
    CTemplateProperty pro = full_turn();
    double coverage = 0, clutter = 0, fit_error = 0;
    const int scenes = 10;
    int found = 0;
    for (int k = 0; k < scenes; ++k) {
        const std::uint64_t seed = 61 + std::uint64_t(k);
        const cv::Mat source = textured ? orv_test::make_object_source(kTemplate, seed)
                                        : orv_test::make_part_source(kTemplate, orv_test::PartShade::flat, seed);
        orv_test::SceneSpec spec;
        // Moves by fractions of a pixel, from 160, 120 to 163.33, 118.11, so that the means cover
        // different positions between pixels.
        spec.centre = cv::Point2d(160 + 0.37 * k, 120 - 0.21 * k);
        spec.angle_deg = -150 + 41.0 * k;
        spec.seed = seed;
        // The share hidden is the object's, not the template's with its plate.
        orv_test::hide_share_of_object(spec, source, occlusion);
        cv::Mat image = orv_test::render_scene(orv_test::make_background(cv::Size(320, 240), seed + 1), source, spec);
        cv::RNG rng(seed);
        for (int i = 0; i < lines; ++i) {
            // The lines start in a box around the part, which sits near 160, 120, and are 60
            // pixels long, so they run over it or close by.
            const cv::Point a(rng.uniform(125, 195), rng.uniform(95, 145));
            const double t = rng.uniform(0.0, CV_PI);
            const cv::Point b(a.x + int(60 * std::cos(t)), a.y + int(60 * std::sin(t)));
            // uniform(0, 2) gives 0 or 1, so a line is either bright or dark.
            cv::line(image, a, b, cv::Scalar(rng.uniform(0, 2) ? 40 : 215), 1, cv::LINE_AA);
        }
        cv::Mat temp = orv_test::template_from_source(source);
        std::vector<OrvMatch> out;
        // Finding every hidden part is not what this is about.
        if (!process.q_image_match(temp, image, pro, out))
            continue;
        // A missed part is skipped, but one reported in the wrong place fails the test; its
        // figures would describe something else.
        QVERIFY(distance(out[0].point, spec.centre) < 0.5);
        ++found;
        coverage += out[0].coverage;
        clutter += out[0].clutter;
        fit_error += out[0].fit_error;
    }
    // At least 8 of 10, so the means rest on enough scenes; it also keeps the divisions below from
    // dividing by 0.
    QVERIFY2(found >= scenes - 2, qPrintable(QString::number(found)));
    coverage /= found;
    clutter /= found;
    fit_error /= found;
    const QString got = QStringLiteral("coverage %1, fit error %2, clutter %3").arg(coverage).arg(fit_error).arg(clutter);
    // Written out on success too, which shows how near the figures are to their bounds.
    qInfo().noquote() << got;
    QVERIFY2(coverage >= coverage_lo && coverage <= coverage_hi, qPrintable(got));
    QVERIFY2(fit_error >= 0 && fit_error <= fit_error_hi, qPrintable(got));
    QVERIFY2(clutter >= clutter_lo && clutter <= clutter_hi, qPrintable(got));
}

namespace {

// Ten copies spread over a 5 MP picture.
struct Crowd
{
    cv::Mat temp, image;
    std::vector<cv::Point2d> centres;
};

// The copies lie on a diagonal, about 299 pixels from one to the next and so clear of each other.
// The last is at 2222.7, 1836.3, still well inside 2448 x 2048. Their centres are kept as the
// truth for the matches.
Crowd crowd()
{
    const cv::Mat source = orv_test::make_object_source(kTemplate, 71);
    std::vector<orv_test::SceneSpec> specs;
    Crowd c;
    for (int i = 0; i < 10; ++i) {
        orv_test::SceneSpec spec;
        spec.centre = cv::Point2d(150 + 230.3 * i, 120 + 190.7 * i);
        spec.angle_deg = -170 + 37.0 * i;
        spec.seed = 71 + std::uint64_t(i);
        specs.push_back(spec);
        c.centres.push_back(spec.centre);
    }
    c.temp = orv_test::template_from_source(source);
    c.image = orv_test::render_instances(orv_test::make_background(cv::Size(2448, 2048), 72), source, specs);
    return c;
}

} // namespace

void TestEngineOptions::time_limit_not_hit()
{
    Crowd c = crowd();
    CTemplateProperty pro = full_turn(10);
    Q_OrvProcess process;
    std::vector<OrvMatch> free, limited;
    QVERIFY(process.q_image_match(c.temp, c.image, pro, free));
    QVERIFY(!process.q_last_report().timed_out);
    OrvSearchOptions options;
    // Ten minutes, far more than the search needs: the limit is in force but must not be reached.
    options.time_limit_ms = 600000;
    QVERIFY(process.q_image_match(c.temp, c.image, pro, limited, options));
    QVERIFY(!process.q_last_report().timed_out);
    // Equal sizes first, as the loop indexes both lists. Matches are then compared place by place,
    // so their order must agree too.
    QCOMPARE(limited.size(), free.size());
    QCOMPARE(int(free.size()), 10);
    for (size_t i = 0; i < free.size(); ++i) {
        QCOMPARE(limited[i].point, free[i].point);
        QCOMPARE(limited[i].score, free[i].score);
    }
}

// Out of time half way: what comes back is fewer instances, each as
// exactly placed as in a search with time to spare.
void TestEngineOptions::time_limit_hit()
{
    Crowd c = crowd();
    CTemplateProperty pro = full_turn(10);
    Q_OrvProcess process;
    std::vector<OrvMatch> out;
    // The fastest of a few searches with the model already built, so that a
    // fifth of it is out of time on a loaded machine too.
    double whole_ms = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        QVERIFY(process.q_image_match(c.temp, c.image, pro, out));
        whole_ms = std::min(whole_ms, double(timer.nsecsElapsed()) / 1e6);
    }
    // First a limit that runs out on the way, then one that has practically run out at the start.
    for (double share : {0.2, 0.0}) {
        OrvSearchOptions options;
        // A share of 0 becomes 0.001 ms, so that a limit above 0 is passed in both rounds. With a
        // whole search of 400 ms the first round gets 80 ms.
        options.time_limit_ms = std::max(1e-3, share * whole_ms);
        out.clear();
        const bool found = process.q_image_match(c.temp, c.image, pro, out, options);
        QVERIFY(process.q_last_report().timed_out);
        QCOMPARE(found, !out.empty());
        QVERIFY(out.size() < 10);
        // Running out of time has no status of its own: the status says whether anything was
        // found, and timed_out says that the search was cut short.
        QCOMPARE(process.q_last_report().status, found ? OrvSearchStatus::found : OrvSearchStatus::below_min_score);
        for (const OrvMatch &m : out) {
            // The matches that come back may be any of the ten, so each is held against the centre
            // nearest to it.
            const auto truth = std::min_element(c.centres.begin(), c.centres.end(), [&](cv::Point2d a, cv::Point2d b) {
                return distance(m.point, a) < distance(m.point, b);
            });
            QVERIFY2(distance(m.point, *truth) < 0.1, qPrintable(QString::number(distance(m.point, *truth))));
            QVERIFY(m.score >= 0.5);
        }
    }
}

// Calls the coarse scan directly, twice with the same arguments but for the deadline.
void TestEngineOptions::expired_scan_scans_nothing()
{
    EngineScene s = engine_scene(kTemplate, {160, 120}, 0, 1, 81);
    orv::ResponseMaps maps;
    orv::build_response_maps(s.image, 4, true, 48, orv::kScanChunk, maps);
    orv::ShapeModel model;
    QVERIFY(orv::build_shape_model(s.temp, 0, 0, model));
    // A single pose, angle 0 and scale 1, the one the scene was made with.
    const orv::PoseGrid grid{{0.0}, {1.0}};
    const orv::Deadline open;
    // This run shows that the maps, model and threshold do give candidates, so the empty result
    // below can only come from the deadline.
    QVERIFY(!orv::coarse_search(maps, model.levels[0], grid, 0.3f, 4, 8, &open).empty());
    QVERIFY(!open.hit());
    // Lies one second in the past, so it has expired before the scan begins, whatever the
    // machine's speed.
    const orv::Deadline expired(orv::Deadline::Clock::now() - std::chrono::seconds(1), 1);
    QVERIFY(orv::coarse_search(maps, model.levels[0], grid, 0.3f, 4, 8, &expired).empty());
    QVERIFY(expired.hit());
}

void TestEngineOptions::time_limit_refused_data()
{
    QTest::addColumn<double>("limit");
    QTest::newRow("negative") << -1.0;
    // NaN is false in every ordered comparison, so a test for negative values alone would let it
    // through.
    QTest::newRow("not a number") << std::nan("");
    QTest::newRow("infinite") << HUGE_VAL;
}

// The scene has a part to find, so the failure is down to the limit; the expected message and the
// refused status confirm it.
void TestEngineOptions::time_limit_refused()
{
    QFETCH(double, limit);
    EngineScene s = engine_scene(kTemplate, {160, 120}, 0, 1, 91);
    CTemplateProperty pro = full_turn();
    Q_OrvProcess process;
    OrvSearchOptions options;
    options.time_limit_ms = limit;
    std::vector<OrvMatch> out;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("time limit")));
    QVERIFY(!process.q_image_match(s.temp, s.image, pro, out, options));
    QCOMPARE(process.q_last_report().status, OrvSearchStatus::refused);
}

// Creates a QCoreApplication but needs no display.
QTEST_GUILESS_MAIN(TestEngineOptions)
#include "tst_engine_options.moc"
