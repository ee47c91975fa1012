// The fit's edge memo answers as edge_at does, for every pixel, asked once
// or again, from one thread or from several at once.

#include "synthetic_scene.h"

#include <model/edge_memo.h>
#include <model/edge_points.h>

#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Null for no edge; otherwise the same edge, bit for bit.
bool same_answer(const orv::EdgePixel *got, const cv::Mat &grad, cv::Point p, float threshold)
{
    orv::EdgePixel want{};
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < grad.cols && p.y < grad.rows;
    if (!inside || !orv::edge_at(grad, p.x, p.y, threshold, want))
        return got == nullptr;
    return got && std::memcmp(&got->pos, &want.pos, sizeof want.pos) == 0
           && std::memcmp(&got->dir, &want.dir, sizeof want.dir) == 0 && got->magnitude == want.magnitude
           && got->pixel == want.pixel;
}

cv::Mat test_gradient()
{
    return orv::gradient_field(orv_test::template_from_source(orv_test::make_object_source(cv::Size(64, 40), 7)));
}

} // namespace

class TstEngineEdgeMemo : public QObject
{
    Q_OBJECT

private slots:
    void answers_as_edge_at_data();
    void answers_as_edge_at();
    void answers_alike_from_several_threads();
};

void TstEngineEdgeMemo::answers_as_edge_at_data()
{
    QTest::addColumn<float>("threshold");
    QTest::newRow("low threshold, most pixels edges") << 2.f;
    QTest::newRow("high threshold, few edges") << 25.f;
}

void TstEngineEdgeMemo::answers_as_edge_at()
{
    QFETCH(float, threshold);
    const cv::Mat grad = test_gradient();
    const orv::EdgeMemo memo(grad, threshold);
    int edges = 0;
    // Twice over, and a frame of pixels outside the field.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = -2; y < grad.rows + 2; ++y) {
            for (int x = -2; x < grad.cols + 2; ++x) {
                orv::EdgePixel scratch{};
                const orv::EdgePixel *got = memo.at(cv::Point(x, y), scratch);
                QVERIFY2(same_answer(got, grad, cv::Point(x, y), threshold),
                         qPrintable(QStringLiteral("pixel %1,%2, pass %3").arg(x).arg(y).arg(pass)));
                edges += got != nullptr;
            }
        }
    }
    // Both kinds of answer were asked for.
    QVERIFY(edges > 0);
    QVERIFY(edges < 2 * int(grad.total()));
}

void TstEngineEdgeMemo::answers_alike_from_several_threads()
{
    const cv::Mat grad = test_gradient();
    const float threshold = 4.f;
    // Threads released together ask every pixel in the same order, so they
    // meet on pixels another one is still working out; fresh memos give
    // them several chances.
    constexpr int kThreads = 4;
    for (int round = 0; round < 5; ++round) {
        const orv::EdgeMemo memo(grad, threshold);
        std::atomic<int> waiting{kThreads};
        std::vector<int> wrong(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {
                }
                for (int i = 0; i < int(grad.total()); ++i) {
                    const cv::Point p(i % grad.cols, i / grad.cols);
                    orv::EdgePixel scratch{};
                    wrong[size_t(t)] += !same_answer(memo.at(p, scratch), grad, p, threshold);
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(wrong[size_t(t)], 0);
    }
}

QTEST_APPLESS_MAIN(TstEngineEdgeMemo)
#include "tst_engine_edge_memo.moc"
