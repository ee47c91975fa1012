/*
 * Turns a template's straight edges into a small model of one feature, and turns that model's edge
 * lines back into a point. learn_feature() hands the detected edges to one search per kind; each
 * search keeps the candidate with the greatest summed edge length and records it as corners, that
 * is, two groups of edge indices whose mean lines cross. The chosen edges are then copied and
 * renumbered, so a corner's indices address both model.edges and any list of lines built in that
 * order. On a picture, keep_corner_angles() must run on the refitted lines before feature_point()
 * intersects them.
 */
#include "measure/feature_model.h"

#include "measure/straight_edges.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr double kMinCornerSine = 0.7071;   // 45..135 degrees
constexpr double kMinCrossingSine = 0.5;    // 30..150 degrees
constexpr double kMaxParallelSine = 0.05;   // about 3 degrees
// Also the least gap h_point() accepts between the inner sides of its two bars.
constexpr double kMinWidth = 1.5;           // of a bar, pixels

// For unit directions this is the sine of the angle from a to b. Its sign depends on which way
// each line happens to run, so the angle tests here take the magnitude.
double cross(const cv::Point2d &a, const cv::Point2d &b)
{
    return a.x * b.y - a.y * b.x;
}

// Lines running in opposite directions count as parallel too. The relation does not chain: two
// edges each within 3 degrees of a third can be nearly 6 degrees apart, which is why bar_pair()
// tests its own two edges again.
bool parallel(const EdgeLine &a, const EdgeLine &b)
{
    return std::abs(cross(a.line.dir, b.line.dir)) <= kMaxParallelSine;
}

// Where an edge's stretch begins and ends, measured along `axis`.
std::pair<double, double> extent_on(const StraightLine &axis, const EdgeLine &e)
{
    // An edge directed against the axis has its ends swapped by the projection, hence the min and
    // max. Gaps between its runs are ignored: only the outer ends count.
    const double a = axis.along(e.line.at(e.from())), b = axis.along(e.line.at(e.to()));
    return {std::min(a, b), std::max(a, b)};
}

// The span covering all members, holes between them included. `members` must not be empty, or the
// inverted start values come back.
std::pair<double, double> extent_on(const StraightLine &axis, const std::vector<EdgeLine> &edges,
                                    const std::vector<size_t> &members)
{
    std::pair<double, double> span(1e300, -1e300);
    for (size_t i : members) {
        const std::pair<double, double> s = extent_on(axis, edges[i]);
        span.first = std::min(span.first, s.first);
        span.second = std::max(span.second, s.second);
    }
    return span;
}

// The polarity of `e` seen along `n`.
int polarity_along(const EdgeLine &e, const cv::Point2d &n)
{
    // An edge's polarity refers to its own normal. Two edges can be compared only after both are
    // expressed along one common normal, since parallel edges may have opposite ones.
    return e.line.normal().dot(n) >= 0 ? e.polarity : -e.polarity;
}

// Position across the axis, on the scale h_point() sorts by and crossbar() receives its gap in.
double offset_along(const EdgeLine &e, const StraightLine &axis)
{
    return axis.distance(e.line.point);
}

// Two parallel edges of opposite polarity whose stretches run side by
// side: the two sides of one bar. `width` receives their distance.
bool bar_pair(const EdgeLine &a, const EdgeLine &b, double &width)
{
    if (!parallel(a, b) || a.polarity == 0 || b.polarity == 0)
        return false;
    // Edges with polarity 0 were refused above, since 0 equals its own negative and would pass as
    // opposite.
    const cv::Point2d n = a.line.normal();
    if (polarity_along(a, n) != -polarity_along(b, n))
        return false;
    width = std::abs(a.line.distance(b.line.point));
    const std::pair<double, double> sa = extent_on(a.line, a), sb = extent_on(a.line, b);
    const double overlap = std::min(sa.second, sb.second) - std::max(sa.first, sb.first);
    // The overlap must reach half of the shorter stretch. Stretches 0..40 and 25..60 share 15, but
    // the shorter is 35 and needs 17.5, so they make no bar. `width` may have been written even
    // when the answer is false.
    return width >= kMinWidth && overlap >= 0.5 * std::min(sa.second - sa.first, sb.second - sb.first);
}

// Sums the runs alone, so a broken edge scores less than an unbroken one of the same extent.
double length_of(const std::vector<EdgeLine> &edges, const std::vector<size_t> &members)
{
    double sum = 0;
    for (size_t i : members)
        sum += edges[i].length();
    return sum;
}

// A candidate L corner. `a` and `b` index the full list of detected edges, before learn_feature()
// renumbers them.
struct Vertex
{
    size_t a, b;
    cv::Point2d at;
    double score;
};

