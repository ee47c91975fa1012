// The coarse scan against plain loops written from its contract: the row
// kernel of every build this CPU runs gives the sums and first poses of a
// direct sum, and the whole scan gives the candidate list of a direct
// raster search, on random maps full of ties; the candidates it keeps
// beyond the list are those a longer list would hold, and the partial
// support of a pose is the best of every straight cut at eight bearings.

#include <scan/coarse_rows.h>
#include <scan/coarse_search.h>
#include <scan/partial_support.h>

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// What one row scan leaves behind: for each column the largest sum and the index of the pose that
// gave it. A pose of -1 means that no sum rose above the starting value.
struct Row
{
    std::vector<std::uint8_t> best;
    std::vector<std::int32_t> pose;
};

// Random responses 0, 2 and 4 as the maps hold them, some runs of zeros.
std::vector<std::uint8_t> random_responses(size_t size, std::mt19937 &rng)
{
    std::vector<std::uint8_t> v(size);
    std::uniform_int_distribution<int> pick(0, 5);
    for (std::uint8_t &b : v) {
        // Of the six equally likely draws, 1 gives 2, 2 gives 4 and the other four give 0. A
        // response therefore averages 1, and with so few values equal sums are frequent, which
        // puts the tie rules to the test.
        const int r = pick(rng);
        b = std::uint8_t(r >= 3 ? 0 : 2 * r);
    }
    return v;
}

Row reference_row(const orv::RowScan &s)
{
    // Starts from copies of the caller's arrays, so the starting values act as the floor and the
    // arrays themselves stay unchanged.
    Row out{std::vector<std::uint8_t>(s.best, s.best + s.width),
            std::vector<std::int32_t>(s.best_pose, s.best_pose + s.width)};
    for (int x = 0; x < s.width; ++x) {
        for (int k = 0; k < s.poses; ++k) {
            int sum = 0;
            // Offsets are stored pose after pose: with 20 points, pose 2 owns entries 40 to 59.
            // Adding x slides the whole pose along the row.
            for (int i = 0; i < s.points; ++i)
                sum += s.row[s.offsets[size_t(k) * size_t(s.points) + size_t(i)] + x];
            // Strictly greater, so a sum equal to the floor does not count and the lowest pose
            // index wins a tie. The sum has to fit a byte, which holds up to 63 points of 4, or
            // 252.
            if (sum > out.best[size_t(x)]) {
                out.best[size_t(x)] = std::uint8_t(sum);
                out.pose[size_t(x)] = k;
            }
        }
    }
    return out;
}

// The scan is taken by value, so pointing best and best_pose at this call's own vectors leaves the
// caller's scan as it was, and every kernel starts from the same floor.
Row run_row(orv::RowScanner scanner, orv::RowScan s, std::uint8_t floor)
{
    Row out{std::vector<std::uint8_t>(size_t(s.width), floor), std::vector<std::int32_t>(size_t(s.width), -1)};
    s.best = out.best.data();
    s.best_pose = out.pose.data();
    scanner(s);
    return out;
}

// Maps and the model they were sized for. They are made together because the padding is derived
// from the model's radius.
struct Maps
{
    orv::ResponseMaps maps;
    orv::LevelModel model;
};

