// The search and open commands of the template group.

#include "learn_steps.h"
#include "log_capture.h"

#include <QLabel>
#include <QRegularExpression>

#include <opencv2/imgproc.hpp>

// Drives a panel widget through its search and open buttons and judges each click by the log
// lines, message box or status label it produces. Before each case a fresh widget gets three
// templates and a one-channel picture, and only row 1 is learnt, so row 0 stands for a template
// without a bitmap and row -1 for no selection. The search cases share one helper that selects,
// clicks and returns the log; the open cases run from a data table.
class TestSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<panel::PanelHarness> rig;
    QWidget *w = nullptr;
    cv::Mat frame;

    QStringList search(int row)
    {
        // The row is selected before the capture starts, so the returned lines come from the click
        // alone.
        panel::select_row(w, row);
        LogCapture log;
        panel::click(w, "pushButton_temp_search");
        return log.lines();
    }

private slots:
    void init()
    {
        rig = std::make_unique<panel::PanelHarness>(panel::Camera::process_default);
        panel::write_template_file(panel::three_templates());
        w = rig->make_widget();
        QVERIFY(w);
        // Rows come first here: 964 high and 1292 wide, which the log reports as x:1292,y:964.
        frame = panel::pattern(964, 1292);
        QVERIFY(panel::show_frame(w, &frame));
        // The drag spans 32 x 20 display pixels. At two camera pixels per display pixel the
        // template becomes 64 x 40, the size the search cases expect.
        QVERIFY(panel::learn(w, 1, QPoint(101, 61), QPoint(133, 81)));
    }
    void cleanup()
    {
        w = nullptr;
        rig.reset();
    }

    void size_lines_and_position()
    {
        const QStringList log = search(1);
        const int temp = log.indexOf(QStringLiteral("m_mat_temp,x:64,y:40,c:1"));
        QVERIFY(temp >= 0);
        // The picture's size must directly follow the template's. value() gives an empty string
        // past the end, so a missing line fails the comparison instead of reading out of range.
        QCOMPARE(log.value(temp + 1), QStringLiteral("m_mat_img,x:1292,y:964,c:1"));
        const QRegularExpression pos(QStringLiteral("^pos,x:-?[0-9.e+-]+,y:-?[0-9.e+-]+$"));
        QCOMPARE(log.filter(pos).size(), 1);
        QVERIFY(!log.contains(QStringLiteral("not found")));
    }

    void colour_picture_is_searched_in_grey()
    {
        // The same picture in three channels: found where the grey one is.
        const QStringList grey_log = search(1);
        cv::Mat colour;
        cv::cvtColor(frame, colour, cv::COLOR_GRAY2BGR);
        QVERIFY(panel::show_frame(w, &colour));
        const QStringList log = search(1);
        QVERIFY(log.contains(QStringLiteral("m_mat_temp,x:64,y:40,c:1")));
        QVERIFY(log.contains(QStringLiteral("m_mat_img,x:1292,y:964,c:3")));
        const QRegularExpression pos(QStringLiteral("^pos,"));
        QCOMPARE(log.filter(pos).size(), 1);
        // Compares the whole position text, so even a difference in the last printed digit fails.
        QCOMPARE(log.filter(pos), grey_log.filter(pos));
        QVERIFY(!log.contains(QStringLiteral("not found")));
    }

    void template_without_bitmap()
    {
        const QStringList log = search(0);
        // An empty cv::Mat still counts as one channel, hence c:1 beside the zero size.
        QVERIFY(log.contains(QStringLiteral("m_mat_temp,x:0,y:0,c:1")));
        QVERIFY(log.contains(QStringLiteral("m_mat_img,x:1292,y:964,c:1")));
        // Either outcome is accepted, but exactly one of them must be logged.
        QVERIFY(log.filter(QRegularExpression(QStringLiteral("^(pos,|not found)"))).size() == 1);
    }

    void search_without_selection()
    {
        // Has to exist before the click, because the box opens and is answered while the click is
        // still being handled.
        panel::MessageBoxAnswerer answerer;
        QStringList log = search(-1);
        // The offscreen platform's own warning about the box is not ours.
        log.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char('|'))));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QString::fromUtf8("提示"));
        QCOMPARE(answerer.seen().first().text, QString::fromUtf8("请选择对象"));
        QVERIFY(!answerer.seen().first().has_parent);
        QVERIFY(answerer.seen().first().default_is_ok);
    }

    void open_command_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("info"); // each click says what it did
        QTest::newRow("learnt template") << 1 << QStringList{QStringLiteral("window temp not shown: platform offscreen")}
                                         << QStringLiteral("beta: bitmap not shown (platform offscreen)");
        QTest::newRow("never learnt") << 0 << QStringList() << QStringLiteral("alpha: no bitmap for this template");
        QTest::newRow("no selection") << -1 << QStringList{QStringLiteral("on_pushButton_temp_open_clicked, not clicked\n")}
                                      << QString::fromUtf8("请选择对象");
    }
    void open_command()
    {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        QFETCH(QString, info);
        panel::select_row(w, row);
        LogCapture log;
        panel::click(w, "pushButton_temp_open");
        // The full list is compared, so an extra line fails too, and the trailing newline in the
        // no-selection row counts.
        QCOMPARE(log.lines(), expected);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_test_info"))->text(), info);
        QVERIFY(QApplication::topLevelWidgets().size() >= 1);
        // Hidden top-level widgets and menus are tolerated; any other visible window besides the
        // panel fails the case.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(top == w || !top->isVisible() || top->inherits("QMenu"));
    }
};

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