bool ends_near(const EdgeLine &e, const cv::Point2d &v)
{
    const double t = e.line.along(v);
    // Rounded or slightly clipped corners leave the edges short of their intersection, more so for
    // long ones: an edge of 100 pixels may end up to 8 pixels from it. An intersection in the
    // middle of an edge is refused, as that is a crossing and not a corner.
    const double tolerance = 3 + 0.05 * e.length();
    return std::min(std::abs(t - e.from()), std::abs(t - e.to())) <= tolerance;
}

std::vector<Vertex> vertices(const std::vector<EdgeLine> &edges)
{
    std::vector<Vertex> out;
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j) {
            cv::Point2d v;
            if (std::abs(cross(edges[i].line.dir, edges[j].line.dir)) < kMinCornerSine
                || !intersect(edges[i].line, edges[j].line, v) || !ends_near(edges[i], v) || !ends_near(edges[j], v))
                continue;
            out.push_back({i, j, v, edges[i].length() + edges[j].length()});
        }
    return out;
}

// With equal scores the first vertex found stays, so the result depends on the order of the edges.
bool single_l(const std::vector<EdgeLine> &edges, FeatureModel &out)
{
    double best = 0;
    for (const Vertex &v : vertices(edges))
        if (v.score > best) {
            best = v.score;
            out.corners = {{{v.a}, {v.b}}};
        }
    return best > 0;
}

bool double_l(const std::vector<EdgeLine> &edges, double min_apart, FeatureModel &out)
{
    const std::vector<Vertex> vs = vertices(edges);
    double best = 0;
    for (size_t i = 0; i < vs.size(); ++i)
        for (size_t j = i + 1; j < vs.size(); ++j) {
            const Vertex &p = vs[i], &q = vs[j];
            // The two corners must use four different edges. Besides giving two distinct corners,
            // this lets keep_corner_angles() turn one pair without disturbing the other.
            if (p.a == q.a || p.a == q.b || p.b == q.a || p.b == q.b || cv::norm(p.at - q.at) < min_apart)
                continue;
            if (p.score + q.score > best) {
                best = p.score + q.score;
                out.corners = {{{p.a}, {p.b}}, {{q.a}, {q.b}}};
            }
        }
    return best > 0;
}

// A crossbar between the two bars ending at offsets `inner_from` and
// `inner_to` along `axis`'s normal: two parallel edges of opposite
// polarity across the axis whose stretches span that gap, lying where the
// bars run side by side (`along_from`..`along_to` along the axis).
bool crossbar(const std::vector<EdgeLine> &edges, const std::vector<size_t> &used, const StraightLine &axis,
              double inner_from, double inner_to, double along_from, double along_to, std::vector<size_t> &pair,
              double &score)
{
    // Runs along the axis's normal from the same point, so positions along it share their zero
    // with offset_along() and can be compared with `inner_from` and `inner_to`.
    const StraightLine across{axis.point, axis.normal()};
    score = 0;
    for (size_t e = 0; e < edges.size(); ++e)
        for (size_t f = e + 1; f < edges.size(); ++f) {
            if (std::count(used.begin(), used.end(), e) || std::count(used.begin(), used.end(), f))
                continue;
            double width = 0;
            if (std::abs(cross(edges[e].line.dir, axis.dir)) < kMinCornerSine || !bar_pair(edges[e], edges[f], width))
                continue;
            bool spans = true;
            for (size_t k : {e, f}) {
                const std::pair<double, double> s = extent_on(across, edges[k]);
                // The edge's own reference point stands for its place along the bars.
                const double at = axis.along(edges[k].line.point);
                // With a gap of 20..60, a stretch 18..45 passes: it stays within the 3 pixels of
                // slack and covers 27 of the 20 needed. A stretch 10..60 fails, because it starts
                // before 17 and so runs into the bar.
                spans = spans && s.first >= inner_from - 3 && s.second <= inner_to + 3
                        && s.second - s.first >= 0.5 * (inner_to - inner_from) && at > along_from && at < along_to;
            }
            const double len = edges[e].length() + edges[f].length();
            if (spans && len > score) {
                score = len;
                pair = {e, f};
            }
        }
    return score > 0;
}