Maps random_maps(int w, int h, int points, bool polarity, std::mt19937 &rng)
{
    Maps m;
    std::uniform_real_distribution<float> coord(-7.f, 7.f), turn(-float(CV_PI), float(CV_PI));
    for (int i = 0; i < points; ++i) {
        const float a = turn(rng);
        m.model.points.push_back({coord(rng), coord(rng), std::cos(a), std::sin(a)});
        // The radius is the distance of the farthest point from the model's origin; the padding
        // below relies on it.
        m.model.radius = std::max(m.model.radius, std::hypot(m.model.points.back().x, m.model.points.back().y));
    }
    orv::ResponseMaps &r = m.maps;
    // Without polarity there are half as many bins. The reference functions pass this count to
    // direction_bin, so they follow either layout.
    r.bins = polarity ? orv::kMaxBins : orv::kMaxBins / 2;
    r.width = w;
    r.height = h;
    // 1.2 is the largest scale these tests use, and a test with a larger one needs a larger
    // factor. With coordinates up to 7 the radius is at most 9.9: a point then lies at most 11.88
    // away, rounds to 12 and stays within a padding of 14.
    r.pad = int(std::ceil(m.model.radius * 1.2)) + 2;
    r.stride = w + 2 * r.pad + orv::kScanChunk;
    r.map_size = size_t(h + 2 * r.pad) * size_t(r.stride);
    r.data.assign(r.map_size * size_t(r.bins), 0);
    for (int b = 0; b < r.bins; ++b) {
        for (int y = 0; y < h; ++y) {
            const std::vector<std::uint8_t> row = random_responses(size_t(w), rng);
            std::copy(row.begin(), row.end(), r.data.begin() + std::ptrdiff_t(r.origin(b) - r.origin(0))
                                                  + std::ptrdiff_t(y) * r.stride);
        }
    }
    return m;
}

