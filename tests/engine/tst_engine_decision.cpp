// What the search reports as an instance: a copy that is noisy or partly
// hidden is found, while a look-alike whose edges only loosely follow the
// template's is not, even where its mean agreement passes the minimum.

#include "engine_fixture.h"

#include <shape_matcher.h>

#include <opencv2/imgproc.hpp>

#include <QtTest>

namespace {

// The 8x source with its edges made to wander `amplitude` source pixels
// either way, every `wavelength`: each stretch of edge turned by tens of
// degrees, kept near its place.
cv::Mat wander(const cv::Mat &source, double amplitude, double wavelength)
{
    cv::Mat mx(source.size(), CV_32F), my(source.size(), CV_32F);
    for (int y = 0; y < source.rows; ++y) {
        for (int x = 0; x < source.cols; ++x) {
            mx.at<float>(y, x) = float(x + amplitude * std::sin(2 * CV_PI * y / wavelength));
            my.at<float>(y, x) = float(y + amplitude * std::sin(2 * CV_PI * x / wavelength + 1.0));
        }
    }
    cv::Mat out;
    cv::remap(source, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REFLECT);
    return out;
}

struct Scene
{
    cv::Mat temp, image;
    orv_test::SceneSpec spec;
};

Scene decision_scene(quint64 seed, double noise, double occlusion, double wander_pixels)
{
    const cv::Mat source = orv_test::make_object_source(cv::Size(64, 40), seed);
    Scene s;
    s.spec.centre = cv::Point2d(161.3, 118.6);
    s.spec.angle_deg = 23.7;
    s.spec.seed = seed;
    s.spec.noise_sigma = noise;
    s.spec.occlusion = occlusion;
    const cv::Mat shown = wander_pixels > 0 ? wander(source, wander_pixels, 96) : source;
    s.image = orv_test::render_scene(orv_test::make_background(cv::Size(320, 240), seed + 1), shown, s.spec);
    s.temp = orv_test::template_from_source(source);
    return s;
}

} // namespace

class TstEngineDecision : public QObject
{
    Q_OBJECT

private slots:
    void tells_instances_from_look_alikes_data();
    void tells_instances_from_look_alikes();
    void look_alike_follows_the_minimum();
};

void TstEngineDecision::tells_instances_from_look_alikes_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<double>("noise");      // grey levels, standard deviation
    QTest::addColumn<double>("occlusion");  // share of the width hidden
    QTest::addColumn<double>("wander");     // source pixels (8 per template pixel)
    QTest::addColumn<bool>("found");

    QTest::newRow("clean copy") << quint64(3) << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("noisy copy") << quint64(11) << 25.0 << 0.0 << 0.0 << true;
    QTest::newRow("copy with 30 % hidden") << quint64(29) << 0.0 << 0.3 << 0.0 << true;
    QTest::newRow("noisy copy with 20 % hidden") << quint64(3) << 15.0 << 0.2 << 0.0 << true;
    // Edges off by up to 1.5 template pixels every 12: loosely aligned
    // nearly everywhere.
    QTest::newRow("look-alike") << quint64(3) << 0.0 << 0.0 << 12.0 << false;
    QTest::newRow("other look-alike") << quint64(11) << 0.0 << 0.0 << 12.0 << false;
    QTest::newRow("noisy look-alike") << quint64(29) << 10.0 << 0.0 << 12.0 << false;
}

void TstEngineDecision::tells_instances_from_look_alikes()
{
    QFETCH(quint64, seed);
    QFETCH(double, noise);
    QFETCH(double, occlusion);
    QFETCH(double, wander);
    QFETCH(bool, found);

    const Scene s = decision_scene(seed, noise, occlusion, wander);
    const orv_test::SceneSpec &spec = s.spec;

    orv::ShapeMatcher matcher;
    const orv::SearchParams params = engine_params(180);
    const orv::SearchResult r = matcher.search(s.temp, s.image, params);
    if (!found) {
        // Its mean agreement alone would pass (look_alike_follows_the_minimum);
        // the report gives the share that turned it down, under the minimum.
        QVERIFY2(r.best_score > 0 && r.best_score < params.min_score, qPrintable(QString::number(r.best_score)));
        QVERIFY(r.matches.empty());
        QCOMPARE(r.outcome, orv::SearchOutcome::below_min_score);
        return;
    }
    QCOMPARE(r.outcome, orv::SearchOutcome::found);
    QCOMPARE(r.matches.size(), size_t(1));
    const orv::MatchResult &m = r.matches.front();
    QVERIFY2(std::hypot(m.centre.x - spec.centre.x, m.centre.y - spec.centre.y) < 0.5,
             qPrintable(QStringLiteral("found %1,%2").arg(m.centre.x).arg(m.centre.y)));
    QVERIFY2(angle_error(m.angle, spec.angle_deg) < 0.5, qPrintable(QString::number(m.angle)));
    QVERIFY(m.score >= params.min_score);
}

// The share of closely aligned points asked for is the minimum score
// itself: a lower minimum admits the look-alike, at its place.
void TstEngineDecision::look_alike_follows_the_minimum()
{
    const Scene s = decision_scene(3, 0, 0, 12);
    orv::ShapeMatcher matcher;
    orv::SearchParams params = engine_params(180);
    QVERIFY(matcher.search(s.temp, s.image, params).matches.empty());
    params.min_score = 0.3;
    const orv::SearchResult r = matcher.search(s.temp, s.image, params);
    QCOMPARE(r.matches.size(), size_t(1));
    const orv::MatchResult &m = r.matches.front();
    QVERIFY(m.score >= 0.5);
    QVERIFY2(std::hypot(m.centre.x - s.spec.centre.x, m.centre.y - s.spec.centre.y) < 2,
             qPrintable(QStringLiteral("found %1,%2").arg(m.centre.x).arg(m.centre.y)));
}

QTEST_APPLESS_MAIN(TstEngineDecision)
#include "tst_engine_decision.moc"
