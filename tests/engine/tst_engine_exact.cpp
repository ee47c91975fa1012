// Exactness where nothing is resampled: a template pasted back unchanged,
// or turned by a right angle without resampling, is found at its true pose,
// in a dim picture too, and so is a template cut with a wide frame of plain,
// noisy background from the picture searched, or the whole picture less a
// thin border, over a range of angles and scales; a mirror-symmetric
// template is found at its true centre.

#include "drawn_objects.h"
#include "engine_fixture.h"

#include <shape_matcher.h>

#include <opencv2/imgproc.hpp>

#include <QtTest>

namespace {

// The two part kinds differ only in shading, the textured one comes from its own generator, and
// the faint one is cut from a dimmed background.
enum class Kind { textured, flat_part, binary_part, faint };

// The picture an underexposed camera gives: a tenth of the contrast, whose
// fine edges fade below any fixed threshold up the pyramid.
cv::Mat dimmed(const cv::Mat &img)
{
    cv::Mat out;
    // Maps v to 0.1 v + 115.2, so mid-grey 128 stays 128 while 0 becomes 115 and 255 becomes 141.
    // Rounding to whole grey levels also merges neighbouring shades.
    img.convertTo(out, CV_8U, 0.1, 128 * 0.9);
    return out;
}

// The sources use seed 4 and the faint patch seed 21, while the scene's background is made with
// seed 9, so the template is not simply cut from the picture it is pasted into.
cv::Mat template_of(Kind kind, cv::Size size)
{
    switch (kind) {
    case Kind::flat_part:
        return orv_test::template_from_source(orv_test::make_part_source(size, orv_test::PartShade::flat, 4));
    case Kind::binary_part:
        return orv_test::template_from_source(orv_test::make_part_source(size, orv_test::PartShade::binary, 4));
    case Kind::faint:
        // A patch of another dim picture.
        return dimmed(orv_test::make_background(cv::Size(320, 240), 21))(cv::Rect(cv::Point(30, 40), size)).clone();
    case Kind::textured:
        break;
    }
    // Textured is handled after the switch, so every path returns a picture and the compiler can
    // still warn of an enumerator without a case.
    return orv_test::template_from_source(orv_test::make_object_source(size, 4));
}

// Camera noise of `sigma` grey levels over the whole picture.
void add_noise(cv::Mat &img, double sigma, std::uint64_t seed)
{
    if (sigma <= 0)
        return;
    cv::Mat grain(img.size(), CV_32F), level;
    cv::RNG rng(seed);
    rng.fill(grain, cv::RNG::NORMAL, 0, sigma);
    img.convertTo(level, CV_32F);
    cv::Mat(level + grain).convertTo(img, CV_8U);
}

QString pose_text(const orv::MatchResult &r)
{
    return QStringLiteral("found (%1, %2) %3 deg score %4")
        .arg(r.centre.x, 0, 'f', 4)
        .arg(r.centre.y, 0, 'f', 4)
        .arg(r.angle, 0, 'f', 4)
        .arg(r.score, 0, 'f', 3);
}

// Tight limits that suit these scenes: a pasted copy has exactly the template's pixels, and a
// symmetric mark has a centre known from the drawing.
constexpr double kPositionTolerance = 0.01; // pixels
constexpr double kAngleTolerance = 0.01;    // degrees

} // namespace

// These let the test table carry the enum types in its columns; like the slots that use them, they
// need the complete types.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(orv_test::Fiducial)
Q_DECLARE_METATYPE(orv_test::PartShade)

class TstEngineExact : public QObject
{
    Q_OBJECT

private slots:
    void exact_copy_at_whole_pixels_data();
    void exact_copy_at_whole_pixels();
    void exact_copy_with_plain_frame_data();
    void exact_copy_with_plain_frame();
    void picture_less_its_border_data();
    void picture_less_its_border();
    void symmetric_template_at_true_centre_data();
    void symmetric_template_at_true_centre();
};

void TstEngineExact::exact_copy_at_whole_pixels_data()
{
    QTest::addColumn<Kind>("kind");
    // The marker for no turn has to be negative, because cv::ROTATE_90_CLOCKWISE is itself 0.
    QTest::addColumn<int>("turn"); // a cv::RotateFlags value, -1 for none
    QTest::addColumn<double>("angle");

    const std::pair<const char *, Kind> kinds[] = {
        {"textured", Kind::textured}, {"flat part", Kind::flat_part}, {"binary part", Kind::binary_part},
        {"faint textured", Kind::faint}};
    // Clockwise turns count as positive, so the anticlockwise quarter turn is expected as -90.
    const std::tuple<const char *, int, double> turns[] = {{"upright", -1, 0.0},
                                                           {"90 clockwise", cv::ROTATE_90_CLOCKWISE, 90.0},
                                                           {"180", cv::ROTATE_180, 180.0},
                                                           {"90 anticlockwise", cv::ROTATE_90_COUNTERCLOCKWISE, -90.0}};
    // Crosses four kinds with four turns, giving 16 rows, each named after its pair.
    for (const auto &[kname, kind] : kinds)
        for (const auto &[tname, turn, angle] : turns)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kname), QLatin1String(tname))))
                << kind << turn << angle;
}