// Looks for two like bars side by side, joined by a crossbar. The corner's first group holds the
// four bar edges and its second the crossbar's two, so their mean lines meet in the middle of the
// H.
bool h_point(const std::vector<EdgeLine> &edges, FeatureModel &out)
{
    double best = 0;
    for (size_t r = 0; r < edges.size(); ++r) {
        // The edges parallel to r, ordered across it; r first of them.
        std::vector<size_t> set;
        for (size_t i = 0; i < edges.size(); ++i)
            if (parallel(edges[r], edges[i]) && edges[i].polarity != 0)
                set.push_back(i);
        // Indices were added in rising order, so this lets a group be searched from its lowest
        // edge instead of once per member. It also drops an r of polarity 0, which is missing from
        // its own set.
        if (set.size() < 4 || set.front() != r)
            continue;
        const StraightLine &axis = edges[r].line;
        std::sort(set.begin(), set.end(),
                  [&](size_t a, size_t b) { return offset_along(edges[a], axis) < offset_along(edges[b], axis); });
        const size_t n = set.size();
        for (size_t a = 0; a < n; ++a)
            for (size_t b = a + 1; b < n; ++b)
                for (size_t c = b + 1; c < n; ++c)
                    for (size_t d = c + 1; d < n; ++d) {
                        // Sorted across the axis, the first two are the sides of one bar and the
                        // last two those of the other; the gap lies between the second and third.
                        const std::vector<size_t> bars{set[a], set[b], set[c], set[d]};
                        double w1 = 0, w2 = 0;
                        // Both bars must differ from their surroundings in the same sense:
                        // polarities +1, -1, +1, -1 pass, while +1, -1, -1, +1 would pair a light
                        // bar with a dark one.
                        if (!bar_pair(edges[bars[0]], edges[bars[1]], w1) || !bar_pair(edges[bars[2]], edges[bars[3]], w2)
                            || polarity_along(edges[bars[0]], axis.normal())
                                   != polarity_along(edges[bars[2]], axis.normal()))
                            continue;
                        const double inner_from = offset_along(edges[bars[1]], axis);
                        const double inner_to = offset_along(edges[bars[2]], axis);
                        const std::pair<double, double> s1 = extent_on(axis, edges, {bars[0], bars[1]});
                        const std::pair<double, double> s2 = extent_on(axis, edges, {bars[2], bars[3]});
                        // The stretch both bars share; the crossbar has to lie within it.
                        const double from = std::max(s1.first, s2.first), to = std::min(s1.second, s2.second);
                        if (inner_to - inner_from < kMinWidth
                            || to - from < 0.5 * std::min(s1.second - s1.first, s2.second - s2.first))
                            continue;
                        std::vector<size_t> cross_pair;
                        double cross_score = 0;
                        if (!crossbar(edges, bars, axis, inner_from, inner_to, from, to, cross_pair, cross_score))
                            continue;
                        const double score = length_of(edges, bars) + cross_score;
                        if (score > best) {
                            best = score;
                            out.corners = {{bars, cross_pair}};
                        }
                    }
    }
    return best > 0;
}

// One candidate arm of a crossing. A width of 0 marks a single edge.
struct LineObject
{
    std::vector<size_t> members; // one edge, or a bar's two
    double width = 0;
};

bool crossing(const std::vector<EdgeLine> &edges, double max_width, FeatureModel &out)
{
    std::vector<LineObject> objects;
    for (size_t i = 0; i < edges.size(); ++i) {
        // Each edge stays a candidate by itself even when it also forms a bar; the bar usually
        // wins through its greater summed length.
        objects.push_back({{i}, 0});
        for (size_t j = i + 1; j < edges.size(); ++j) {
            double width = 0;
            if (bar_pair(edges[i], edges[j], width) && width <= max_width)
                objects.push_back({{i, j}, width});
        }
    }
    auto centre_line = [&](const LineObject &o) {
        std::vector<StraightLine> lines;
        for (size_t i : o.members)
            lines.push_back(edges[i].line);
        return mean_line(lines);
    };
    // The crossing lies inside the object's length, clear of the other's
    // width; a single edge shows on both sides of it.
    auto inside = [&](const LineObject &o, const StraightLine &centre, const cv::Point2d &x, double other_width) {
        const std::pair<double, double> s = extent_on(centre, edges, o.members);
        // Crossing a bar 10 pixels wide asks for 7.5 pixels of length beyond the point at each
        // end; crossing a single edge asks for 3. This keeps out T and L junctions.
        const double t = centre.along(x), margin = std::max(3.0, 0.75 * other_width);
        if (t < s.first + margin || t > s.second - margin)
            return false;
        return o.members.size() == 2 || edges[o.members[0]].shows_around(edges[o.members[0]].line.along(x), 5.0);
    };
    double best = 0;
    for (size_t i = 0; i < objects.size(); ++i)
        for (size_t j = i + 1; j < objects.size(); ++j) {
            const LineObject &p = objects[i], &q = objects[j];
            bool shared = false;
            for (size_t m : p.members)
                shared = shared || std::count(q.members.begin(), q.members.end(), m);
            // Bars are intersected by their centre lines, so the point does not favour either
            // side.
            const StraightLine cp = centre_line(p), cq = centre_line(q);
            cv::Point2d x;
            if (shared || std::abs(cross(cp.dir, cq.dir)) < kMinCrossingSine || !intersect(cp, cq, x)
                || !inside(p, cp, x, q.width) || !inside(q, cq, x, p.width))
                continue;
            const double score = length_of(edges, p.members) + length_of(edges, q.members);
            if (score > best) {
                best = score;
                out.corners = {{p.members, q.members}};
            }
        }
    return best > 0;
}

} // namespace