// The scan as its contract states it, one position and one pose at a time.
std::vector<orv::Candidate> reference_search(const orv::ResponseMaps &maps, const orv::LevelModel &model,
                                             const orv::PoseGrid &grid, float min_score, int spacing,
                                             size_t max_count)
{
    const int n = int(model.points.size());
    const int w = maps.width, h = maps.height;
    // The smallest whole sum that meets min_score. Taking off 1e-6 stops a rounding error from
    // raising the limit: 42.0000005 gives 42 rather than 43. The minimum of 1 keeps positions
    // without any response out, even for a min_score of 0.
    const int floor = std::max(1, int(std::ceil(min_score * orv::kMaxResponse * n - 1e-6)));
    // -1 marks a position where no pose reached the floor. It is below every real sum, so such a
    // position neither becomes a hit nor suppresses a neighbour.
    std::vector<int> best(size_t(w) * size_t(h), -1), pose(best.size(), -1);
    // Scales outside and angles inside fix the order of poses, and with the strict comparison
    // below the first pose in that order wins a tie.
    for (size_t sc = 0; sc < grid.scales.size(); ++sc) {
        for (size_t an = 0; an < grid.angles.size(); ++an) {
            const double a = grid.angles[an], s = grid.scales[sc];
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (const orv::ModelPoint &p : model.points) {
                        // The offset is rounded on its own, halves away from zero. The tested scan
                        // must land on the same pixels for its sums to agree.
                        const long ox = std::lround(s * (std::cos(a) * p.x - std::sin(a) * p.y));
                        const long oy = std::lround(s * (std::sin(a) * p.x + std::cos(a) * p.y));
                        // The point's direction turns with the pose, so the same point reads from
                        // a different bin's map at another angle.
                        const int bin = orv::direction_bin(std::atan2(p.dy, p.dx) + a, maps.bins);
                        sum += maps.origin(bin)[(y + oy) * maps.stride + x + ox];
                    }
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (sum >= floor && sum > best[i]) {
                        best[i] = sum;
                        // One number holds both indices: with 16 angles, scale 2 and angle 5 give
                        // 37, and 37 / 16 = 2 and 37 % 16 = 5 bring them back below.
                        pose[i] = int(sc * grid.angles.size() + an);
                    }
                }
            }
        }
    }
    // The order of the members matters, as hits are built from plain brace lists.
    struct Hit
    {
        int score, y, x, pose;
    };
    std::vector<Hit> hits;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = best[size_t(y) * size_t(w) + size_t(x)];
            if (v < 0)
                continue;
            // A hit must not be lower than any of its eight neighbours. Among equals the one
            // earlier in raster order (above, or left in the same row) wins, so two equal
            // neighbours do not both become hits. Neighbours beyond the map's edge are left out.
            bool peak = true;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if ((dx == 0 && dy == 0) || yy < 0 || xx < 0 || yy >= h || xx >= w)
                        continue;
                    const int u = best[size_t(yy) * size_t(w) + size_t(xx)];
                    if (u > v || (u == v && (dy < 0 || (dy == 0 && dx < 0))))
                        peak = false;
                }
            }
            if (peak)
                hits.push_back({v, y, x, pose[size_t(y) * size_t(w) + size_t(x)]});
        }
    }
    // Hits were gathered row by row, and the stable sort keeps that order among equal scores. It
    // decides which of two close hits is taken first and so which one the spacing rule drops.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.score > b.score; });
    std::vector<orv::Candidate> out;
    // Adds a hit unless it is closer than spacing to one already taken. At a spacing of 3, a hit 2
    // across and 2 down is refused (8 < 9) while one 3 across is accepted. The score is passed
    // separately because the border pass below uses a rescaled one.
    auto take = [&](const Hit &hit, int score) {
        const bool near = std::any_of(out.begin(), out.end(), [&](const orv::Candidate &c) {
            return (c.pose.x - hit.x) * (c.pose.x - hit.x) + (c.pose.y - hit.y) * (c.pose.y - hit.y)
                   < spacing * spacing;
        });
        if (near)
            return;
        orv::Candidate c;
        c.pose.x = hit.x;
        c.pose.y = hit.y;
        c.pose.angle = grid.angles[size_t(hit.pose) % grid.angles.size()];
        c.pose.scale = grid.scales[size_t(hit.pose) / grid.angles.size()];
        c.score = float(score) / float(orv::kMaxResponse * n);
        out.push_back(c);
    };
    for (const Hit &hit : hits) {
        if (out.size() >= max_count)
            break;
        take(hit, hit.score);
    }
    // A list that is not full has already been offered every hit, so a second pass could add
    // nothing.
    if (out.size() < max_count)
        return out;
    // Then up to a sixth more among the hits some of whose points fall
    // outside, scored over the points inside (at least 70 % of them), when
    // that beats the weakest kept.
    std::vector<std::pair<int, Hit>> border;
    for (const Hit &hit : hits) {
        const double a = grid.angles[size_t(hit.pose) % grid.angles.size()];
        const double s = grid.scales[size_t(hit.pose) / grid.angles.size()];
        // Counts the model points that fall inside the map at this pose.
        int visible = 0;
        for (const orv::ModelPoint &p : model.points) {
            const long x = hit.x + std::lround(s * (std::cos(a) * p.x - std::sin(a) * p.y));
            const long y = hit.y + std::lround(s * (std::sin(a) * p.x + std::cos(a) * p.y));
            visible += x >= 0 && y >= 0 && x < w && y < h;
        }
        // With 20 points and a sum of 40, 16 visible points give 40 * 20 / 16 = 50. With only 10
        // visible the divisor stays at 14 and the result is 57, not 80, so a pose mostly outside
        // cannot win on a handful of points. The cap keeps the score within a byte.
        if (visible < n)
            border.push_back({std::min(255, int(std::lround(hit.score * n / std::max(double(visible), 0.7 * n)))), hit});
    }
    std::stable_sort(border.begin(), border.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Hits were accepted in falling order, so the last one is the weakest. Its share is turned
    // back into a sum to compare with the border scores, and it stays fixed while border hits are
    // added.
    const float weakest = out.back().score * float(orv::kMaxResponse * n);
    // A limit of 48 allows 8 more and a limit of 10 allows 1; limits below 6 still allow one.
    const size_t most = out.size() + std::max<size_t>(1, max_count / 6);
    for (const auto &[score, hit] : border) {
        // Scores only fall from here on, so the first one too weak ends the search. Border hits
        // already in the list are refused by take, being at distance 0 from themselves.
        if (out.size() >= most || float(score) <= weakest)
            break;
        take(hit, score);
    }
    return out;
}