void TstEngineExact::exact_copy_at_whole_pixels()
{
    QFETCH(Kind, kind);
    QFETCH(int, turn);
    QFETCH(double, angle);

    const cv::Mat temp = template_of(kind, cv::Size(64, 40));
    cv::Mat turned;
    if (turn < 0)
        turned = temp;
    else
        cv::rotate(temp, turned, turn);
    cv::Mat image = orv_test::make_background(cv::Size(320, 240), 9);
    // The faint template is dim already. Only the background is dimmed here, before the paste;
    // dimming afterwards would reduce the object's contrast twice.
    if (kind == Kind::faint)
        image = dimmed(image);
    const cv::Point at(117, 83);
    // The region is a view into the image, so copyTo writes straight into the scene. Its size is
    // that of the turned picture, 40 by 64 after a quarter turn.
    turned.copyTo(image(cv::Rect(at, turned.size())));
    // Pixel centres lie at whole coordinates, hence the minus 1. Upright, 64 by 40 at (117, 83)
    // gives (148.5, 102.5); after a quarter turn, 40 by 64 gives (136.5, 114.5).
    const cv::Point2d truth(at.x + (turned.cols - 1) * 0.5, at.y + (turned.rows - 1) * 0.5);

    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(temp, image, engine_params(180), r));
    QVERIFY2(std::hypot(r.centre.x - truth.x, r.centre.y - truth.y) <= kPositionTolerance, qPrintable(pose_text(r)));
    QVERIFY2(angle_error(r.angle, angle) <= kAngleTolerance, qPrintable(pose_text(r)));
    // An unchanged copy should agree almost completely, so a mediocre score at the right pose
    // fails as well.
    QVERIFY2(r.score > 0.99, qPrintable(pose_text(r)));
}

void TstEngineExact::exact_copy_with_plain_frame_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("noise"); // grey levels, sigma
    QTest::addColumn<int>("frame");    // plain pixels around the object, in the template

    const std::pair<const char *, Kind> kinds[] = {
        {"flat part", Kind::flat_part}, {"binary part", Kind::binary_part}, {"textured", Kind::textured}};
    for (const auto &[kname, kind] : kinds)
        for (double noise : {0.0, 1.0, 2.0, 3.0})
            for (int frame : {150, 200})
                QTest::newRow(qPrintable(QStringLiteral("%1, noise %2, frame %3").arg(QLatin1String(kname)).arg(noise).arg(frame)))
                    << kind << noise << frame;
}

void TstEngineExact::exact_copy_with_plain_frame()
{
    QFETCH(Kind, kind);
    QFETCH(double, noise);
    QFETCH(int, frame);

    // The object on plain grey with camera noise, and the template cut from
    // that very picture with a wide frame of the background: the noise of the
    // frame is no edge, and the object alone sets how deep the scan goes.
    const cv::Mat object = template_of(kind, cv::Size(64, 40));
    const int around = frame + 50;
    cv::Mat image(object.rows + 2 * around, object.cols + 2 * around, CV_8UC1, cv::Scalar(128));
    object.copyTo(image(cv::Rect(around, around, object.cols, object.rows)));
    add_noise(image, noise, std::uint64_t(1000 * noise) + std::uint64_t(frame));
    const cv::Rect cut(around - frame, around - frame, object.cols + 2 * frame, object.rows + 2 * frame);
    const cv::Mat temp = image(cut).clone();
    const cv::Point2d truth(cut.x + (cut.width - 1) * 0.5, cut.y + (cut.height - 1) * 0.5);

    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(temp, image, engine_params(180), r));
    QVERIFY2(std::hypot(r.centre.x - truth.x, r.centre.y - truth.y) <= kPositionTolerance, qPrintable(pose_text(r)));
    QVERIFY2(angle_error(r.angle, 0) <= kAngleTolerance, qPrintable(pose_text(r)));
    QVERIFY2(r.score > 0.99, qPrintable(pose_text(r)));
}

void TstEngineExact::picture_less_its_border_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("noise");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("deviation"); // degrees either side
    QTest::addColumn<double>("scale_lo");
    QTest::addColumn<double>("scale_hi");

    const std::pair<const char *, Kind> kinds[] = {{"flat part", Kind::flat_part}, {"textured", Kind::textured}};
    const std::tuple<const char *, double, double, double> ranges[] = {
        {"+-10 deg, 90-110 %", 10.0, 0.9, 1.1}, {"+-180 deg, 95-105 %", 180.0, 0.95, 1.05}};
    for (const auto &[kname, kind] : kinds)
        for (double noise : {0.0, 2.0})
            for (const QSize &picture : {QSize(1292, 964), QSize(646, 482)})
                for (const auto &[rname, deviation, lo, hi] : ranges)
                    QTest::newRow(qPrintable(QStringLiteral("%1, noise %2, %3 x %4, %5")
                                                 .arg(QLatin1String(kname))
                                                 .arg(noise)
                                                 .arg(picture.width())
                                                 .arg(picture.height())
                                                 .arg(QLatin1String(rname))))
                        << kind << noise << picture << deviation << lo << hi;
}

