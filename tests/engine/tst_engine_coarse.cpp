// The coarse scan against plain loops written from its contract: the row
// kernel of every build this CPU runs gives the sums and first poses of a
// direct sum, and the whole scan gives the candidate list of a direct
// raster search, on random maps full of ties.

#include <scan/coarse_rows.h>
#include <scan/coarse_search.h>

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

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
        const int r = pick(rng);
        b = std::uint8_t(r >= 3 ? 0 : 2 * r);
    }
    return v;
}

Row reference_row(const orv::RowScan &s)
{
    Row out{std::vector<std::uint8_t>(s.best, s.best + s.width),
            std::vector<std::int32_t>(s.best_pose, s.best_pose + s.width)};
    for (int x = 0; x < s.width; ++x) {
        for (int k = 0; k < s.poses; ++k) {
            int sum = 0;
            for (int i = 0; i < s.points; ++i)
                sum += s.row[s.offsets[size_t(k) * size_t(s.points) + size_t(i)] + x];
            if (sum > out.best[size_t(x)]) {
                out.best[size_t(x)] = std::uint8_t(sum);
                out.pose[size_t(x)] = k;
            }
        }
    }
    return out;
}

Row run_row(orv::RowScanner scanner, orv::RowScan s, std::uint8_t floor)
{
    Row out{std::vector<std::uint8_t>(size_t(s.width), floor), std::vector<std::int32_t>(size_t(s.width), -1)};
    s.best = out.best.data();
    s.best_pose = out.pose.data();
    scanner(s);
    return out;
}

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
        m.model.radius = std::max(m.model.radius, std::hypot(m.model.points.back().x, m.model.points.back().y));
    }
    orv::ResponseMaps &r = m.maps;
    r.bins = polarity ? orv::kMaxBins : orv::kMaxBins / 2;
    r.width = w;
    r.height = h;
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
    const int floor = std::max(1, int(std::ceil(min_score * orv::kMaxResponse * n - 1e-6)));
    std::vector<int> best(size_t(w) * size_t(h), -1), pose(best.size(), -1);
    for (size_t sc = 0; sc < grid.scales.size(); ++sc) {
        for (size_t an = 0; an < grid.angles.size(); ++an) {
            const double a = grid.angles[an], s = grid.scales[sc];
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (const orv::ModelPoint &p : model.points) {
                        const long ox = std::lround(s * (std::cos(a) * p.x - std::sin(a) * p.y));
                        const long oy = std::lround(s * (std::sin(a) * p.x + std::cos(a) * p.y));
                        const int bin = orv::direction_bin(std::atan2(p.dy, p.dx) + a, maps.bins);
                        sum += maps.origin(bin)[(y + oy) * maps.stride + x + ox];
                    }
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    if (sum >= floor && sum > best[i]) {
                        best[i] = sum;
                        pose[i] = int(sc * grid.angles.size() + an);
                    }
                }
            }
        }
    }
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
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.score > b.score; });
    std::vector<orv::Candidate> out;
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
    if (out.size() < max_count)
        return out;
    // Then up to a sixth more among the hits some of whose points fall
    // outside, scored over the points inside (at least 70 % of them), when
    // that beats the weakest kept.
    std::vector<std::pair<int, Hit>> border;
    for (const Hit &hit : hits) {
        const double a = grid.angles[size_t(hit.pose) % grid.angles.size()];
        const double s = grid.scales[size_t(hit.pose) / grid.angles.size()];
        int visible = 0;
        for (const orv::ModelPoint &p : model.points) {
            const long x = hit.x + std::lround(s * (std::cos(a) * p.x - std::sin(a) * p.y));
            const long y = hit.y + std::lround(s * (std::sin(a) * p.x + std::cos(a) * p.y));
            visible += x >= 0 && y >= 0 && x < w && y < h;
        }
        if (visible < n)
            border.push_back({std::min(255, int(std::lround(hit.score * n / std::max(double(visible), 0.7 * n)))), hit});
    }
    std::stable_sort(border.begin(), border.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    const float weakest = out.back().score * float(orv::kMaxResponse * n);
    const size_t most = out.size() + std::max<size_t>(1, max_count / 6);
    for (const auto &[score, hit] : border) {
        if (out.size() >= most || float(score) <= weakest)
            break;
        take(hit, score);
    }
    return out;
}

} // namespace

