// Every instance, and the search's settings: 搜索参数… on the list sets how
// many instances a template reports and its minimum score, through the
// journalled list edit; 实例列表… on the picture lists every instance the
// search found, in the search's order, and a row chosen there stands out on
// the picture. Identical marks keep their order from search to search.

#include "dialog_steps.h"
#include "learn_steps.h"
#include "three_template_test.h"
#include "modal_steps.h"
#include "view_steps.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// Learns one mark on a made-up board that holds three copies of it, then follows the answers from
// the search signal into the instance table and onto the picture. Settings reach the panel by two
// routes, the list's menu dialog and the invokable set_search_settings, and are checked in the XML
// file on disk. Positions in kMarks and in the matches are camera pixels, while clicks, drags and
// shown images use display pixels at half that size. The last test is one long sequence in which
// later steps need the state left by earlier ones.
const QList<QPoint> kMarks = {{400, 200}, {900, 120}, {148, 600}}; // top-left corners, camera pixels
// Even sides put a mark's centre between two pixels; halved for the display, a mark is 32 by 20.
const QSize kMark(64, 40);

// A plain board with three copies of one mark; `noise` per frame.
cv::Mat board_with_marks(int noise_seed)
{
    cv::Mat board(964, 1292, CV_8UC1, cv::Scalar(128));
    const cv::Mat mark = panel::pattern(kMark.height(), kMark.width());
    for (const QPoint &p : kMarks)
        mark.copyTo(board(cv::Rect(p.x(), p.y(), kMark.width(), kMark.height())));
    // Noise around 0 is negative about half the time, so it is drawn and added in signed 16 bits,
    // and the last conversion clamps the sum to 0..255. Setting the generator's state makes the
    // same seed give the same noise; seed 0 leaves the board plain.
    if (noise_seed > 0) {
        cv::Mat noise(board.size(), CV_16SC1);
        cv::theRNG().state = std::uint64_t(noise_seed);
        cv::randn(noise, 0, 3);
        cv::Mat wide;
        board.convertTo(wide, CV_16SC1);
        wide += noise;
        wide.convertTo(board, CV_8UC1);
    }
    return board;
}

// Midway between the first and last pixel: the mark at 400, 200 covers 400..463 and 200..239, so
// its centre is 431.5, 219.5.
QPointF centre_of(const QPoint &mark)
{
    return QPointF(mark.x() + (kMark.width() - 1) / 2.0, mark.y() + (kMark.height() - 1) / 2.0);
}

// Reads the record straight from the file, so a value held only in memory does not pass. The
// minimum score is stored under the key length; an absent key reads as 0.
std::pair<int, int> settings_in_file(int row)
{
    cv::FileStorage fs(panel::setting_file(QStringLiteral("orv_template_setting.xml")).toStdString(),
                       cv::FileStorage::READ);
    const cv::FileNode t = fs["t" + std::to_string(row)];
    return {int(t["count"]), int(t["length"])};
}

// Board and marks are grey, with red, green and blue equal, so none of their own pixels can have
// blue above 180 and red below 90: what is counted is drawn on top.
bool cyan(QRgb p)
{
    return qBlue(p) > 180 && qGreen(p) > 150 && qRed(p) < 90;
}

} // namespace

// Rows 0 to 2 hold the three templates, row 1 being beta. Each starts with count 0 and score 0,
// which is why an untouched record is expected to read 0, 0.
class TestInstanceTable : public panel::ThreeTemplateTest
{
    Q_OBJECT

    QListView *list() const { return w->findChild<QListView *>(QStringLiteral("listView_temp")); }

