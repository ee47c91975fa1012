// The demo as a user runs it: a separate process on the virtual camera.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The demo makes its setting directory beside the executable, so all runs of this path share one.
// Tests that need a fresh directory run a copy.
const QString kDemo = QStringLiteral(ORV_BINARY_DIR "/bin/orv_demo");

struct Run
{
    // Stays -1 when the program did not finish or crashed, which no expected exit code equals.
    int exit_code = -1;
    QString output; // stdout and stderr together
};

// Runs the program to its end and returns what it printed and its exit code. The tests judge it by
// these two and by the files it leaves, and pass the output to each check so that a failure shows
// it.
Run run_demo(const QString &program, const QStringList &args,
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    Run run;
    // The limit is longer than the 60 s the tests give the demo, so the demo's own time limit ends
    // a stuck run first and leaves its message. A program that could not be started ends up here
    // too.
    if (!process.waitForFinished(90000)) {
        process.kill();
        // Waits again after the kill, so that the process has ended before its remaining output is
        // read.
        process.waitForFinished();
        run.output = QStringLiteral("did not finish: ") + QString::fromLocal8Bit(process.readAll());
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    // After a crash exitCode() has no meaning, so -1 is reported instead.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Grey-level spread and number of distinct levels inside `area`.
void measure(const QImage &image, const QRect &area, double &stddev, int &levels)
{
    QSet<int> seen;
    double sum = 0, sum2 = 0;
    int n = 0;
    // QRect's bottom() and right() are the last pixels inside, hence <=. For kDisplayArea that is
    // rows 60 to 459 and columns 40 to 599. The area must lie inside the image and must not be
    // empty, as its pixel count is the divisor below.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            seen.insert(g);
            sum += g;
            sum2 += double(g) * g;
            ++n;
        }
    }
    const double mean = sum / n;
    // The spread is the root of the mean square less the squared mean. Two pixels of 10 and 20
    // give 500 / 2 - 15 * 15 = 25, so 5. Rounding can push an even area slightly below zero, which
    // max() catches before the root.
    stddev = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    levels = seen.size();
}

// Inside the 646 x 482 display at the window's top left, clear of the
// label's placeholder text in its top-left corner.
const QRect kDisplayArea(40, 60, 560, 400);

} // namespace

// Each test starts the demo through run_demo(), with temporary directories for its pictures, and
// knows nothing of the program's inside.
class TestDemoRun : public QObject
{
    Q_OBJECT

private slots:
    void screenshot_shows_a_live_frame();
    void screenshot_without_frames_fails();
    void screenshot_of_the_learning_page();
    void copied_demo_keeps_user_files_and_finds_plugin_on_plugin_path();
    void fresh_demo_searches_the_starter_fiducial_every_frame();
    void refuses_bad_plugin_and_bad_options();
    void without_a_display_data();
    void without_a_display();
};

void TestDemoRun::screenshot_shows_a_live_frame()
{
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("live.png"));
    const Run run = run_demo(kDemo, {QStringLiteral("--auto-open"), QStringLiteral("--frames"),
                                     QStringLiteral("5"), QStringLiteral("--screenshot"), png,
                                     QStringLiteral("--quit-after"), QStringLiteral("60")});
    QVERIFY2(run.exit_code == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("demo: plug-in " ORV_PLUGIN_DIR "/designer/")),
             qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("demo: screenshot")), qPrintable(run.output));

    QImage image(png);
    QVERIFY(!image.isNull());
    // The window must have room for the 646 x 482 display and for the controls beside it.
    QVERIFY(image.width() >= 965 && image.height() >= 495);
    double stddev = 0;
    int levels = 0;
    measure(image, kDisplayArea, stddev, levels);
    // Both figures are needed: a few flat patches can have a wide spread, and a faint gradient can
    // have many levels, but neither shows a camera picture.
    QVERIFY2(stddev > 8 && levels > 32,
             qPrintable(QStringLiteral("display looks uniform: stddev %1, %2 levels").arg(stddev).arg(levels)));

    // The starter settings were prepared beside the executable and read.
    QVERIFY(QFile::exists(QStringLiteral(ORV_BINARY_DIR "/bin/setting/orv_template_setting.xml")));
    // Only the presence of the files is checked, not a "created" line, since an earlier run in the
    // same directory may have made them.
    QVERIFY(QFile::exists(QStringLiteral(ORV_BINARY_DIR "/bin/setting/sys_setting.xml")));
    QVERIFY2(run.output.contains(QStringLiteral("read_template_pro ok")), qPrintable(run.output));
}

