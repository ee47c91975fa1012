// A wider range keeps what a narrower one finds: a scene found with a range
// of angles and scales is found, at the same pose, by every range that
// contains it. Shown on small, faint templates cut from a picture and
// searched in that picture turned and scaled a little and resampled, where
// the pose is least certain and a different start used to end elsewhere.

#include "engine_checks.h"
#include "engine_fixture.h"

#include <shape_matcher.h>

#include <opencv2/imgproc.hpp>

#include <QtTest>

namespace {

struct Range
{
    const char *name;
    double deviation; // degrees either side
    double lo, hi;    // scale factors
};

const Range kNarrow{"+-5 deg, 95-105 %", 5, 0.95, 1.05};
const Range kWider[] = {{"+-10 deg, 95-110 %", 10, 0.95, 1.10},
                        {"+-10 deg, 90-110 %", 10, 0.90, 1.10},
                        {"+-30 deg, 80-120 %", 30, 0.80, 1.20},
                        {"+-180 deg, 90-110 %", 180, 0.90, 1.10}};

// A 48 x 45 patch of a picture whose grey levels span 40, and the picture
// turned about the patch and scaled by a few per cent.
struct FaintScene
{
    cv::Mat temp, image;
    cv::Point2d centre;
    double angle, scale;
};

FaintScene faint_scene(int seed)
{
    cv::Mat picture = orv_test::make_background(cv::Size(480, 360), std::uint64_t(seed));
    picture.convertTo(picture, CV_8U, 40.0 / 255.0, 100);
    cv::RNG rng(std::uint64_t(seed) * 7);
    const cv::Size size(48, 45);
    const cv::Point at(rng.uniform(60, picture.cols - 110), rng.uniform(60, picture.rows - 110));
    FaintScene s;
    s.temp = picture(cv::Rect(at, size)).clone();
    s.angle = rng.uniform(-4.0, 4.0);
    s.scale = rng.uniform(0.97, 1.04);
    s.centre = cv::Point2d(at.x + (size.width - 1) * 0.5, at.y + (size.height - 1) * 0.5);
    cv::warpAffine(picture, s.image, cv::getRotationMatrix2D(cv::Point2f(s.centre), -s.angle, s.scale),
                   picture.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return s;
}

} // namespace

class TstEngineRanges : public QObject
{
    Q_OBJECT

private slots:
    void wider_range_finds_the_same_pose_data();
    void wider_range_finds_the_same_pose();
};

void TstEngineRanges::wider_range_finds_the_same_pose_data()
{
    QTest::addColumn<int>("seed");
    // Scenes the narrow range finds: within a quarter pixel and half a
    // degree of the truth (seed 8's faint patch leaves its pose uncertain by
    // more, whatever the range).
    for (int seed : {1, 2, 3, 5, 13, 26, 29, 36, 37, 38, 45, 47, 48, 49, 54})
        QTest::newRow(qPrintable(QStringLiteral("scene %1").arg(seed))) << seed;
}

void TstEngineRanges::wider_range_finds_the_same_pose()
{
    QFETCH(int, seed);
    const FaintScene s = faint_scene(seed);

    orv::ShapeMatcher matcher;
    orv::MatchResult narrow;
    QVERIFY(matcher.find(s.temp, s.image, engine_params(kNarrow.deviation, kNarrow.lo, kNarrow.hi), narrow));
    QVERIFY2(std::hypot(narrow.centre.x - s.centre.x, narrow.centre.y - s.centre.y) <= 0.25
                 && angle_error(narrow.angle, s.angle) <= 0.5,
             qPrintable(pose_text(narrow)));

    for (const Range &range : kWider) {
        orv::MatchResult wide;
        const QString where = QStringLiteral("%1: narrow %2").arg(QLatin1String(range.name), pose_text(narrow));
        QVERIFY2(matcher.find(s.temp, s.image, engine_params(range.deviation, range.lo, range.hi), wide),
                 qPrintable(where));
        const QString both = where + QStringLiteral(", wide ") + pose_text(wide);
        QVERIFY2(std::hypot(wide.centre.x - narrow.centre.x, wide.centre.y - narrow.centre.y) <= 0.05, qPrintable(both));
        QVERIFY2(angle_error(wide.angle, narrow.angle) <= 0.05, qPrintable(both));
        QVERIFY2(std::abs(wide.scale - narrow.scale) <= 0.001, qPrintable(both));
    }
}

QTEST_APPLESS_MAIN(TstEngineRanges)
#include "tst_engine_ranges.moc"