// `out` is written only on success. The search sees all edges, while the model keeps just those
// its corners name.
bool learn_feature(const cv::Mat &temp, int grad_threshold, FeatureKind kind, FeatureModel &out)
{
    // Lengths scale with the shorter side; the share of 0.12 overtakes the floor of 8 from 67
    // pixels on.
    const double side = std::min(temp.cols, temp.rows);
    std::vector<EdgeLine> edges = straight_edges(temp, grad_threshold, std::max(8.0, 0.12 * side));
    FeatureModel model;
    model.kind = kind;
    bool found = false;
    switch (kind) {
    case FeatureKind::single_l: found = single_l(edges, model); break;
    case FeatureKind::double_l: found = double_l(edges, 4.0, model); break;
    case FeatureKind::h_point: found = h_point(edges, model); break;
    case FeatureKind::crossing: found = crossing(edges, 0.4 * side, model); break;
    }
    if (!found)
        return false;
    // Only the edges the point needs are kept, renumbered, relative to the
    // template's centre.
    const cv::Point2d centre((temp.cols - 1) * 0.5, (temp.rows - 1) * 0.5);
    // edges.size() is no valid index and marks an edge not yet copied, so one named twice would
    // still be stored once.
    std::vector<size_t> renumber(edges.size(), edges.size());
    for (FeatureModel::Corner &c : model.corners)
        for (std::vector<size_t> *group : {&c.first, &c.second})
            for (size_t &i : *group) {
                if (renumber[i] == edges.size()) {
                    renumber[i] = model.edges.size();
                    EdgeLine e = edges[i];
                    // Only the point moves. The runs stay valid because they are counted from it,
                    // which placed() relies on when it scales and shifts the edge.
                    e.line.point -= centre;
                    model.edges.push_back(e);
                }
                i = renumber[i];
            }
    out = std::move(model);
    return true;
}

// Fits one common turn to both lines of a corner and restores the template's angle between them.
// The lines must be directed like the model's edges, as measure_line() leaves them; a reversed one
// would be off by half a turn. Only directions change, so each line pivots about its own point.
void keep_corner_angles(const FeatureModel &model, std::vector<StraightLine> &lines, const std::vector<double> &weights)
{
    if (model.kind != FeatureKind::single_l && model.kind != FeatureKind::double_l)
        return;
    auto angle_of = [](const cv::Point2d &d) { return std::atan2(d.y, d.x); };
    for (const FeatureModel::Corner &c : model.corners) {
        const size_t a = c.first.front(), b = c.second.front();
        const double between = angle_of(model.edges[b].line.dir) - angle_of(model.edges[a].line.dir);
        // b's turn as a's, wrapped next to a's.
        const double ta = angle_of(lines[a].dir);
        // Without the wrap, angles either side of 180 degrees would average to nonsense. With
        // `between` 90, a at 179 and b at -90 degrees, the difference of -359 becomes 1, giving tb
        // = 180 next to ta = 179.
        const double tb = std::remainder(angle_of(lines[b].dir) - between - ta, 2 * CV_PI) + ta;
        const double wa = weights[a], wb = weights[b];
        if (wa + wb <= 0)
            continue;
        // The longer edge dominates, as the weights are cubed lengths: with 20 and 10 pixels they
        // stand 8 to 1, so turns of 10 and 11 degrees give about 10.1.
        const double t = (wa * ta + wb * tb) / (wa + wb);
        lines[a].dir = cv::Point2d(std::cos(t), std::sin(t));
        lines[b].dir = cv::Point2d(std::cos(t + between), std::sin(t + between));
    }
}

// `lines` must follow the order of model.edges. measure_feature() calls this for the posed and the
// refitted lines alike, so the two points differ only by what the refit changed.
bool feature_point(const FeatureModel &model, const std::vector<StraightLine> &lines, cv::Point2d &point)
{
    if (model.corners.empty() || lines.size() != model.edges.size())
        return false;
    cv::Point2d sum(0, 0);
    for (const FeatureModel::Corner &c : model.corners) {
        std::vector<StraightLine> first, second;
        for (size_t i : c.first)
            first.push_back(lines[i]);
        for (size_t i : c.second)
            second.push_back(lines[i]);
        cv::Point2d at;
        // One corner without an intersection fails the whole point; averaging the rest would shift
        // it.
        if (!intersect(mean_line(first), mean_line(second), at))
            return false;
        sum += at;
    }
    // Two corners give their midpoint: (10, 10) and (50, 30) yield (30, 20). The check for empty
    // corners above keeps the divisor from being zero.
    point = sum * (1.0 / double(model.corners.size()));
    return true;
}

} // namespace orv