    // 搜索参数… on `row`, typing `count` and `score`; whether OK could be pressed.
    bool set_through_menu(int row, const QString &count, const QString &score, panel::DialogTyping **seen = nullptr)
    {
        // The answers are set up before the right click, since a menu or modal dialog runs its own
        // event loop and the code after the click may not run until it closes.
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("搜索参数…"));
        auto *typing = new panel::DialogTyping({{QStringLiteral("lineEdit_search_count"), count},
                                               {QStringLiteral("lineEdit_search_min_score"), score}});
        panel::right_click(list()->viewport(), list()->visualRect(list()->model()->index(row, 0)).center());
        if (!QTest::qWaitFor([&] { return steps.done() && typing->done(); }, 20000))
            return false;
        QTest::qWait(20);
        // Read before the object is given away or deleted: with seen the caller becomes its owner,
        // without it the object ends here.
        const bool ok = typing->ok_was_enabled();
        if (seen)
            *seen = typing;
        else
            delete typing;
        return ok;
    }

    QDialog *open_table()
    {
        panel::ModalSteps steps;
        steps.choose(QString::fromUtf8("实例列表…"));
        // 600, 60 on the display is camera 1200, 120: plain board, well right of the mark that
        // ends at x 963.
        panel::right_click(w->findChild<QLabel *>(QStringLiteral("label_show_image")), QPoint(600, 60));
        if (!QTest::qWaitFor([&] { return steps.done(); }, 20000))
            return nullptr;
        auto *table = w->findChild<QDialog *>(QStringLiteral("instance_table"));
        // findChild also returns a hidden dialog, so finding it is not enough and its visibility
        // is waited for.
        return table && QTest::qWaitFor([&] { return table->isVisible(); }, 20000) ? table : nullptr;
    }