// Partial support as its contract states it: every straight cut of the
// model at a bearing of k * 45 degrees, keeping the points on one side of
// it and at least half of them, summing each kept point's response less 2.
float reference_support(const orv::ResponseMaps &maps, const orv::LevelModel &model, double angle, double scale,
                        int x, int y)
{
    const int n = int(model.points.size());
    std::vector<int> weight;
    for (const orv::ModelPoint &p : model.points) {
        const long ox = std::lround(scale * (std::cos(angle) * p.x - std::sin(angle) * p.y));
        const long oy = std::lround(scale * (std::sin(angle) * p.x + std::cos(angle) * p.y));
        const int bin = orv::direction_bin(std::atan2(p.dy, p.dx) + angle, maps.bins);
        // Less 2, a response of 4 counts +2, 2 counts nothing and 0 counts -2: a missed point
        // costs as much as an exact one earns, and half matches add nothing.
        weight.push_back(maps.origin(bin)[(y + oy) * maps.stride + x + ox] - 2);
    }
    // The uncut model is the starting value, so the result is never below the support of all
    // points together.
    int best = std::accumulate(weight.begin(), weight.end(), 0);
    for (int bearing = 0; bearing < 8; ++bearing) {
        const double t = CV_PI * bearing / 4;
        // The kept set changes only where the cut passes a point, so trying each point as the last
        // one kept covers every distinct cut at this bearing. Points level with the edge point are
        // kept with it.
        for (const orv::ModelPoint &edge : model.points) {
            const double cut = std::cos(t) * edge.x + std::sin(t) * edge.y;
            int kept = 0, sum = 0;
            for (int i = 0; i < n; ++i) {
                const orv::ModelPoint &p = model.points[size_t(i)];
                if (std::cos(t) * p.x + std::sin(t) * p.y <= cut) {
                    ++kept;
                    sum += weight[size_t(i)];
                }
            }
            // Written without division so that odd counts round up: of 21 points at least 11 must
            // be kept.
            if (2 * kept >= n)
                best = std::max(best, sum);
        }
    }
    // 1 when every point responds with 4. The value can be negative, as the cut may not drop more
    // than half of the points that miss.
    return float(best) / float(2 * n);
}

} // namespace

// Holds the tested functions against the plain references above. QtTest runs each test once for
// every row of the slot with the same name and _data, and the names and types in QFETCH have to
// match that slot's columns.
class TstEngineCoarse : public QObject
{
    Q_OBJECT

private slots:
    void row_kernels_give_direct_sums_data();
    void row_kernels_give_direct_sums();
    void scan_gives_direct_candidates_data();
    void scan_gives_direct_candidates();
    void kept_beyond_are_a_longer_list_data();
    void kept_beyond_are_a_longer_list();
    void partial_support_is_the_best_cut_data();
    void partial_support_is_the_best_cut();
    void partial_support_ranks_a_part_hidden_on_one_side_first();
};

void TstEngineCoarse::row_kernels_give_direct_sums_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("poses");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("floor");
    QTest::newRow("one point, one pose") << 1 << 1 << orv::kScanChunk << 0;
    // 63 points of 4 sum to 252; a 64th could bring 256, which no longer fits a byte.
    QTest::newRow("63 points: the largest sums") << 63 << 7 << orv::kScanChunk << 80;
    QTest::newRow("many poses, wide row") << 20 << 60 << 5 * orv::kScanChunk << 20;
    // 40 points sum to about 40 on average, so only the better poses pass 60.
    QTest::newRow("floor above most sums") << 40 << 30 << 2 * orv::kScanChunk << 60;
    // Ten points reach 40 at most, so the kernel has to leave every column at its floor and at
    // pose -1.
    QTest::newRow("floor above every sum") << 10 << 10 << orv::kScanChunk << 250;
    // Rows ending one, two or three vectors past a whole block.
    QTest::newRow("one step past a block") << 30 << 20 << orv::kScanChunk + orv::kScanStep << 40;
    QTest::newRow("three steps past two blocks") << 30 << 20 << 2 * orv::kScanChunk + 3 * orv::kScanStep << 40;
    QTest::newRow("one step only") << 63 << 9 << orv::kScanStep << 60;
}