// The picture for the README's learning page: the starter list's first
// template opened for learning while the camera streams.
void TestDemoRun::screenshot_of_the_learning_page()
{
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("learning.png"));
    const Run run = run_demo(kDemo, {QStringLiteral("--auto-open"), QStringLiteral("--learning-page"),
                                     QStringLiteral("--frames"), QStringLiteral("2"), QStringLiteral("--screenshot"),
                                     png});
    QVERIFY2(run.exit_code == 0, qPrintable(run.output));
    const int page = run.output.indexOf(QStringLiteral("demo: showing the learning page"));
    QVERIFY2(page >= 0, qPrintable(run.output));
    // The search starts at the learning page's message, so a screenshot reported before it does
    // not count. Without a later one indexOf() gives -1, which is never above page.
    QVERIFY(run.output.indexOf(QStringLiteral("demo: screenshot"), page) > page);
    QVERIFY(!QImage(png).isNull());
}

void TestDemoRun::screenshot_without_frames_fails()
{
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("none.png"));
    // The camera is never opened, so no frame comes.
    const Run run = run_demo(kDemo, {QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--screenshot"),
                                     png, QStringLiteral("--quit-after"), QStringLiteral("1.5")});
    // Running out of time without the picture is a failure with exit code 1, and no file may be
    // left at the path.
    QVERIFY2(run.exit_code == 1, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("demo: no screenshot: 0 of 3 frames shown in 1.5 s")),
             qPrintable(run.output));
    QVERIFY(!QFile::exists(png));
}

void TestDemoRun::copied_demo_keeps_user_files_and_finds_plugin_on_plugin_path()
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin + QStringLiteral("/setting")));
    const QString demo = bin + QStringLiteral("/orv_demo");
    QVERIFY(QFile::copy(kDemo, demo));
    // A small but readable storage document. The panel has to load it, as the last check shows, so
    // arbitrary bytes would not do here.
    const QByteArray user_list = "<?xml version=\"1.0\"?>\n<opencv_storage>\n<TemplateCount>1</TemplateCount>\n"
                                 "<t0>\n  <name>mine</name>\n  <positive>1</positive></t0>\n</opencv_storage>\n";
    {
        QFile file(bin + QStringLiteral("/setting/orv_template_setting.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(user_list);
    }

    // No plugins/ beside this copy: only Qt's plug-in path leads to the build.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Holds the directory above "designer"; the demo adds that part itself, as the path it reports
    // shows.
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ORV_PLUGIN_DIR));
    const Run run = run_demo(demo, {QStringLiteral("--quit-after"), QStringLiteral("1")}, env);
    QVERIFY2(run.exit_code == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("demo: plug-in " ORV_PLUGIN_DIR "/designer/")),
             qPrintable(run.output));

    QFile kept(bin + QStringLiteral("/setting/orv_template_setting.xml"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a list that was read and written back in another layout would
    // fail too.
    QCOMPARE(kept.readAll(), user_list);
    QVERIFY(QFile::exists(bin + QStringLiteral("/setting/sys_setting.xml")));
    QVERIFY2(run.output.contains(QStringLiteral("demo: created %1/setting/sys_setting.xml").arg(bin)),
             qPrintable(run.output));
    // One run has to tell the two files apart: the missing camera settings are reported as
    // created, the user's list is not.
    QVERIFY(!run.output.contains(QStringLiteral("created %1/setting/orv_template_setting.xml").arg(bin)));
    QVERIFY2(run.output.contains(QStringLiteral("read_template_pro ok")), qPrintable(run.output));
}

void TestDemoRun::fresh_demo_searches_the_starter_fiducial_every_frame()
{
    QTemporaryDir root;
    // The copy starts in an empty directory, so the starter list and its bitmap are made in this
    // very run and no edited template can disturb the search.
    const QString demo = root.filePath(QStringLiteral("orv_demo"));
    QVERIFY(QFile::copy(kDemo, demo));
    const QString png = root.filePath(QStringLiteral("found.png"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ORV_PLUGIN_DIR));
    const Run run = run_demo(demo, {QStringLiteral("--auto-open"), QStringLiteral("--search"), QStringLiteral("0"),
                                    QStringLiteral("--frames"), QStringLiteral("10"), QStringLiteral("--screenshot"),
                                    png, QStringLiteral("--quit-after"), QStringLiteral("60")},
                             env);
    QVERIFY2(run.exit_code == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("demo: created %1/setting/0.bmp").arg(root.path())),
             qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("demo: searching row 0 in every frame")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("pos,x:")), qPrintable(run.output));
    // Looks at the whole output of the run, so a single frame reported without a match fails the
    // test.
    QVERIFY2(!run.output.contains(QStringLiteral("not found")), qPrintable(run.output));

    // The three fiducials drawn in the match colour, the status bar's result.
    const QImage image(png);
    QVERIFY(!image.isNull());
    int marked = 0;
    // The loops cover the 646 x 482 display at the window's top left and leave out the controls.
    for (int y = 0; y < 482; ++y)
        for (int x = 0; x < 646; ++x) {
            const QRgb p = image.pixel(x, y);
            // Counts pixels whose red is well above blue and somewhat above green. The conditional
            // covers both comparisons, so each pixel adds 1 or 0. Red 200, green 150, blue 50
            // counts with 150 and 50; a grey pixel has differences of 0 and does not.
            marked += qRed(p) - qBlue(p) > 90 && qRed(p) - qGreen(p) > 15 ? 1 : 0;
        }
    // Asks for more than 450 pixels, an average of 150 for each of the three marks.
    QVERIFY2(marked > 3 * 150, qPrintable(QString::number(marked)));
}

