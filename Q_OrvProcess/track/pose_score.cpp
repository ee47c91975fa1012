#include "track/pose_score.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// How much of the remaining points' possible agreement the greedy stop
// counts on: 1 would be the safe bound, 0 stops as soon as the running mean
// dips below the floor.
constexpr float kGreedySlack = 0.5f;

} // namespace

void place_points(const std::vector<ModelPoint> &points, double angle, double scale, PlacedPoints &out)
{
    const size_t n = points.size();
    out.ox.resize(n);
    out.oy.resize(n);
    out.dx.resize(n);
    out.dy.resize(n);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    int minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (size_t i = 0; i < n; ++i) {
        const ModelPoint &p = points[i];
        const int ox = cvRound(scale * (c * p.x - s * p.y));
        const int oy = cvRound(scale * (s * p.x + c * p.y));
        out.ox[i] = ox;
        out.oy[i] = oy;
        out.dx[i] = float(c * p.dx - s * p.dy);
        out.dy[i] = float(s * p.dx + c * p.dy);
        if (i == 0 || ox < minx) minx = ox;
        if (i == 0 || ox > maxx) maxx = ox;
        if (i == 0 || oy < miny) miny = oy;
        if (i == 0 || oy > maxy) maxy = oy;
    }
    out.bounds = cv::Rect(minx, miny, maxx - minx + 1, maxy - miny + 1);
}

float score_at(const cv::Mat &field, const PlacedPoints &placed, int x, int y, bool polarity, float floor)
{
    const int n = int(placed.ox.size());
    if (n == 0)
        return 0;
    const float need = floor * float(n);
    const bool inside = x + placed.bounds.x >= 0 && y + placed.bounds.y >= 0
                        && x + placed.bounds.br().x <= field.cols && y + placed.bounds.br().y <= field.rows;
    const size_t step = field.step1(); // floats per row
    const float *base = field.ptr<float>();
    float sum = 0;
    if (!inside) {
        // Over the border the mean is taken over fewer points, and the
        // bounds below, made for all of them, do not hold.
        int visible = 0;
        for (int i = 0; i < n; ++i) {
            const int px = x + placed.ox[size_t(i)];
            const int py = y + placed.oy[size_t(i)];
            if (px >= 0 && py >= 0 && px < field.cols && py < field.rows) {
                const float *g = base + size_t(py) * step + 2 * size_t(px);
                sum += placed.dx[size_t(i)] * g[0] + placed.dy[size_t(i)] * g[1];
                ++visible;
            }
        }
        return sum / std::max(float(visible), kMinVisible * float(n));
    }
    for (int i = 0; i < n; ++i) {
        const float *g = base + size_t(y + placed.oy[size_t(i)]) * step + 2 * size_t(x + placed.ox[size_t(i)]);
        sum += placed.dx[size_t(i)] * g[0] + placed.dy[size_t(i)] * g[1];
        if ((i & 7) == 7) {
            // Safe bound: even perfect agreement of the remaining points
            // would not reach `floor`; greedy bound: the points so far lag
            // so far behind that the rest would have to agree almost fully.
            const float done = float(i + 1);
            const float rest = float(n) - done;
            const float got = polarity ? sum : std::abs(sum);
            if (got + rest < need || got < floor * done - kGreedySlack * rest)
                return sum / float(n); // below `floor`
        }
    }
    return sum / float(n);
}

} // namespace orv