void TstEngineCoarse::row_kernels_give_direct_sums()
{
    QFETCH(int, points);
    QFETCH(int, poses);
    QFETCH(int, width);
    QFETCH(int, floor);
    // Seeded from the row's own values, so a failing row fails again with the same data.
    std::mt19937 rng(std::uint32_t(points * 1000 + poses));
    // Offsets into a block of map rows, within a margin on both sides.
    const int margin = 300;
    // An offset of -300 at column 0 reads index 0, and +300 at the last column still lies inside.
    // A further chunk of bytes follows that.
    const std::vector<std::uint8_t> maps = random_responses(size_t(2 * margin + width + orv::kScanChunk), rng);
    std::uniform_int_distribution<int> shift(-margin, margin);
    std::vector<std::int64_t> offsets(size_t(poses) * size_t(points));
    for (std::int64_t &o : offsets)
        o = shift(rng);
    // The output pointers stay null here; the reference and each kernel run fill them in on their
    // own copies.
    const orv::RowScan scan{maps.data() + margin, offsets.data(), points, poses, width, nullptr, nullptr};

    Row start{std::vector<std::uint8_t>(size_t(width), std::uint8_t(floor)),
              std::vector<std::int32_t>(size_t(width), -1)};
    orv::RowScan direct = scan;
    direct.best = start.best.data();
    direct.best_pose = start.pose.data();
    const Row want = reference_row(direct);
    // Unless the floor is out of reach on purpose, at least one column must have found a pose.
    // Otherwise the comparison would only be between untouched arrays.
    QVERIFY(floor >= 250 || std::count(want.pose.begin(), want.pose.end(), -1) < width);

    std::vector<orv::RowScanner> builds{orv::scan_row_baseline, orv::row_scanner()};
    // The AVX2 kernel is tested only where its getter returns one.
    if (orv::avx2_row_scanner())
        builds.push_back(orv::avx2_row_scanner());
    for (orv::RowScanner build : builds) {
        const Row got = run_row(build, scan, std::uint8_t(floor));
        QCOMPARE(got.best, want.best);
        // Sums alone would not show a kernel that breaks ties differently; the pose indices do.
        QCOMPARE(got.pose, want.pose);
    }
}

void TstEngineCoarse::scan_gives_direct_candidates_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("polarity");
    QTest::addColumn<float>("min_score");
    QTest::addColumn<int>("max_count");
    // 100000 is more than the 77 * 41 = 3157 positions, so the list cannot fill and the border
    // pass does not run. The same holds for the other rows with this limit.
    QTest::newRow("every peak, odd width") << 77 << 41 << 12 << true << 0.3f << 100000;
    QTest::newRow("one column of sixteen and a tail") << 18 << 30 << 9 << true << 0.25f << 100000;
    QTest::newRow("narrower than sixteen") << 13 << 20 << 9 << false << 0.25f << 100000;
    QTest::newRow("three rows") << 150 << 3 << 16 << true << 0.05f << 100000;
    // The one row whose limit can be reached, and so the one that can bring in the border pass,
    // with up to 8 candidates beyond the 48.
    QTest::newRow("wide, few kept") << 300 << 24 << 30 << false << 0.35f << 48;
    QTest::newRow("high minimum: few peaks") << 140 << 60 << 20 << true << 0.5f << 100000;
}

void TstEngineCoarse::scan_gives_direct_candidates()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, points);
    QFETCH(bool, polarity);
    QFETCH(float, min_score);
    QFETCH(int, max_count);
    std::mt19937 rng(std::uint32_t(width * 131 + height));
    const Maps m = random_maps(width, height, points, polarity, rng);
    orv::PoseGrid grid;
    // Several angles and several scales, so that a mix-up of the two in the pose index would show.
    grid.angles = orv::angle_grid(-CV_PI, CV_PI, 0.4, true);
    grid.scales = orv::scale_grid(0.9, 1.2, 0.1);
    const int spacing = 3;

    const std::vector<orv::Candidate> want =
        reference_search(m.maps, m.model, grid, min_score, spacing, size_t(max_count));
    const std::vector<orv::Candidate> got = orv::coarse_search(m.maps, m.model, grid, min_score, spacing,
                                                               size_t(max_count));
    // Two empty lists would agree without testing anything.
    QVERIFY(!want.empty());
    QCOMPARE(got.size(), want.size());
    // Compared place by place, so the order among equal scores is part of what is tested.
    for (size_t i = 0; i < want.size(); ++i) {
        QCOMPARE(got[i].pose.x, want[i].pose.x);
        QCOMPARE(got[i].pose.y, want[i].pose.y);
        QCOMPARE(got[i].pose.angle, want[i].pose.angle);
        QCOMPARE(got[i].pose.scale, want[i].pose.scale);
        QCOMPARE(got[i].score, want[i].score);
    }
}

