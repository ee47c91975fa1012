// How a scale range is cut into pieces and how deep each is scanned: the
// pieces cover the range without gap, none spans more than an octave, and
// each is scanned on the deepest level where its smallest instance keeps
// its minimum size.

#include <pyramid_levels.h>

#include <QtTest>

#include <cmath>

class TstEngineLevels : public QObject
{
    Q_OBJECT

private slots:
    void pieces_cover_the_range_data();
    void pieces_cover_the_range();
};

void TstEngineLevels::pieces_cover_the_range_data()
{
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<QVector<int>>("tops");
    QTest::newRow("40 px, 100 %") << 40.0 << 1.0 << 1.0 << QVector<int>{2};
    QTest::newRow("40 px, 90-110 %: one level as before") << 40.0 << 0.9 << 1.1 << QVector<int>{2};
    QTest::newRow("40 px, 50-200 %") << 40.0 << 0.5 << 2.0 << QVector<int>{1, 2, 3};
    QTest::newRow("40 px, 40-1000 %") << 40.0 << 0.4 << 10.0 << QVector<int>{1, 2, 3, 4, 5};
    QTest::newRow("200 px, 90-110 %") << 200.0 << 0.9 << 1.1 << QVector<int>{4};
    QTest::newRow("200 px, 8-1000 %: the deepest level takes octaves")
        << 200.0 << 0.08 << 10.0 << QVector<int>{1, 2, 3, 4, 5, 6, 6};
    QTest::newRow("12 px, 100-150 %: level 1 from 133 %") << 12.0 << 1.0 << 1.5 << QVector<int>{0, 1};
}

void TstEngineLevels::pieces_cover_the_range()
{
    QFETCH(double, side);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(QVector<int>, tops);
    const std::vector<orv::ScalePiece> pieces = orv::scale_pieces(side, lo, hi);
    QVector<int> got;
    double start = lo;
    for (const orv::ScalePiece &p : pieces) {
        got.push_back(p.top);
        QCOMPARE(p.lo, start);
        QVERIFY(p.hi > p.lo || (lo == hi && p.hi == p.lo));
        QVERIFY2(p.hi <= 2 * p.lo * (1 + 1e-9), "a piece spans more than an octave");
        // Deep enough, and no deeper than the smallest instance allows.
        QVERIFY(p.top == 0 || side * p.lo / std::ldexp(1.0, p.top) >= orv::kMinTopSide * (1 - 1e-9));
        QVERIFY(p.top == orv::kMaxLevel || side * p.lo / std::ldexp(1.0, p.top + 1) < orv::kMinTopSide);
        start = p.hi;
    }
    QCOMPARE(start, hi);
    QCOMPARE(got, tops);
}

QTEST_APPLESS_MAIN(TstEngineLevels)
#include "tst_engine_levels.moc"
