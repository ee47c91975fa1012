/*
 * Measures the matcher on real pictures, where the truth comes from how each scene is made.
 * Patches are cut at seeded random places, and each is searched twice: in the picture turned by a
 * multiple of 90 degrees, then in a copy turned by a random angle and interpolated. Both searches
 * go through one function that times them, judges the first result and adds it to the tally of its
 * kind. The two tallies are printed once all files are done.
 */
#include "photo_bench.h"

#include "bench_util.h"

#include <angles.h>
#include <shape_matcher.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

namespace {

// Equal to the number of turns in run_photos, so each size meets each right-angle turn once per
// picture.
constexpr int kCutsPerSize = 4;
const cv::Size kSizes[] = {{64, 40}, {120, 90}};

// A directory that can't be opened gives an empty list through the error code, which run_photos
// then reports as no picture. The list is sorted because directory order is unspecified and a
// file's place in it seeds its cuts.
std::vector<std::string> picture_files(const char *dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // The cast to unsigned char matters: tolower is undefined for negative values, which a
        // plain char outside ASCII can have.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp"))
            out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Where pixel p of `size` lands when the picture is turned by cv::rotate.
cv::Point2d turned_point(cv::Point2d p, cv::Size size, int turn)
{
    // Pixel centres run from 0 to width - 1, hence the - 1. In a 640 x 480 picture turned
    // clockwise, (10, 20) lands at (480 - 1 - 20, 10) = (459, 10). A turn of -1 matches no case
    // and leaves the point as it is.
    switch (turn) {
    case cv::ROTATE_90_CLOCKWISE: return {size.height - 1 - p.y, p.x};
    case cv::ROTATE_180: return {size.width - 1 - p.x, size.height - 1 - p.y};
    case cv::ROTATE_90_COUNTERCLOCKWISE: return {p.y, size.width - 1 - p.x};
    }
    return p;
}

double turn_degrees(int turn)
{
    // Clockwise counts as positive, the sense the warp in run_photos must follow too.
    switch (turn) {
    case cv::ROTATE_90_CLOCKWISE: return 90;
    case cv::ROTATE_180: return 180;
    case cv::ROTATE_90_COUNTERCLOCKWISE: return -90;
    }
    return 0;
}

// The values index Tally::counts, so a new outcome needs a larger array there and another term in
// print_tally's sum.
enum class Outcome { hit, twin, missed, refused };

struct Tally
{
    // Position and angle errors are gathered from hits only, the time from every search, refused
    // ones included.
    int counts[4] = {0, 0, 0, 0};
    Stats pos, angle, time;
};

// One search for `temp` in `scene`, whose truth is `truth` at `angle`;
// hits within `pos_tol` px and `angle_tol` degrees.
Outcome search_one(orv::ShapeMatcher &matcher, const cv::Mat &temp, const cv::Mat &scene, cv::Point2d truth,
                   double angle, double pos_tol, double angle_tol, Tally &tally, std::string &why)
{
    orv::SearchParams params;
    params.angle_min = -180;
    params.angle_max = 180;
    const auto t0 = Clock::now();
    const orv::SearchResult r = matcher.search(temp, scene, params);
    tally.time.add(ms_since(t0));
    Outcome o = Outcome::missed;
    char text[160];
    // A refusal is tested before the empty list so that it isn't counted as a miss. It leaves
    // `why` as it was, which does no harm as the caller prints `why` only for a miss, and each
    // path to a miss sets it.
    if (r.outcome == orv::SearchOutcome::too_few_edges) {
        o = Outcome::refused;
    } else if (r.matches.empty()) {
        std::snprintf(text, sizeof text, "not found (best score %.3f)", r.best_score);
        why = text;
    } else {
        const orv::MatchResult &m = r.matches.front();
        const double d = std::hypot(m.centre.x - truth.x, m.centre.y - truth.y);
        const double a = std::abs(orv::wrap_degrees(m.angle - angle));
        // Between a hit and a twin lies a band that counts as missed: for an exact copy, an answer
        // 0.3 px off is a miss even at score 1, since it is the right place measured badly and not
        // another patch.
        if (d <= pos_tol && a <= angle_tol) {
            o = Outcome::hit;
            tally.pos.add(d);
            tally.angle.add(a);
        } else if (d > 1 && m.score >= 0.999) {
            // The picture repeats the patch elsewhere (a chessboard, a flat
            // area crossed by one straight edge): that answer is as good.
            o = Outcome::twin;
        }
        std::snprintf(text, sizeof text, "found at %.2f,%.2f %.2f deg: %.3f px %.3f deg off, score %.3f", m.centre.x,
                      m.centre.y, m.angle, d, a, m.score);
        why = text;
    }
    ++tally.counts[int(o)];
    return o;
}

void print_tally(const char *what, const Tally &t)
{
    const int searches = t.counts[0] + t.counts[1] + t.counts[2] + t.counts[3];
    std::printf("  %-15s %d searches: found %d, an identical patch elsewhere %d, missed %d, too few edges %d; "
                "pos rms/max %.3f/%.3f px, angle rms/max %.3f/%.3f deg; median %.1f ms\n",
                what, searches, t.counts[int(Outcome::hit)], t.counts[int(Outcome::twin)],
                t.counts[int(Outcome::missed)], t.counts[int(Outcome::refused)], t.pos.rms(), t.pos.max(),
                t.angle.rms(), t.angle.max(), t.time.quantile(0.5));
}

} // namespace

bool run_photos(const char *dir, bool verbose)
{
    const std::vector<std::string> files = picture_files(dir);
    std::printf("\n== photographs in %s: %zu files, %d cuts of each size, +-180 ==\n", dir, files.size(),
                kCutsPerSize);
    cv::setNumThreads(1);
    // -1 stands for no turn, because cv::ROTATE_90_CLOCKWISE is itself 0; that is why the test
    // below is turn >= 0.
    const int turns[] = {-1, cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    Tally exact, resampled;
    int pictures = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        const cv::Mat picture = cv::imread(files[f], cv::IMREAD_GRAYSCALE);
        // The minimum also keeps the random ranges below from being empty: the largest cut, 120 x
        // 90, still has at least 80 columns and 60 rows to move in. Unreadable files are skipped
        // here too.
        if (picture.empty() || picture.cols < 200 || picture.rows < 150)
            continue;
        ++pictures;
        const std::string name = std::filesystem::path(files[f]).filename().string();
        // Seeded by the place in the sorted list, so adding a file moves the cuts of those that
        // sort after it.
        cv::RNG rng(mix(900000 + f));
        for (const cv::Size size : kSizes) {
            for (int k = 0; k < kCutsPerSize; ++k) {
                const cv::Point at(rng.uniform(0, picture.cols - size.width), rng.uniform(0, picture.rows - size.height));
                // Cloned so that the template shares no memory with the scene, which is the
                // picture itself when there is no turn.
                const cv::Mat temp = picture(cv::Rect(at, size)).clone();
                // The centre in pixel-centre coordinates: a 64 wide cut at x = 10 covers 10 to 73,
                // centre 41.5.
                const cv::Point2d centre(at.x + (size.width - 1) * 0.5, at.y + (size.height - 1) * 0.5);
                // New for each cut, so the exact search always meets an unknown template, while
                // the resampled one comes second on the same matcher.
                orv::ShapeMatcher matcher;
                std::string why;

                // The exact copy: the picture itself, turned by a right angle.
                const int turn = turns[k % 4];
                cv::Mat scene;
                if (turn >= 0)
                    cv::rotate(picture, scene, turn);
                else
                    scene = picture;
                // The search must stand before `verbose` in the condition; the other way round, a
                // quiet run would skip it.
                if (search_one(matcher, temp, scene, turned_point(centre, picture.size(), turn), turn_degrees(turn),
                               0.01, 0.01, exact, why) == Outcome::missed && verbose)
                    std::printf("    %s %dx%d at %d,%d, exact copy turned %.0f: %s\n", name.c_str(), size.width,
                                size.height, at.x, at.y, turn_degrees(turn), why.c_str());

                // The picture turned about the patch's centre, resampled; grey
                // beyond its edge (a mirrored border would hold turned copies).
                const double angle = rng.uniform(-180.0, 180.0);
                cv::Mat turned;
                // OpenCV turns counter-clockwise for positive angles, so the sign is flipped to
                // match turn_degrees. The patch's centre is the fixed point and stays the truth,
                // but its corners may leave the picture: a 120 x 90 cut at the top edge has 44.5
                // px above its centre and needs about 60 after a quarter turn.
                cv::warpAffine(picture, turned, cv::getRotationMatrix2D(cv::Point2f(centre), -angle, 1.0),
                               picture.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(128));
                if (search_one(matcher, temp, turned, centre, angle, 1.0, 0.5, resampled, why) == Outcome::missed
                    && verbose)
                    std::printf("    %s %dx%d at %d,%d, turned %.1f: %s\n", name.c_str(), size.width, size.height,
                                at.x, at.y, angle, why.c_str());
            }
        }
    }
    if (pictures == 0) {
        std::printf("  no picture of at least 200 x 150 pixels\n");
        return false;
    }
    std::printf("  %d pictures; exact copies found to 0.01 px and 0.01 deg, turned copies to 1 px and 0.5 deg\n",
                pictures);
    print_tally("exact copies", exact);
    print_tally("turned copies", resampled);
    std::fflush(stdout);
    return true;
}

} // namespace bench