void TstEngineCoarse::kept_beyond_are_a_longer_list_data()
{
    QTest::addColumn<int>("max_count");
    QTest::addColumn<int>("rest_count");
    QTest::newRow("a few beyond") << 10 << 5;
    QTest::newRow("many beyond") << 20 << 200;
    // The reference list does not fill at this length, so it has no border candidates and the rest
    // is everything after the first 30.
    QTest::newRow("more asked than there are") << 30 << 100000;
    // With fewer positions than max_count nothing is left over, and the rest must come back empty.
    QTest::newRow("the list itself not full") << 100000 << 50;
}

void TstEngineCoarse::kept_beyond_are_a_longer_list()
{
    QFETCH(int, max_count);
    QFETCH(int, rest_count);
    std::mt19937 rng(7);
    const Maps m = random_maps(150, 60, 16, true, rng);
    orv::PoseGrid grid;
    grid.angles = orv::angle_grid(-CV_PI, CV_PI, 0.4, true);
    grid.scales = {1.0};
    const int spacing = 4;
    const float min_score = 0.3f;

    std::vector<orv::Candidate> rest;
    const std::vector<orv::Candidate> got = orv::coarse_search(m.maps, m.model, grid, min_score, spacing,
                                                               size_t(max_count), nullptr, cv::Rect(), &rest,
                                                               size_t(rest_count));
    // The list itself is as without them.
    const std::vector<orv::Candidate> alone =
        orv::coarse_search(m.maps, m.model, grid, min_score, spacing, size_t(max_count));
    QCOMPARE(got.size(), alone.size());
    for (size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].pose.x, alone[i].pose.x);
        QCOMPARE(got[i].pose.y, alone[i].pose.y);
    }
    const std::vector<orv::Candidate> longer =
        reference_search(m.maps, m.model, grid, min_score, spacing, size_t(max_count) + size_t(rest_count));
    // The longer list's own candidates come first, then its border ones.
    const size_t own = std::min(longer.size(), size_t(max_count) + size_t(rest_count));
    const size_t want = own > size_t(max_count) ? own - size_t(max_count) : 0;
    QCOMPARE(rest.size(), want);
    if (max_count < 1000)
        QVERIFY(!rest.empty());
    for (size_t i = 0; i < rest.size(); ++i) {
        // The rest continues at the entry after the first max_count, whether or not the list
        // itself gained border candidates.
        const orv::Candidate &w = longer[size_t(max_count) + i];
        QCOMPARE(rest[i].pose.x, w.pose.x);
        QCOMPARE(rest[i].pose.y, w.pose.y);
        QCOMPARE(rest[i].pose.angle, w.pose.angle);
        QCOMPARE(rest[i].score, w.score);
    }
}

void TstEngineCoarse::partial_support_is_the_best_cut_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("polarity");
    QTest::addColumn<double>("scale");
    QTest::newRow("few points") << 5 << true << 1.0;
    QTest::newRow("odd count") << 21 << true << 1.0;
    QTest::newRow("most points, orientations") << 63 << false << 1.0;
    QTest::newRow("larger") << 30 << true << 1.2;
}

void TstEngineCoarse::partial_support_is_the_best_cut()
{
    QFETCH(int, points);
    QFETCH(bool, polarity);
    QFETCH(double, scale);
    std::mt19937 rng(static_cast<std::uint32_t>(points));
    const Maps m = random_maps(40, 30, points, polarity, rng);
    orv::PoseGrid grid;
    grid.angles = orv::angle_grid(-CV_PI, CV_PI, 0.4, true);
    grid.scales = {scale};
    // There is a single scale, so the pose index equals the angle index. Every third angle is
    // tried.
    for (int k = 0; k < int(grid.angles.size()); k += 3) {
        // Two opposite corners, where part of the model falls outside the 40x30 map, and one
        // position inside it.
        for (const cv::Point at : {cv::Point(0, 0), cv::Point(17, 11), cv::Point(39, 29)}) {
            const float want = reference_support(m.maps, m.model, grid.angles[size_t(k)], scale, at.x, at.y);
            QCOMPARE(orv::partial_support(m.maps, m.model, grid, k, at.x, at.y), want);
        }
    }
}