class TstEngineCoarse : public QObject
{
    Q_OBJECT

private slots:
    void row_kernels_give_direct_sums_data();
    void row_kernels_give_direct_sums();
    void scan_gives_direct_candidates_data();
    void scan_gives_direct_candidates();
};

void TstEngineCoarse::row_kernels_give_direct_sums_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("poses");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("floor");
    QTest::newRow("one point, one pose") << 1 << 1 << orv::kScanChunk << 0;
    QTest::newRow("63 points: the largest sums") << 63 << 7 << orv::kScanChunk << 80;
    QTest::newRow("many poses, wide row") << 20 << 60 << 5 * orv::kScanChunk << 20;
    QTest::newRow("floor above most sums") << 40 << 30 << 2 * orv::kScanChunk << 60;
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
    std::mt19937 rng(std::uint32_t(points * 1000 + poses));
    // Offsets into a block of map rows, within a margin on both sides.
    const int margin = 300;
    const std::vector<std::uint8_t> maps = random_responses(size_t(2 * margin + width + orv::kScanChunk), rng);
    std::uniform_int_distribution<int> shift(-margin, margin);
    std::vector<std::int64_t> offsets(size_t(poses) * size_t(points));
    for (std::int64_t &o : offsets)
        o = shift(rng);
    const orv::RowScan scan{maps.data() + margin, offsets.data(), points, poses, width, nullptr, nullptr};

    Row start{std::vector<std::uint8_t>(size_t(width), std::uint8_t(floor)),
              std::vector<std::int32_t>(size_t(width), -1)};
    orv::RowScan direct = scan;
    direct.best = start.best.data();
    direct.best_pose = start.pose.data();
    const Row want = reference_row(direct);
    QVERIFY(floor >= 250 || std::count(want.pose.begin(), want.pose.end(), -1) < width);

    std::vector<orv::RowScanner> builds{orv::scan_row_baseline, orv::row_scanner()};
    if (orv::avx2_row_scanner())
        builds.push_back(orv::avx2_row_scanner());
    for (orv::RowScanner build : builds) {
        const Row got = run_row(build, scan, std::uint8_t(floor));
        QCOMPARE(got.best, want.best);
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
    QTest::newRow("every peak, odd width") << 77 << 41 << 12 << true << 0.3f << 100000;
    QTest::newRow("one column of sixteen and a tail") << 18 << 30 << 9 << true << 0.25f << 100000;
    QTest::newRow("narrower than sixteen") << 13 << 20 << 9 << false << 0.25f << 100000;
    QTest::newRow("three rows") << 150 << 3 << 16 << true << 0.05f << 100000;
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
    grid.angles = orv::angle_grid(-CV_PI, CV_PI, 0.4, true);
    grid.scales = orv::scale_grid(0.9, 1.2, 0.1);
    const int spacing = 3;

    const std::vector<orv::Candidate> want =
        reference_search(m.maps, m.model, grid, min_score, spacing, size_t(max_count));
    const std::vector<orv::Candidate> got = orv::coarse_search(m.maps, m.model, grid, min_score, spacing,
                                                               size_t(max_count));
    QVERIFY(!want.empty());
    QCOMPARE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        QCOMPARE(got[i].pose.x, want[i].pose.x);
        QCOMPARE(got[i].pose.y, want[i].pose.y);
        QCOMPARE(got[i].pose.angle, want[i].pose.angle);
        QCOMPARE(got[i].pose.scale, want[i].pose.scale);
        QCOMPARE(got[i].score, want[i].score);
    }
}

QTEST_APPLESS_MAIN(TstEngineCoarse)

#include "tst_engine_coarse.moc"
