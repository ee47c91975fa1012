// The engine's memory bound: a search whose estimated peak passes 1 GiB is
// refused before any work, with its reason; large searches below it run as
// before; the estimate follows the sizes and the record.

#include "engine_fixture.h"

#include <q_orvprocess.h>

#include <QtTest>

namespace {

// In bytes, 1073741824, kept as a double to compare directly with the estimate; it is the same
// bound that the refusal text gives as 1024 MB.
constexpr double kLimit = 1024.0 * 1024 * 1024;

// A picture and a template of these sizes that no search gets far into:
// the refusal must come before the model is built.
struct Blank
{
    cv::Mat picture, temp;
};

// Both images are square and one flat grey. An 8192 picture alone holds 8192 * 8192 bytes, 64 MiB,
// so the inputs stay far under the limit and it is the estimate of the search that passes it.
Blank blank(int picture, int temp)
{
    return {cv::Mat(picture, picture, CV_8U, cv::Scalar(90)), cv::Mat(temp, temp, CV_8U, cv::Scalar(90))};
}

} // namespace

class TstEngineMemory : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a test with its rows by name, the slot's name plus _data, so the two must be
    // renamed together.
    void refuses_beyond_the_limit_data();
    void refuses_beyond_the_limit();
    void runs_large_searches_below_the_limit_data();
    void runs_large_searches_below_the_limit();
    void cost_follows_sizes_and_record();
};

void TstEngineMemory::refuses_beyond_the_limit_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::newRow("8000 template in an 8192 picture") << 8192 << 8000 << 10.0 << 0.9 << 1.1;
    QTest::newRow("4000 template, full turn, 50..150 %") << 8192 << 4000 << 180.0 << 0.5 << 1.5;
    // One angle and one scale: here the sizes alone must carry the estimate over the limit.
    QTest::newRow("3000 template in an 8192 picture, one pose") << 8192 << 3000 << 0.0 << 1.0 << 1.0;
    // The template just fits the picture, at a single position. It must be refused for its memory
    // and not be taken for a template that is too large, whose cost is 0.
    QTest::newRow("6000 template in a 6000 picture, one pose") << 6000 << 6000 << 0.0 << 1.0 << 1.0;
}

void TstEngineMemory::refuses_beyond_the_limit()
{
    QFETCH(int, picture);
    QFETCH(int, side);
    QFETCH(double, deviation);
    QFETCH(double, lo);
    QFETCH(double, hi);
    Blank b = blank(picture, side);
    CTemplateProperty pro = engine_record(engine_params(deviation, lo, hi));
    Q_OrvProcess process;
    // Checked first, so that the refusal below is known to go with an estimate above the limit.
    QVERIFY(process.q_search_cost(b.temp, b.picture, pro).bytes > kLimit);

    // One entry with a known score goes in, so that a refused search which clears or rewrites the
    // caller's list is caught.
    std::vector<OrvMatch> out(1);
    out[0].score = 0.25;
    QVERIFY(!process.q_image_match(b.temp, b.picture, pro, out));
    QCOMPARE(out.size(), size_t(1));
    QCOMPARE(out[0].score, 0.25);
    const OrvSearchReport report = process.q_last_report();
    QCOMPARE(report.status, OrvSearchStatus::refused);
    // No candidate was scored, and -1 says so.
    QCOMPARE(report.best_score, -1.0);
    const QString why = QString::fromStdString(report.refusal);
    QVERIFY2(why.startsWith(QStringLiteral("search needs about ")) && why.contains(QStringLiteral("at most 1024 MB")),
             qPrintable(why));

    // The position call gets the same treatment: a value set beforehand has to survive the
    // refusal.
    cv::Point2f pos(4.5f, -2.f);
    QVERIFY(!process.q_image_position(b.temp, b.picture, pro, pos));
    QCOMPARE(pos, cv::Point2f(4.5f, -2.f));
    QCOMPARE(process.q_last_report().status, OrvSearchStatus::refused);
}