private slots:
    void search_settings_dialog_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("score");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("stored_count");
        QTest::addColumn<int>("stored_score");
        // The file's values before: count 0, length 0 (three_templates).
        QTest::newRow("three instances, 70 %") << "3" << "70" << true << 3 << 70;
        QTest::newRow("the limits") << "100" << "0" << true << 100 << 0;
        // Refused rows expect 0, 0 because the file's starting values must survive.
        QTest::newRow("count 0 cannot be taken") << "0" << "70" << false << 0 << 0;
        // 1000 arrives as 100, its first three digits, so OK stays on and 100 is stored.
        QTest::newRow("a fourth digit is not typed") << "1000" << "50" << true << 100 << 50;
        QTest::newRow("score above 100") << "2" << "101" << false << 0 << 0;
        // The letters leave the count without a usable number, and that alone keeps OK off, since
        // 60 is a good score.
        QTest::newRow("letters are not typed") << "abc" << "60" << false << 0 << 0;
    }
    void search_settings_dialog()
    {
        QFETCH(QString, count);
        QFETCH(QString, score);
        QFETCH(bool, accepted);
        QFETCH(int, stored_count);
        QFETCH(int, stored_score);
        panel::DialogTyping *seen = nullptr;
        QCOMPARE(set_through_menu(1, count, score, &seen), accepted);
        // Takes over the object handed out through seen, so it is freed even when a check below
        // returns early.
        QScopedPointer<panel::DialogTyping> owner(seen);
        QVERIFY(seen->title().contains(QStringLiteral("beta")));
        // The dialog opened on the record's values, a 0 count as 1.
        QCOMPARE(seen->shown().at(QStringLiteral("lineEdit_search_count")), QStringLiteral("1"));
        QCOMPARE(seen->shown().at(QStringLiteral("lineEdit_search_min_score")), QStringLiteral("0"));
        QCOMPARE(settings_in_file(1), std::make_pair(stored_count, stored_score));
        // The other records are untouched, and the journal is gone.
        QCOMPARE(settings_in_file(0), std::make_pair(0, 0));
        QVERIFY(!QFile::exists(panel::setting_file(QStringLiteral("orv_template_setting.journal"))));
        // Asks the panel as well as the file: after an accepted dialog both must give the new
        // pair, after a refused one both the old.
        const QVariantMap now = [&] {
            QVariantMap m;
            QMetaObject::invokeMethod(w, "search_settings", Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, m),
                                      Q_ARG(int, 1));
            return m;
        }();
        QCOMPARE(now.value(QStringLiteral("count")).toInt(), stored_count);
        QCOMPARE(now.value(QStringLiteral("length")).toInt(), stored_score);
    }

    // The time limit is kept beside the eleven keys: the dialog's other
    // fields, saved through the list edit, must not drop it.
    void search_settings_time_limit()
    {
        // Starts from -1, which no check here expects, so a call that did not go through cannot
        // pass for a limit of 0.
        const auto limit_of = [&](int row) {
            int ms = -1;
            QMetaObject::invokeMethod(w, "time_limit", Qt::DirectConnection, Q_RETURN_ARG(int, ms), Q_ARG(int, row));
            return ms;
        };
        // Fills in count and time limit and leaves the score alone. The caller owns *seen
        // afterwards.
        const auto type = [&](const QString &count, const QString &limit, panel::DialogTyping **seen) {
            panel::ModalSteps steps;
            steps.choose(QString::fromUtf8("搜索参数…"));
            auto *typing = new panel::DialogTyping({{QStringLiteral("lineEdit_search_count"), count},
                                                   {QStringLiteral("lineEdit_search_time_limit"), limit}});
            panel::right_click(list()->viewport(), list()->visualRect(list()->model()->index(1, 0)).center());
            const bool done = QTest::qWaitFor([&] { return steps.done() && typing->done(); }, 20000);
            QTest::qWait(20);
            *seen = typing;
            return done && typing->ok_was_enabled();
        };
        panel::DialogTyping *first = nullptr;
        QVERIFY(type(QStringLiteral("2"), QStringLiteral("20"), &first));
        QScopedPointer<panel::DialogTyping> own_first(first);
        QCOMPARE(first->shown().at(QStringLiteral("lineEdit_search_time_limit")), QStringLiteral("0"));
        QCOMPARE(limit_of(1), 20);
        QCOMPARE(settings_in_file(1).first, 2);

        panel::DialogTyping *second = nullptr;
        QVERIFY(type(QStringLiteral("3"), QStringLiteral("20"), &second));
        QScopedPointer<panel::DialogTyping> own_second(second);
        // The second dialog has to open on the 20 saved by the first, which shows that the limit
        // is read back and not just stored.
        QCOMPARE(second->shown().at(QStringLiteral("lineEdit_search_time_limit")), QStringLiteral("20"));
        QCOMPARE(settings_in_file(1).first, 3);
        cv::FileStorage fs(panel::setting_file(QStringLiteral("orv_template_setting.xml")).toStdString(),
                           cv::FileStorage::READ);
        QCOMPARE(int(fs["t1"]["time_limit_ms"]), 20);
        QCOMPARE(limit_of(0), 0);

        // Above the longest limit: OK stays off and nothing changes.
        panel::DialogTyping *third = nullptr;
        // 3 is a good count, so the 700000 alone keeps OK off.
        QVERIFY(!type(QStringLiteral("3"), QStringLiteral("700000"), &third));
        delete third;
        QCOMPARE(limit_of(1), 20);
    }

    void search_settings_refused_for_hosts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("refusal");
        const QString range = QString::fromUtf8("搜索参数超出范围：数量 1–100，最低分数 0–100");
        QTest::newRow("count 0") << 0 << 0 << 50 << range;
        QTest::newRow("count 101") << 0 << 101 << 50 << range;
        QTest::newRow("score -1") << 0 << 3 << -1 << range;
        QTest::newRow("score 101") << 0 << 3 << 101 << range;
        // Rows end at 2, and this count and score are in range, so the refusal can only be about
        // the row.
        QTest::newRow("no such row") << 3 << 3 << 50 << QString::fromUtf8("请选择对象");
        QTest::newRow("done") << 2 << 7 << 65 << QString();
    }
    void search_settings_refused_for_hosts()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(int, score);
        QFETCH(QString, refusal);
        // An empty answer means success, so the variable starts with a text that matches neither
        // success nor a refusal.
        QString answer = QStringLiteral("not called");
        QVERIFY(QMetaObject::invokeMethod(w, "set_search_settings", Qt::DirectConnection, Q_RETURN_ARG(QString, answer),
                                          Q_ARG(int, row), Q_ARG(int, count), Q_ARG(int, score)));
        QCOMPARE(answer, refusal);
        // Row 2 is read in every case, and only the last one may change it, from 0, 0 to 7, 65.
        QCOMPARE(settings_in_file(2), refusal.isEmpty() ? std::make_pair(7, 65) : std::make_pair(0, 0));
    }

    void every_instance_is_listed()
    {
        cv::Mat frame = board_with_marks(0);
        QVERIFY(panel::show_frame(w, &frame));
        // Learnt from the first mark: a display drag over camera 400, 200 .. 463, 239.
        QVERIFY(panel::learn(w, 0, QPoint(200, 100), QPoint(232, 120)));
        // The count caps how many instances come back, so it has to be 3 before the search; at the
        // end of this test a count of 1 leaves one row.
        QVERIFY(set_through_menu(0, QStringLiteral("3"), QStringLiteral("70")));
        QCOMPARE(settings_in_file(0), std::make_pair(3, 70));

        // The spy must exist before the click. Its size is checked right after the click with no
        // wait, so the signal has to arrive while the click is handled.
        QSignalSpy done(w, SIGNAL(sig_search_done(bool, QVariantList)));
        panel::select_row(w, 0);
        panel::click(w, "pushButton_temp_search");
        QCOMPARE(done.size(), 1);
        const QVariantList matches = done.last().at(1).toList();
        QCOMPARE(matches.size(), 3);
        // Equal marks in the picture's order: top to bottom.
        const QList<QPoint> order = {kMarks[1], kMarks[0], kMarks[2]};
        for (int i = 0; i < 3; ++i) {
            const QVariantMap m = matches[i].toMap();
            QVERIFY(std::hypot(m[QStringLiteral("x")].toDouble() - centre_of(order[i]).x(),
                               m[QStringLiteral("y")].toDouble() - centre_of(order[i]).y()) < 0.25);
        }

        QDialog *table = open_table();
        QVERIFY(table);
        auto *rows = table->findChild<QTableWidget *>(QStringLiteral("tableWidget_instances"));
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(rows->columnCount(), 8);
        // As the table shows a number: to its decimals, and a rounded
        // -0 as 0 (a level mark turned by a hair).
        const auto shown = [](const QVariant &v, int decimals) {
            // An angle of -0.001 prints as -0.00, which reads back equal to 0 and is printed again
            // without the sign; -0.01 keeps its sign.
            const QString text = QString::number(v.toDouble(), 'f', decimals);
            return text.toDouble() == 0.0 ? QString::number(0.0, 'f', decimals) : text;
        };
        for (int i = 0; i < 3; ++i) {
            const QVariantMap m = matches[i].toMap();
            // Listed in the table's column order with the decimals each column shows, so a change
            // to the table's columns has to be made here too.
            const std::pair<const char *, int> columns[] = {{"x", 2},     {"y", 2},        {"angle", 2},
                                                            {"scale", 3}, {"score", 3},    {"coverage", 3},
                                                            {"fit_error", 3}, {"clutter", 3}};
            for (int col = 0; col < 8; ++col)
                QCOMPARE(rows->item(i, col)->text(), shown(m[QLatin1String(columns[col].first)], columns[col].second));
            QVERIFY(!rows->item(i, 2)->text().startsWith(QLatin1String("-0.00")));
        }

        // A row clicked: that instance stands out on the picture, the others not.
        const auto cyan_near = [&](const QPoint &mark) {
            const QImage img = panel::shown_image(w);
            // The mark at half size with 3 pixels added on each side: for 900, 120 the box starts
            // at 447, 57 and is 38 by 26. It fits only the view that is not zoomed.
            const QRect box(int(mark.x() / 2) - 3, int(mark.y() / 2) - 3, kMark.width() / 2 + 6, kMark.height() / 2 + 6);
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    n += cyan(img.pixel(x, y)) ? 1 : 0;
            return n;
        };
        QCOMPARE(cyan_near(kMarks[2]), 0);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(2, 1)).center());
        QVERIFY(cyan_near(kMarks[2]) > 40);
        QCOMPARE(cyan_near(kMarks[0]), 0);
        QCOMPARE(cyan_near(kMarks[1]), 0);
        // Another row and another column: the whole row counts as the choice, and the highlight
        // moves to the new mark instead of being added to the old one.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(0, 4)).center());
        QCOMPARE(cyan_near(kMarks[2]), 0);
        QVERIFY(cyan_near(kMarks[1]) > 40);
        // Zoomed in about it, the highlight grows with the picture.
        const QPoint on_display = (centre_of(kMarks[1]) / 2).toPoint();
        panel::wheel(w, on_display, 8); // 2x
        {
            const QImage img = panel::shown_image(w);
            int n = 0;
            // At 2x one display pixel is one camera pixel, so the mark is 64 by 40 about 466, 70,
            // and this box of 141 by 91 leaves room round its outline. The count must pass 160,
            // four times the least asked for unzoomed.
            for (int y = on_display.y() - 45; y <= on_display.y() + 45; ++y)
                for (int x = on_display.x() - 70; x <= on_display.x() + 70; ++x)
                    n += img.rect().contains(x, y) && cyan(img.pixel(x, y)) ? 1 : 0;
            QVERIFY2(n > 4 * 40, qPrintable(QString::number(n)));
        }
        // Has to bring back the unzoomed view, because cyan_near and the checks after it measure
        // there.
        panel::double_click(w, on_display);
        QVERIFY(cyan_near(kMarks[1]) > 40);

        // Each new search refills the open table; noise leaves the order,
        // and the row chosen stays chosen, on the same mark.
        for (int seed = 1; seed <= 4; ++seed) {
            cv::Mat noisy = board_with_marks(seed);
            QVERIFY(panel::show_frame(w, &noisy));
            panel::click(w, "pushButton_temp_search");
            // The spy keeps the earlier signals too, so the newest answer is the last entry.
            const QVariantList again = done.last().at(1).toList();
            QCOMPARE(again.size(), 3);
            // Noisy frames get twice the tolerance of the plain board, 0.5 pixels instead of 0.25.
            for (int i = 0; i < 3; ++i)
                QVERIFY(std::hypot(again[i].toMap()[QStringLiteral("x")].toDouble() - centre_of(order[i]).x(),
                                   again[i].toMap()[QStringLiteral("y")].toDouble() - centre_of(order[i]).y()) < 0.5);
            // rows still points at the table opened before the loop; its text has to follow the
            // new answer without reopening.
            QCOMPARE(rows->item(0, 4)->text(), QString::number(again[0].toMap()[QStringLiteral("score")].toDouble(), 'f', 3));
            QCOMPARE(rows->currentRow(), 0);
            QVERIFY(cyan_near(kMarks[1]) > 40);
            QCOMPARE(cyan_near(kMarks[0]), 0);
        }
        // A row the answer no longer has is not chosen.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(2, 0)).center());
        QVERIFY(cyan_near(kMarks[2]) > 40);
        QString answer;
        // Cuts the count from 3 to 1 while row 2 is chosen, so the next answer has no row to carry
        // that choice.
        QVERIFY(QMetaObject::invokeMethod(w, "set_search_settings", Qt::DirectConnection, Q_RETURN_ARG(QString, answer),
                                          Q_ARG(int, 0), Q_ARG(int, 1), Q_ARG(int, 70)));
        panel::click(w, "pushButton_temp_search");
        QCOMPARE(rows->rowCount(), 1);
        // -1 is Qt's value for no current row. The choice must not slide to the row that is left,
        // so that row's mark has to stay plain as well.
        QCOMPARE(rows->currentRow(), -1);
        QCOMPARE(cyan_near(kMarks[2]), 0);
        QCOMPARE(cyan_near(kMarks[1]), 0);
        // The one instance kept is the topmost mark, first in the earlier order, with its centre
        // at 931.5, 139.5.
        QVERIFY(std::abs(rows->item(0, 0)->text().toDouble() - centre_of(kMarks[1]).x()) < 0.5);
        QVERIFY(std::abs(rows->item(0, 1)->text().toDouble() - centre_of(kMarks[1]).y()) < 0.5);
    }
};

QTEST_MAIN(TestInstanceTable)
#include "tst_instance_table.moc"