// Clutter that half matches every point ranks above a part matching well
// on its left side only in the plain sum, below it in partial support.
void TstEngineCoarse::partial_support_ranks_a_part_hidden_on_one_side_first()
{
    orv::LevelModel model;
    for (int i = 0; i < 20; ++i) {
        // Two rows of ten points, x from -4.5 to 4.5 and y at -1.5 and 1.5, all with the same
        // direction. The division i / 10 is a whole-number one and picks the row.
        model.points.push_back({float(i % 10) - 4.5f, float(i / 10) * 3 - 1.5f, 1.f, 0.f});
        model.radius = std::max(model.radius, std::hypot(model.points.back().x, model.points.back().y));
    }
    orv::ResponseMaps maps;
    maps.bins = orv::kMaxBins;
    maps.width = 40;
    maps.height = 12;
    maps.pad = 8;
    maps.stride = maps.width + 2 * maps.pad + orv::kScanChunk;
    maps.map_size = size_t(maps.height + 2 * maps.pad) * size_t(maps.stride);
    maps.data.assign(maps.map_size * size_t(maps.bins), 0);
    // Bin 0 is the model's direction at angle 0: the part at x = 10 shows
    // the left half of its points exactly; the clutter at x = 30 shows
    // every point a bin off, and one of them exactly.
    std::uint8_t *bin0 = maps.data.data() + (maps.origin(0) - maps.data.data());
    for (const orv::ModelPoint &p : model.points) {
        // Halves round away from zero, as in the scan's offsets at angle 0: columns become -5 to
        // -1 and 1 to 5, rows -2 and 2. Writing to other pixels would leave the model nothing to
        // hit.
        const int dx = int(std::lround(p.x)), dy = int(std::lround(p.y));
        if (p.x < 0)
            bin0[(6 + dy) * maps.stride + 10 + dx] = 4;
        // The clutter sums to 19 * 2 + 4 = 42 against 10 * 4 = 40 for the part, so it just wins
        // the plain sum. Less 2 per point the clutter keeps only 2, while the part's left half
        // alone gives 20: 0.05 against 0.5 in partial support.
        bin0[(6 + dy) * maps.stride + 30 + dx] = &p == &model.points.back() ? 4 : 2;
    }
    orv::PoseGrid grid;
    grid.angles = {0.0};
    grid.scales = {1.0};
    // A spacing of 1 refuses no separate peak, and 1000 exceeds the 480 positions, so the part is
    // not lost to either limit.
    const std::vector<orv::Candidate> plain = orv::coarse_search(maps, model, grid, 0.1f, 1, 1000);
    QVERIFY(!plain.empty());
    QCOMPARE(plain[0].pose.x, 30.0);
    const auto part = std::find_if(plain.begin(), plain.end(),
                                   [](const orv::Candidate &c) { return c.pose.x == 10 && c.pose.y == 6; });
    QVERIFY(part != plain.end() && part->score < plain[0].score);
    // The clutter is put first, so returning the pool in its given order would fail.
    std::vector<orv::Candidate> pool(2);
    pool[0].pose = orv::Pose{30, 6, 0, 1};
    pool[1].pose = orv::Pose{10, 6, 0, 1};
    QVERIFY(orv::partial_support(maps, model, grid, 0, 10, 6) > orv::partial_support(maps, model, grid, 0, 30, 6));
    // Room for one only: the part has to push the clutter out.
    const std::vector<orv::Candidate> ranked = orv::partially_supported(maps, model, grid, pool, 1);
    QCOMPARE(ranked.size(), size_t(1));
    QCOMPARE(ranked[0].pose.x, 10.0);
    QVERIFY(orv::partially_supported(maps, model, grid, pool, 0).empty());
}

// Runs the tests without creating an application object, as nothing here needs an event loop. The
// moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TstEngineCoarse)

#include "tst_engine_coarse.moc"
