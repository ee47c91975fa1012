// How a scale range is cut into pieces and how deep each is scanned: the
// pieces cover the range without gap, none spans more than an octave, and
// each is scanned on the deepest level where its smallest instance keeps
// its minimum size: a narrow range and the first piece of a wider one on a
// whole pyramid level, the other pieces between levels too, each smallest
// instance at exactly that size.

#include <pyramid/pyramid_levels.h>
#include <scan/between_level.h>

#include <QtTest>

#include <cmath>

class TstEngineLevels : public QObject
{
    Q_OBJECT

private slots:
    void pieces_cover_the_range_data();
    void pieces_cover_the_range();
    void between_maps_back_to_the_level_data();
    void between_maps_back_to_the_level();
};

void TstEngineLevels::pieces_cover_the_range_data()
{
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<QSize>("image");
    // Scan depths in levels: 1.5 is sqrt(2) coarser than level 1.
    QTest::addColumn<QString>("depths");
    const QSize camera(1292, 964);
    QTest::newRow("40 px, 100 %") << 40.0 << 1.0 << 1.0 << camera << "2";
    QTest::newRow("40 px, 90-110 %: one level as before") << 40.0 << 0.9 << 1.1 << camera << "2";
    QTest::newRow("200 px, 90-110 %: one level, though 90.5 % would fit deeper")
        << 200.0 << 0.9 << 1.1 << camera << "4";
    QTest::newRow("40 px, 50-200 %: levels 1 and 2 cut") << 40.0 << 0.5 << 2.0 << camera << "1 1.5 2 2.5 3";
    QTest::newRow("40 px, 50-200 % in a small picture: nothing cut")
        << 40.0 << 0.5 << 2.0 << QSize(320, 240) << "1 2 3";
    QTest::newRow("40 px, 70-130 %: the first piece past the half level stays whole")
        << 40.0 << 0.7 << 1.3 << camera << "1 2 2.5";
    QTest::newRow("40 px, 40-1000 %") << 40.0 << 0.4 << 10.0 << camera << "1 1.5 2 2.5 3 4 5";
    QTest::newRow("200 px, 50-200 %: levels 3 to 5 too small to cut") << 200.0 << 0.5 << 2.0 << camera << "3 4 5";
    QTest::newRow("200 px, 8-1000 %: the deepest level takes octaves")
        << 200.0 << 0.08 << 10.0 << camera << "1 1.5 2 2.5 3 4 5 6 6";
    QTest::newRow("12 px, 100-150 %: level 1 from 133 %") << 12.0 << 1.0 << 1.5 << camera << "0 1";
}

void TstEngineLevels::pieces_cover_the_range()
{
    QFETCH(double, side);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(QSize, image);
    QFETCH(QString, depths);
    const double pixels = double(image.width()) * image.height();
    const std::vector<orv::ScalePiece> pieces = orv::scale_pieces(side, lo, hi, pixels);
    QStringList got;
    double start = lo;
    for (const orv::ScalePiece &p : pieces) {
        got.push_back(QString::number(p.top + std::log2(p.ratio), 'g', 3));
        QCOMPARE(p.lo, start);
        QVERIFY(p.hi > p.lo || (lo == hi && p.hi == p.lo));
        QVERIFY2(p.hi <= 2 * p.lo * (1 + 1e-9), "a piece spans more than an octave");
        QVERIFY(p.ratio == 1 || p.ratio == orv::kBetweenRatio);
        QCOMPARE(p.model_levels(), p.between() ? p.top + 1 : p.top);
        QVERIFY(p.model_levels() <= orv::kMaxLevel);
        QVERIFY(!p.between() || pixels / std::ldexp(1.0, 2 * p.top) >= orv::kSplitPixels);
        // Deep enough, and no deeper than the smallest instance allows: the
        // first piece on its whole level, the others between levels too,
        // so their smallest instance has just the minimum size.
        const double smallest = side * p.lo / (std::ldexp(1.0, p.top) * p.ratio);
        QVERIFY(p.top == 0 || smallest >= orv::kMinTopSide * (1 - 1e-9));
        if (p.lo == lo)
            QVERIFY(!p.between()
                    && (p.top == orv::kMaxLevel || side * p.lo / std::ldexp(1.0, p.top + 1) < orv::kMinTopSide));
        else if (p.top < orv::kMaxLevel)
            QVERIFY2(std::abs(smallest - orv::kMinTopSide) < 1e-6, qPrintable(QString::number(smallest)));
        start = p.hi;
    }
    QCOMPARE(start, hi);
    QCOMPARE(got.join(' '), depths);
}

void TstEngineLevels::between_maps_back_to_the_level_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("sqrt(2)") << std::sqrt(2.0);
    QTest::newRow("1.75") << 1.75;
}

void TstEngineLevels::between_maps_back_to_the_level()
{
    // A soft spot off the pixel grid: its centroid on the reduced image,
    // taken back, is where it was, and the model spread for that image
    // puts a point of the deeper level where the reduced image shows it.
    QFETCH(double, ratio);
    const cv::Point2d spot(101.37, 62.81);
    cv::Mat level(140, 200, CV_8U);
    for (int y = 0; y < level.rows; ++y)
        for (int x = 0; x < level.cols; ++x)
            level.at<uchar>(y, x) = cv::saturate_cast<uchar>(
                240 * std::exp(-(std::pow(x - spot.x, 2) + std::pow(y - spot.y, 2)) / (2 * 4.0 * 4.0)));
    cv::Mat reduced;
    orv::between_image(level, ratio, reduced);
    QCOMPARE(reduced.size(), orv::between_size(level.size(), ratio));
    QVERIFY(std::abs(reduced.cols - level.cols / ratio) <= 0.5);
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < reduced.rows; ++y)
        for (int x = 0; x < reduced.cols; ++x) {
            const double v = reduced.at<uchar>(y, x);
            sum += v;
            sx += v * x;
            sy += v * y;
        }
    const cv::Point2d back = orv::from_between(cv::Point2d(sx / sum, sy / sum), ratio);
    QVERIFY2(std::hypot(back.x - spot.x, back.y - spot.y) < 0.05,
             qPrintable(QStringLiteral("%1, %2").arg(back.x).arg(back.y)));

    orv::LevelModel deeper;
    deeper.points = {{3.f, -2.f, 0.6f, 0.8f}};
    deeper.radius = float(std::hypot(3.0, 2.0));
    const orv::LevelModel spread = orv::between_model(deeper, ratio);
    // A deeper pixel is 2 finer ones, `ratio` reduced ones.
    QVERIFY(std::abs(spread.points[0].x - 3 * 2 / ratio) < 1e-5);
    QVERIFY(std::abs(spread.points[0].y + 2 * 2 / ratio) < 1e-5);
    QCOMPARE(spread.points[0].dx, 0.6f);
    QCOMPARE(spread.points[0].dy, 0.8f);
    QVERIFY(std::abs(spread.radius - deeper.radius * 2 / ratio) < 1e-5);
}

QTEST_APPLESS_MAIN(TstEngineLevels)
#include "tst_engine_levels.moc"