// Tells the exit codes apart: 1 when the plug-in cannot be loaded, 2 when the command line is
// wrong, 0 for the help text.
void TestDemoRun::refuses_bad_plugin_and_bad_options()
{
    const QString missing = QStringLiteral("/nonexistent/libq_orvctrlplugin.so");
    // The time limit matters only if the demo starts after all; it then ends by itself after 5 s.
    const Run no_plugin = run_demo(kDemo, {QStringLiteral("--plugin-file"), missing, QStringLiteral("--quit-after"),
                                           QStringLiteral("5")});
    QCOMPARE(no_plugin.exit_code, 1);
    QVERIFY2(no_plugin.output.contains(QStringLiteral("demo: ") + missing), qPrintable(no_plugin.output));

    const Run bad = run_demo(kDemo, {QStringLiteral("--frames"), QStringLiteral("none")});
    QCOMPARE(bad.exit_code, 2);
    QVERIFY2(bad.output.contains(QStringLiteral("--frames needs a whole number")), qPrintable(bad.output));

    const Run help = run_demo(kDemo, {QStringLiteral("--help")});
    QCOMPARE(help.exit_code, 0);
    QVERIFY(help.output.contains(QStringLiteral("--auto-open")));
}

// An empty platform leaves QT_QPA_PLATFORM unset. The last column is a piece of text that the
// output must contain.
void TestDemoRun::without_a_display_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("says");
    const QString no_display = QStringLiteral("orv_demo: no display here");
    // Help and version need no window, so they must work with exit code 0 where a plain start is
    // refused.
    QTest::newRow("--help") << QString() << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--auto-open");
    QTest::newRow("--version") << QString() << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("orv_demo 1.0.0");
    QTest::newRow("plain start") << QString() << QStringList() << 2 << no_display;
    QTest::newRow("a screenshot run") << QString()
                                      << QStringList{QStringLiteral("--auto-open"), QStringLiteral("--screenshot"),
                                                     QStringLiteral("x.png")}
                                      << 2 << no_display;
    QTest::newRow("X11 asked for") << QStringLiteral("xcb") << QStringList() << 2 << no_display;
    // Qt tries the platforms of the list in order, and offscreen needs no display. The
    // deliberately wrong --frames shows that the demo got as far as its options: it exits with 2
    // as well, but for another reason.
    QTest::newRow("offscreen after X11") << QStringLiteral("xcb;offscreen") << QStringList{QStringLiteral("--frames"),
                                                                                            QStringLiteral("0")}
                                         << 2 << QStringLiteral("--frames needs a whole number");
}

// Without $DISPLAY and $WAYLAND_DISPLAY Qt would abort the process; the demo
// answers --help and --version, and otherwise says how to run it.
void TestDemoRun::without_a_display()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, args);
    QFETCH(int, exit_code);
    QFETCH(QString, says);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Removed because the tests may themselves run with this variable set, for instance to
    // offscreen, and the demo would inherit it.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    const Run run = run_demo(kDemo, args, env);
    QCOMPARE(run.exit_code, exit_code);
    QVERIFY2(run.output.contains(says), qPrintable(run.output));
    // The last row also exits with 2 but has a display platform, so the hint is demanded only
    // where the message speaks of a missing display.
    if (exit_code == 2 && says.contains(QLatin1String("no display")))
        QVERIFY2(run.output.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")), qPrintable(run.output));
}

QTEST_MAIN(TestDemoRun)
#include "tst_demo_run.moc"