void TstEngineMemory::runs_large_searches_below_the_limit_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("deviation");
    QTest::newRow("64 x 40 over a full turn in an 8192 picture") << 8192 << 64 << 180.0;
    QTest::newRow("1000 template in a 2448 picture") << 2448 << 1000 << 5.0;
}

void TstEngineMemory::runs_large_searches_below_the_limit()
{
    QFETCH(int, picture);
    QFETCH(int, side);
    QFETCH(double, deviation);
    // Off the middle and between pixels: 4106.3, 4088.4 in the 8192 picture.
    const cv::Point2d centre(picture * 0.5 + 10.3, picture * 0.5 - 7.6);
    // The height follows the 64 x 40 shape, so side 1000 gives a template of 1000 x 625.
    const EngineScene s = engine_scene(cv::Size(side, side * 40 / 64), centre, 3.5, 1.0, 21,
                                       false, cv::Size(picture, picture));
    cv::Mat temp = s.temp, image = s.image;
    CTemplateProperty pro = engine_record(engine_params(deviation));
    Q_OrvProcess process;
    const OrvSearchCost cost = process.q_search_cost(temp, image, pro);
    // Above 0 as well, because 0 is the estimate of a search that does not run.
    QVERIFY(cost.bytes > 0 && cost.bytes < kLimit);
    std::vector<OrvMatch> out;
    QVERIFY(process.q_image_match(temp, image, pro, out));
    QVERIFY(process.q_last_report().refusal.empty());
    // Half a pixel is enough here: it shows that the search ran through and found the right place.
    QVERIFY2(std::hypot(out[0].centre.x - centre.x, out[0].centre.y - centre.y) < 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(out[0].centre.x).arg(out[0].centre.y)));
}

void TstEngineMemory::cost_follows_sizes_and_record()
{
    Blank b = blank(1292, 64);
    Blank large = blank(8192, 64);
    Q_OrvProcess process;
    CTemplateProperty narrow = engine_record(engine_params(10));
    CTemplateProperty turn = engine_record(engine_params(180));
    CTemplateProperty wide = engine_record(engine_params(180, 0.5, 2.0));
    const OrvSearchCost n = process.q_search_cost(b.temp, b.picture, narrow);
    const OrvSearchCost t = process.q_search_cost(b.temp, b.picture, turn);
    const OrvSearchCost w = process.q_search_cost(b.temp, b.picture, wide);
    const OrvSearchCost l = process.q_search_cost(large.temp, large.picture, narrow);
    QVERIFY(n.bytes > 0 && n.work > 0);
    // Only the work is compared as the angles and then the scales widen; nothing is asked of the
    // bytes.
    QVERIFY(t.work > n.work);
    QVERIFY(w.work > t.work);
    // 8192 squared is about 40 times 1292 squared, so a factor of 20 leaves room for parts of the
    // cost that do not grow with the picture.
    QVERIFY(l.bytes > 20 * n.bytes && l.work > 20 * n.work);

    // Nothing runs: nothing is charged.
    CTemplateProperty reversed = narrow;
    // Swapping alone would leave equal bounds equal; the 20 added to the start puts it above the
    // end in any case, which leaves no scale to search.
    std::swap(reversed.scale_start, reversed.scale_end);
    reversed.scale_start += 20;
    const OrvSearchCost none = process.q_search_cost(b.temp, b.picture, reversed);
    QCOMPARE(none.bytes, 0.0);
    QCOMPARE(none.work, 0.0);
    // Rows come first in this constructor: 1300 high is 8 more than the picture's 1292, though the
    // width would fit.
    cv::Mat larger(1300, 64, CV_8U, cv::Scalar(90));
    QCOMPARE(process.q_search_cost(larger, b.picture, narrow).bytes, 0.0);
    cv::Mat empty;
    QCOMPARE(process.q_search_cost(empty, b.picture, narrow).work, 0.0);
}

// No application object is created. The moc file included after this line is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TstEngineMemory)
#include "tst_engine_memory.moc"