void TstEngineExact::picture_less_its_border()
{
    QFETCH(Kind, kind);
    QFETCH(double, noise);
    QFETCH(QSize, picture);
    QFETCH(double, deviation);
    QFETCH(double, scale_lo);
    QFETCH(double, scale_hi);

    // One small object far from the picture's centre: turned a little about
    // the template's centre and shifted, the template still lays the object
    // nearly right, so the scan's steps meet a ridge of fair scores that
    // leads away from the true pose, where the score is 1.
    cv::Mat image(picture.height(), picture.width(), CV_8UC1, cv::Scalar(128));
    const cv::Mat object = template_of(kind, cv::Size(64, 40));
    object.copyTo(image(cv::Rect(cv::Point(picture.width() / 3, picture.height() / 3), object.size())));
    add_noise(image, noise, 77);
    constexpr int kBorder = 2;
    const cv::Mat temp = image(cv::Rect(kBorder, kBorder, image.cols - 2 * kBorder, image.rows - 2 * kBorder)).clone();
    const cv::Point2d truth((image.cols - 1) * 0.5, (image.rows - 1) * 0.5);

    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    QVERIFY(matcher.find(temp, image, engine_params(deviation, scale_lo, scale_hi), r));
    QVERIFY2(std::hypot(r.centre.x - truth.x, r.centre.y - truth.y) <= kPositionTolerance, qPrintable(pose_text(r)));
    QVERIFY2(angle_error(r.angle, 0) <= kAngleTolerance, qPrintable(pose_text(r)));
    QVERIFY2(std::abs(r.scale - 1) <= 1e-4, qPrintable(pose_text(r)));
    QVERIFY2(r.score > 0.99, qPrintable(pose_text(r)));
}

void TstEngineExact::symmetric_template_at_true_centre_data()
{
    QTest::addColumn<orv_test::Fiducial>("kind");
    QTest::addColumn<orv_test::PartShade>("shade");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("angle");

    using orv_test::Fiducial;
    using orv_test::PartShade;
    // A 41 px template has its own centre on pixel 20, so a scene centre of 150.5 puts the object
    // half a pixel off the template's grid. For the even sizes, centred between pixels, a whole
    // coordinate does the same: 23.5 for 48 px against 151.0.
    QTest::newRow("disc, odd size, half-pixel centre")
        << Fiducial::disc << PartShade::flat << QSize(41, 41) << QPointF(150.5, 110.5) << 0.0;
    QTest::newRow("disc, even size, at a pixel")
        << Fiducial::disc << PartShade::binary << QSize(48, 48) << QPointF(151.0, 109.0) << 0.0;
    QTest::newRow("square in square, odd size, half-pixel centre")
        << Fiducial::square_in_square << PartShade::binary << QSize(45, 45) << QPointF(148.5, 112.5) << 0.0;
    QTest::newRow("square in square, turned 90")
        << Fiducial::square_in_square << PartShade::flat << QSize(44, 44) << QPointF(149.5, 111.0) << 90.0;
    QTest::newRow("cross, odd size, half-pixel centre")
        << Fiducial::cross << PartShade::flat << QSize(41, 41) << QPointF(152.5, 108.5) << 0.0;
    QTest::newRow("cross, even size, turned 180")
        << Fiducial::cross << PartShade::binary << QSize(50, 50) << QPointF(147.0, 113.5) << 180.0;
}

void TstEngineExact::symmetric_template_at_true_centre()
{
    QFETCH(orv_test::Fiducial, kind);
    QFETCH(orv_test::PartShade, shade);
    QFETCH(QSize, size);
    QFETCH(QPointF, centre);
    QFETCH(double, angle);

    // Drawn into the scene on its own, not pasted: at these centres a
    // mirror-symmetric picture lands on the pixels with the same phase on
    // opposite sides, so only a locator that treats both sides alike finds
    // the centre.
    const cv::Mat source = orv_test::make_fiducial_source(cv::Size(size.width(), size.height()), kind, shade);
    orv_test::SceneSpec spec;
    spec.centre = cv::Point2d(centre.x(), centre.y());
    spec.angle_deg = angle;
    const cv::Mat image = orv_test::render_scene(orv_test::make_background(cv::Size(300, 220), 21), source, spec);
    const cv::Mat temp = orv_test::template_from_source(source);

    orv::ShapeMatcher matcher;
    orv::MatchResult r;
    // Only the centre is checked afterwards. A square turned by 90 degrees or a cross turned by
    // 180 looks as it did upright, so the angle found need not be the one it was drawn with.
    QVERIFY(matcher.find(temp, image, engine_params(20), r));
    QVERIFY2(std::hypot(r.centre.x - spec.centre.x, r.centre.y - spec.centre.y) <= kPositionTolerance,
             qPrintable(pose_text(r)));
}

QTEST_APPLESS_MAIN(TstEngineExact)
#include "tst_engine_exact.moc"
