// The demo host's parts, in process: the starter settings, the plug-in host,
// the log forwarding and the window's status bar.

#include "demo_options.h"
#include "elided_label.h"
#include "file_bytes.h"
#include "log_forwarder.h"
#include "log_pane.h"
#include "main_window.h"
#include "plugin_host.h"
#include "setting_seed.h"

#include <camera_settings_file.h>
#include <orv_log.h>
#include <setting_paths.h>
#include <template_files.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <opencv2/core.hpp>

// QVariant can hold only declared types. The macro specialises a Qt template and so has to stand
// at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(QtMsgType)

namespace {


// Replaces whatever the file held, since WriteOnly truncates. A failed open and a short write both
// give false. The QFile closes when the function returns, so the caller can read the bytes back at
// once.
bool write_all(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The pattern leaves both ends of the name open, so a platform's prefix and suffix such as lib and
// .so also match. With no match, or no such directory, the result is an empty string; the check
// comes first because constFirst needs a non-empty list.
QString built_plugin()
{
    const QFileInfoList files = QDir(QStringLiteral(ORV_PLUGIN_DIR "/designer"))
                                    .entryInfoList({QStringLiteral("*q_orvctrlplugin*")}, QDir::Files);
    return files.isEmpty() ? QString() : files.constFirst().filePath();
}

// The demo's window on the starter settings beside this program (which the
// panel reads), its panel made by the built plug-in; the settings go with it.
class StarterWindow
{
public:
    // The steps depend on each other: old settings go first so that seeding starts from nothing,
    // and the panel is created last, when its settings are in place. A failure leaves the window
    // null and keeps the reason, because a QVERIFY in here would leave just the constructor. Tests
    // therefore check window() before use and print error().
    StarterWindow()
    {
        QDir(dir()).removeRecursively();
        if (!seed_setting_dir(dir()).ok)
            m_error = QStringLiteral("starter settings not prepared");
        else if (!m_host.load_file(built_plugin(), QStringLiteral("Q_OrvCtrl")))
            m_error = m_host.error();
        else
            m_window = std::make_unique<MainWindow>(m_host.create_widget(nullptr), m_host.file_name());
    }
    // The window goes before the directory, so the panel is already destroyed when its settings
    // are removed.
    ~StarterWindow()
    {
        m_window.reset();
        QDir(dir()).removeRecursively();
    }
    // Each instance clears and removes the same fixed directory, so a second one alive at the same
    // time would take the settings away from the first.
    StarterWindow(const StarterWindow &) = delete;
    StarterWindow &operator=(const StarterWindow &) = delete;

    MainWindow *window() const { return m_window.get(); }
    QString error() const { return m_error; }

private:
    // Fixed by the location of the test program, not a temporary directory, so a run that is cut
    // short can leave it behind. The constructor therefore clears it before seeding.
    static QString dir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/setting"); }

    // Declared before the window, so it is destroyed after it: the panel's code comes from the
    // plug-in this host loaded.
    PluginHost m_host;
    std::unique_ptr<MainWindow> m_window;
    QString m_error;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot with a partner ending
// in _data runs once per row of that partner's table, and QFETCH picks the row's columns by name
// and exact type.
class TestDemoCore : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. QSignalSpy and queued connections look the argument type up
    // by its name, so the message type must be registered before either meets
    // LogForwarder::message_logged.
    void initTestCase() { qRegisterMetaType<QtMsgType>("QtMsgType"); }

    void seed_fresh_directory_is_read_by_the_panel_code();
    void seed_keeps_user_files_data();
    void seed_keeps_user_files();
    void seed_fails_when_setting_is_a_file();
    void setting_dir_where_the_demo_runs_data();
    void setting_dir_where_the_demo_runs();

    void options_data();
    void options();
    void search_option_data();
    void search_option();
    void view_options_data();
    void view_options();

    void plugin_host_creates_the_panel();
    void plugin_host_refuses_data();
    void plugin_host_refuses();
    void plugin_host_search_dirs();

    void forwarder_delivers_lines_from_other_threads_in_order();
    void forwarder_restores_previous_handler();
    void log_pane_hides_frame_lines_until_asked();

    void status_bar_follows_the_panels_mouse_signal();
    void status_bar_shows_search_results_and_rate();
    void status_bar_fields_are_whole_or_elided_data();
    void status_bar_fields_are_whole_or_elided();
};

// Seeds an empty place, reads the result back with the orv readers instead of comparing bytes,
// then seeds again to show that a second run changes nothing.
void TestDemoCore::seed_fresh_directory_is_read_by_the_panel_code()
{
    QTemporaryDir app;
    QVERIFY(app.isValid());
    const SeedResult first = seed_setting_dir(app.path() + QStringLiteral("/setting"));
    QVERIFY2(first.ok, qPrintable(first.error));
    // Comparing lists also fixes the order: the settings files first, then the bitmaps.
    QCOMPARE(first.created, starter_file_names() + starter_bitmap_names());
    for (const QString &name : starter_file_names()) {
        // The owner has to be able to save over a starter file later, and other users to read it.
        const QFileDevice::Permissions p = QFile::permissions(app.path() + QStringLiteral("/setting/") + name);
        QVERIFY2((p & QFileDevice::WriteOwner) && (p & QFileDevice::ReadOther), qPrintable(name));
    }

    QList<CTemplateProperty> list;
    QVERIFY(orv::read_template_pro_list(list, orv::template_list_path(app.path())));
    QVERIFY(list.size() >= 3);
    for (const CTemplateProperty &t : qAsConst(list)) {
        QVERIFY(!t.name.empty());
        // The file holds deviations of 10: -10..+10 degrees, 90..110 %.
        QCOMPARE(t.degree_start, 90);
        // Angles come back shifted by 100, so -10 degrees reads as 90 and +10 degrees as 110. That
        // is why they show the same numbers as the scale in per cent.
        QCOMPARE(t.degree_end, 110);
        QCOMPARE(t.scale_start, 90);
        QCOMPARE(t.scale_end, 110);
        QCOMPARE(t.grad_th, 0);
        QCOMPARE(t.positive, 1);
        QCOMPARE(int(t.cen_type), int(cen_shape));
    }
    QCOMPARE(QString::fromStdString(list.at(0).name), QStringLiteral("fiducial"));
    // Its first slot comes learnt, as an 8-bit grey bitmap the panel reads.
    const cv::Mat fiducial = orv::read_template_img(orv::template_bitmap_path(app.path(), 0));
    QCOMPARE(fiducial.type(), CV_8UC1);
    QVERIFY(fiducial.cols >= 32 && fiducial.rows >= 32);

    CCameraSet loaded;
    // A value the defaults do not have. If the reader left the width alone, the comparison below
    // would see -1 instead of passing on the constructor's own default.
    loaded.cam_w = -1;
    QVERIFY(orv::read_sys_set(loaded, orv::sys_setting_path(app.path())));
    const CCameraSet defaults;
    QCOMPARE(loaded.cam_w, defaults.cam_w);
    QCOMPARE(loaded.cam_h, defaults.cam_h);
    QCOMPARE(loaded.cam_show_w, defaults.cam_show_w);
    QCOMPARE(loaded.cam_show_h, defaults.cam_show_h);
    QCOMPARE(loaded.triger_mode_on, defaults.triger_mode_on);
    QCOMPARE(loaded.cam_mode, defaults.cam_mode);
    QCOMPARE(loaded.exp_time, defaults.exp_time);
    QCOMPARE(loaded.gray, defaults.gray);
    QCOMPARE(loaded.ip_str, defaults.ip_str);

    // A second start finds everything in place and writes nothing.
    const SeedResult second = seed_setting_dir(app.path() + QStringLiteral("/setting"));
    QVERIFY(second.ok);
    QVERIFY(second.created.isEmpty());
    // Two settings files and one bitmap. A further visible file left by either run would raise the
    // count.
    QCOMPARE(QDir(app.path() + QStringLiteral("/setting")).entryList(QDir::Files).size(), 3);
}

// Covers each file alone and both together; the case with neither is the fresh directory test
// above.
void TestDemoCore::seed_keeps_user_files_data()
{
    QTest::addColumn<QStringList>("user_files");
    QTest::newRow("template list") << QStringList{QStringLiteral("orv_template_setting.xml")};
    QTest::newRow("camera settings") << QStringList{QStringLiteral("sys_setting.xml")};
    QTest::newRow("both") << starter_file_names();
}

void TestDemoCore::seed_keeps_user_files()
{
    QFETCH(QStringList, user_files);
    QTemporaryDir app;
    QVERIFY(QDir(app.path()).mkdir(QStringLiteral("setting")));
    // Deliberately not XML. Seeding must succeed and keep these bytes, so what counts is that the
    // file exists, not that it can be parsed.
    const QByteArray user_bytes("user's own file, not a storage document\n");
    for (const QString &name : user_files)
        QVERIFY(write_all(app.path() + QStringLiteral("/setting/") + name, user_bytes));

    const SeedResult seed = seed_setting_dir(app.path() + QStringLiteral("/setting"));
    QVERIFY2(seed.ok, qPrintable(seed.error));
    for (const QString &name : starter_file_names()) {
        const QByteArray bytes = file_bytes(app.path() + QStringLiteral("/setting/") + name);
        // A file the user had must be unchanged and missing from the created list; one the user
        // lacked must be new XML and named in that list. Checking both sides catches a wrong
        // report as well as a wrong file.
        if (user_files.contains(name)) {
            QCOMPARE(bytes, user_bytes);
            QVERIFY(!seed.created.contains(name));
        } else {
            QVERIFY(bytes.startsWith("<?xml"));
            QVERIFY(seed.created.contains(name));
        }
    }
    // The starter bitmap comes only with the starter list; no staging file
    // is left behind.
    const bool own_list = user_files.contains(QStringLiteral("orv_template_setting.xml"));
    // With only the camera settings supplied, the list and its bitmap are added, which makes 3
    // files. With the user's own list there is no bitmap, so the two XML files are all there is.
    QCOMPARE(QFile::exists(app.path() + QStringLiteral("/setting/0.bmp")), !own_list);
    QCOMPARE(QDir(app.path() + QStringLiteral("/setting")).entryList(QDir::Files).size(), own_list ? 2 : 3);
}

void TestDemoCore::setting_dir_where_the_demo_runs_data()
{
    // Where the plug-in was loaded from: "installed" the directory the
    // install rules name beside the demo, "elsewhere" another one.
    QTest::addColumn<QString>("plugin_from");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected"); // "app:" beside the demo, "user:" the user's data
    QTest::addColumn<bool>("per_user");
    // The null string in the second column means that the variable is not set at all; the test
    // tells this by isNull(). The prefixes in the third column are resolved in the test, because
    // the real paths are known only at run time.
    QTest::newRow("installed: the user's own") << "installed" << QString() << "user:setting" << true;
    QTest::newRow("build tree: beside the demo") << "elsewhere" << QString() << "app:setting" << false;
    QTest::newRow("named, installed") << "installed" << QStringLiteral("/srv/orv/setting") << "/srv/orv/setting"
                                      << false;
    QTest::newRow("named, elsewhere") << "elsewhere" << QStringLiteral("/srv/orv/setting") << "/srv/orv/setting"
                                      << false;
}

void TestDemoCore::setting_dir_where_the_demo_runs()
{
    QFETCH(QString, plugin_from);
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    QFETCH(bool, per_user);
    QTemporaryDir root;
    // Only the directories are made. The plug-in file itself does not exist, as nothing here loads
    // it and its path alone is passed on.
    for (const char *dir : {"bin", "lib/designer", "plugins/designer"})
        QVERIFY(QDir(root.path()).mkpath(QLatin1String(dir)));
    const QString bin = root.path() + QStringLiteral("/bin");
    const QString plugin = root.path() + (plugin_from == QStringLiteral("installed") ? QStringLiteral("/lib/designer")
                                                                                     : QStringLiteral("/plugins/designer"))
                           + QStringLiteral("/libq_orvctrlplugin.so");
    const QByteArray before = qgetenv("ORV_SETTING_DIR");
    // Kept apart from the value, because an unset variable and one set to an empty string both
    // read as empty bytes.
    const bool was_set = qEnvironmentVariableIsSet("ORV_SETTING_DIR");
    // A failing QCOMPARE returns from the function at once. The guard puts the variable back on
    // that way out too, so later rows and tests see the environment they started with.
    const auto restore = qScopeGuard([&] {
        if (was_set)
            qputenv("ORV_SETTING_DIR", before);
        else
            qunsetenv("ORV_SETTING_DIR");
    });
    if (variable.isNull())
        qunsetenv("ORV_SETTING_DIR");
    else
        qputenv("ORV_SETTING_DIR", variable.toLocal8Bit());
    // Cuts the prefix and puts the real base in its place: "app:setting" loses 4 characters and
    // becomes the bin directory plus "/setting", "user:setting" loses 5. The absolute paths match
    // neither prefix and stay as they are.
    if (expected.startsWith(QStringLiteral("app:")))
        expected = bin + QLatin1Char('/') + expected.mid(4);
    else if (expected.startsWith(QStringLiteral("user:")))
        expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + expected.mid(5);
    // Starts as the opposite of the expected answer, so the comparison passes only if the function
    // sets the flag in both cases.
    bool user = !per_user;
    QCOMPARE(demo_setting_dir(bin, QStringLiteral("../lib/designer"), plugin, &user), expected);
    QCOMPARE(user, per_user);
    // The same, the install rules naming an absolute directory.
    QCOMPARE(demo_setting_dir(bin, root.path() + QStringLiteral("/lib/designer"), plugin), expected);
    // The per-user directory has to lie outside the installed tree.
    if (per_user)
        QVERIFY(!expected.startsWith(root.path()));
}

void TestDemoCore::seed_fails_when_setting_is_a_file()
{
    QTemporaryDir app;
    // A plain file occupies the name the directory needs, so the directory cannot be made. The
    // result must then carry an error that mentions the path and an empty created list.
    QVERIFY(write_all(app.path() + QStringLiteral("/setting"), "x"));
    const SeedResult seed = seed_setting_dir(app.path() + QStringLiteral("/setting"));
    QVERIFY(!seed.ok);
    QVERIFY(seed.error.contains(QStringLiteral("setting")));
    QVERIFY(seed.created.isEmpty());
}

// In rows with ok false the columns after it are only filler: options() returns before it fetches
// them.
void TestDemoCore::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("screenshot");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("quit_after");
    QTest::addColumn<bool>("auto_open");

    QTest::newRow("none") << QStringList{} << true << QString() << 5 << 0.0 << false;
    QTest::newRow("screenshot waits 60 s by default")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("a.png")} << true
        << QStringLiteral("a.png") << 5 << kScreenshotDefaultTimeout << false;
    // Mixes the two spellings, "--name value" and "--name=value". It also gives a screenshot
    // together with an explicit time, and the 2.5 s must win over the screenshot's default
    // timeout.
    QTest::newRow("all") << QStringList{QStringLiteral("--auto-open"), QStringLiteral("--plugin-file"),
                                        QStringLiteral("/p/libq_orvctrlplugin.so"), QStringLiteral("--frames"),
                                        QStringLiteral("3"), QStringLiteral("--screenshot=b.png"),
                                        QStringLiteral("--quit-after"), QStringLiteral("2.5")}
                         << true << QStringLiteral("b.png") << 3 << 2.5 << true;
    QTest::newRow("frames 0") << QStringList{QStringLiteral("--frames"), QStringLiteral("0")} << false
                              << QString() << 0 << 0.0 << false;
    QTest::newRow("frames text") << QStringList{QStringLiteral("--frames"), QStringLiteral("many")} << false
                                 << QString() << 0 << 0.0 << false;
    QTest::newRow("negative time") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("-1")}
                                   << false << QString() << 5 << 0.0 << false;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast")} << false << QString() << 5
                                    << 0.0 << false;
    QTest::newRow("stray argument") << QStringList{QStringLiteral("file.ui")} << false << QString() << 5
                                    << 0.0 << false;
}

void TestDemoCore::search_option_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("row");
    // -1 stands for no search requested. Giving -1 on the command line is refused all the same, as
    // the "negative" row shows.
    QTest::newRow("not given") << QStringList{} << true << -1;
    QTest::newRow("row 2") << QStringList{QStringLiteral("--search"), QStringLiteral("2")} << true << 2;
    QTest::newRow("row 0") << QStringList{QStringLiteral("--search=0")} << true << 0;
    QTest::newRow("negative") << QStringList{QStringLiteral("--search"), QStringLiteral("-1")} << false << -1;
    QTest::newRow("text") << QStringList{QStringLiteral("--search"), QStringLiteral("fiducial")} << false << -1;
    QTest::newRow("missing row") << QStringList{QStringLiteral("--search")} << false << -1;
}

void TestDemoCore::search_option()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(int, row);
    DemoOptions options;
    QString error;
    QString help;
    // The parser expects a full argument list, whose first entry is the program's name and not an
    // option.
    args.prepend(QStringLiteral("orv_demo"));
    QCOMPARE(parse_demo_options(args, options, error, help), ok);
    QVERIFY(help.contains(QStringLiteral("--search")));
    // The error text is empty exactly when parsing succeeds. The help text is filled in both
    // cases, which the line above relies on for the failing rows.
    QCOMPARE(error.isEmpty(), ok);
    if (ok)
        QCOMPARE(options.search_row, row);
}

void TestDemoCore::view_options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("notches");
    QTest::addColumn<bool>("instances");
    QTest::newRow("neither") << QStringList{} << true << 0 << false;
    QTest::newRow("8x and the table") << QStringList{QStringLiteral("--zoom"), QStringLiteral("16"),
                                                     QStringLiteral("--instances")}
                                      << true << 16 << true;
    // Leaving the option out gives 0 notches, yet 0 given explicitly is refused, as is 41.
    QTest::newRow("zoom 0") << QStringList{QStringLiteral("--zoom=0")} << false << 0 << false;
    QTest::newRow("zoom 41") << QStringList{QStringLiteral("--zoom=41")} << false << 0 << false;
    QTest::newRow("zoom text") << QStringList{QStringLiteral("--zoom"), QStringLiteral("much")} << false << 0 << false;
}

void TestDemoCore::view_options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(int, notches);
    QFETCH(bool, instances);
    DemoOptions options;
    QString error;
    QString help;
    args.prepend(QStringLiteral("orv_demo"));
    QCOMPARE(parse_demo_options(args, options, error, help), ok);
    QVERIFY(help.contains(QStringLiteral("--zoom")) && help.contains(QStringLiteral("--instances")));
    QCOMPARE(error.isEmpty(), ok);
    if (!ok)
        return;
    QCOMPARE(options.zoom_notches, notches);
    QCOMPARE(options.instances, instances);
}

void TestDemoCore::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    DemoOptions options;
    QString error;
    QString help;
    args.prepend(QStringLiteral("orv_demo"));
    QCOMPARE(parse_demo_options(args, options, error, help), ok);
    QVERIFY(help.contains(QStringLiteral("--screenshot")));
    // The options are not looked at after a failed parse; only the error and the help text count
    // then.
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(QString, screenshot);
    QFETCH(int, frames);
    QFETCH(double, quit_after);
    QFETCH(bool, auto_open);
    QCOMPARE(options.screenshot, screenshot);
    QCOMPARE(options.frames, frames);
    QCOMPARE(options.quit_after, quit_after);
    QCOMPARE(options.auto_open, auto_open);
    // Only the "all" row has auto_open set, and it is also the only row that names a plug-in file,
    // so the flag serves to choose the expected path.
    QCOMPARE(options.plugin_file, auto_open ? QStringLiteral("/p/libq_orvctrlplugin.so") : QString());
}

void TestDemoCore::plugin_host_creates_the_panel()
{
    const QString file = built_plugin();
    QVERIFY2(!file.isEmpty(), "the plug-in is not built");
    PluginHost host;
    QVERIFY2(host.load_from({QStringLiteral(ORV_PLUGIN_DIR "/designer")}, QStringLiteral("Q_OrvCtrl")),
             qPrintable(host.error()));
    // The host may reach the file by another spelling of the path or through a link, so both sides
    // are made canonical before they are compared.
    QCOMPARE(QFileInfo(host.file_name()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());

    // Created without a parent, so the test owns the widget. It is declared after the host and
    // therefore destroyed before it.
    std::unique_ptr<QWidget> panel(host.create_widget(nullptr));
    QVERIFY(panel);
    QCOMPARE(panel->metaObject()->className(), "Q_OrvCtrl");
    // The panel's class is not known to this program at compile time, so its children are found by
    // object name. Renaming them in the panel breaks lookups like these.
    QVERIFY(panel->findChild<QLabel *>(QStringLiteral("label_show_image")));
    QVERIFY(panel->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open")));
    // Each call makes an independent widget.
    std::unique_ptr<QWidget> second(host.create_widget(nullptr));
    QVERIFY(second && second.get() != panel.get());
}

void TestDemoCore::plugin_host_refuses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/libq_orvctrlplugin.so")
                                  << QStringLiteral("Q_OrvCtrl") << QStringLiteral("not a Qt plug-in");
    // A real shared library, but not a plug-in. It must be refused with the same reason as a file
    // that is missing.
    QTest::newRow("plain library") << QStringLiteral(ORV_BINARY_DIR "/lib/libq_orvctrl.so")
                                   << QStringLiteral("Q_OrvCtrl") << QStringLiteral("not a Qt plug-in");
    // Here the plug-in itself is good and only the requested widget is not among those it offers.
    QTest::newRow("other widget") << built_plugin() << QStringLiteral("QLabel")
                                  << QStringLiteral("offers no widget QLabel");
}

void TestDemoCore::plugin_host_refuses()
{
    QFETCH(QString, file);
    QFETCH(QString, widget);
    QFETCH(QString, reason);
    PluginHost host;
    QVERIFY(!host.load_file(file, widget));
    QVERIFY2(host.error().contains(file) && host.error().contains(reason), qPrintable(host.error()));
    // After a refused load the host gives a null widget, which a caller has to check for.
    QVERIFY(!host.create_widget(nullptr));

    QTemporaryDir empty;
    // The same host is used again, so its error must now describe this search and not the refused
    // file from before.
    QVERIFY(!host.load_from({empty.path()}, QStringLiteral("Q_OrvCtrl")));
    QVERIFY2(host.error().contains(QStringLiteral("no q_orvctrlplugin plug-in in ") + empty.path()),
             qPrintable(host.error()));
}

void TestDemoCore::plugin_host_search_dirs()
{
    QTemporaryDir extra;
    // Library paths belong to the whole application, so the extra one is taken out again below to
    // keep it from the later tests.
    QCoreApplication::addLibraryPath(extra.path());
    const QStringList dirs = PluginHost::search_dirs(QStringLiteral("/opt/orv/bin"), QStringLiteral("../plugins/x"));
    // Relative parts are resolved against the program's directory and cleaned: "/opt/orv/bin" with
    // "../plugins/x" gives "/opt/orv/plugins/x". The fixed neighbour directory comes first and the
    // one from the install rules second.
    QCOMPARE(dirs.value(0), QStringLiteral("/opt/orv/plugins/designer"));
    QCOMPARE(dirs.value(1), QStringLiteral("/opt/orv/plugins/x"));
    QVERIFY(dirs.contains(extra.path() + QStringLiteral("/designer")));
    QStringList unique = dirs;
    // removeDuplicates() returns how many entries it dropped, so 0 means that no directory is
    // listed twice.
    QCOMPARE(unique.removeDuplicates(), 0);
    QCoreApplication::removeLibraryPath(extra.path());

    const QStringList absolute = PluginHost::search_dirs(QStringLiteral("/opt/orv/bin"), QStringLiteral("/srv/designer"));
    QCOMPARE(absolute.value(1), QStringLiteral("/srv/designer"));
    // An empty install directory joined to the program's directory would name that directory
    // itself; it must be left out of the search instead.
    QVERIFY(!PluginHost::search_dirs(QStringLiteral("/opt/orv/bin"), QString()).contains(QStringLiteral("/opt/orv/bin")));
}

void TestDemoCore::forwarder_delivers_lines_from_other_threads_in_order()
{
    LogForwarder forwarder;
    QStringList texts;
    QStringList categories;
    QList<QThread *> threads;
    // With this object as the context, the lambda runs in the test's own thread even for a line
    // logged elsewhere, so the three lists need no lock.
    connect(&forwarder, &LogForwarder::message_logged, this,
            [&](QtMsgType, const QString &text, const QString &source, const QString &category) {
                texts << text;
                categories << category;
                threads << QThread::currentThread();
                // The source is the bare file name and the line number. In release builds Qt fills
                // in the file only when QT_MESSAGELOGCONTEXT is defined. A failure here leaves
                // just the lambda, but still marks the test as failed.
                QVERIFY(source.startsWith(QStringLiteral("tst_demo_core.cpp:")));
            });
    std::unique_ptr<QThread> worker(QThread::create([] {
        for (int i = 0; i < 50; ++i)
            qDebug().noquote() << QStringLiteral("line %1").arg(i);
    }));
    worker->start();
    QVERIFY(worker->wait(10000));
    qCWarning(orv_log_panel).noquote() << "read_sys_set open error\n";
    QTRY_COMPARE(texts.size(), 51);
    QCOMPARE(categories.first(), QStringLiteral("default"));
    QCOMPARE(categories.last(), QStringLiteral("orv.panel"));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(texts.at(i), QStringLiteral("line %1").arg(i));
    QCOMPARE(texts.last(), QStringLiteral("read_sys_set open error\n"));
    for (QThread *thread : qAsConst(threads))
        QCOMPARE(thread, QThread::currentThread());
}

namespace {
QStringList previous_lines;
// A message handler is a plain function pointer and cannot capture anything, so the lines it
// gathers are kept outside the test.
void previous_handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    previous_lines << message;
}
} // namespace

void TestDemoCore::forwarder_restores_previous_handler()
{
    // Builds a chain: this handler is put in first, then the forwarder goes on top of it for the
    // length of the inner block.
    const QtMessageHandler original = qInstallMessageHandler(&previous_handler);
    previous_lines.clear();
    {
        LogForwarder forwarder;
        QSignalSpy spy(&forwarder, &LogForwarder::message_logged);
        qDebug().noquote() << "while forwarding";
        // The earlier handler has the line as soon as qDebug() returns, so it is compared
        // directly, while the signal is given time to arrive.
        QCOMPARE(previous_lines, QStringList{QStringLiteral("while forwarding")});
        QTRY_COMPARE(spy.count(), 1);
    }
    qDebug().noquote() << "after";
    // The second line arrives exactly once, and the forwarder is gone by then: its destructor put
    // the earlier handler back.
    QCOMPARE(previous_lines, (QStringList{QStringLiteral("while forwarding"), QStringLiteral("after")}));
    qInstallMessageHandler(original);
}

void TestDemoCore::log_pane_hides_frame_lines_until_asked()
{
    const QString frame = QStringLiteral("orv.panel.frame");
    LogPane pane;
    QSignalSpy frames(&pane, &LogPane::frame_line);
    pane.append_message(QtDebugMsg, QStringLiteral("GXInitLib ok"), QStringLiteral("qcamerainterface.cpp:10"),
                        QStringLiteral("orv.camera"));
    pane.append_message(QtDebugMsg, QStringLiteral("w:1292,h:964,c:1"), QString(), frame);
    pane.append_message(QtWarningMsg, QStringLiteral("read_sys_set open error\n"), QString(),
                        QStringLiteral("orv.panel"));
    // The signal comes for a line of the frame category even while the pane does not show it. The
    // status bar test below drives its searches this way.
    QCOMPARE(frames.count(), 1);
    QString text = pane.text();
    QVERIFY(text.contains(QStringLiteral("GXInitLib ok    [qcamerainterface.cpp:10]")));
    QVERIFY(text.contains(QStringLiteral("warning: read_sys_set open error")));
    QVERIFY(!text.contains(QStringLiteral("w:1292")));
    QCOMPARE(text.count(QLatin1Char('\n')), 1); // two lines, the line feed of the text dropped

    auto *show = pane.findChild<QCheckBox *>();
    QVERIFY(show);
    show->setChecked(true);
    pane.append_message(QtDebugMsg, QStringLiteral("w:646,h:482,c:3"), QString(), frame);
    // Ticking the box changes what is shown, not what is signalled: one more frame line, one more
    // signal.
    QCOMPARE(frames.count(), 2);
    QVERIFY(pane.text().contains(QStringLiteral("w:646,h:482,c:3")));

    // The category decides, not the text.
    show->setChecked(false);
    pane.append_message(QtDebugMsg, QStringLiteral("w:1,h:2,c:3"), QString(), QStringLiteral("default"));
    pane.append_message(QtDebugMsg, QStringLiteral("pos,x:200.5,y:120"), QString(), frame);
    QCOMPARE(frames.count(), 3);
    QVERIFY(pane.text().contains(QStringLiteral("w:1,h:2,c:3")));
    QVERIFY(!pane.text().contains(QStringLiteral("pos,x:200.5")));
    // "orv.panel" is the beginning of the frame category's name, so a match by prefix in the wrong
    // direction would hide the panel's ordinary messages.
    QVERIFY(!is_frame_category(QStringLiteral("orv.panel")));
}

void TestDemoCore::status_bar_follows_the_panels_mouse_signal()
{
    PluginHost host;
    QVERIFY2(host.load_file(built_plugin(), QStringLiteral("Q_OrvCtrl")), qPrintable(host.error()));
    MainWindow window(host.create_widget(nullptr), host.file_name());
    QVERIFY(window.mouse_connected());
    window.show();
    // Before the window is shown it may have no native window, and windowHandle() would then be
    // null in the mouse moves below.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget *panel = window.panel();
    QCOMPARE(panel->mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
    // Through the window, as a real mouse move arrives.
    QTest::mouseMove(window.windowHandle(), panel->mapTo(&window, QPoint(123, 45)));
    const QList<QLabel *> labels = window.statusBar()->findChildren<QLabel *>();
    // Looks for an exact text in any label, so the test does not depend on the order of the fields
    // in the bar.
    auto shows = [&](const QString &text) {
        for (QLabel *label : labels) {
            if (label->text() == text)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(shows(QStringLiteral("x 123, y 45")));
    // Between the display and the tabs: the panel itself, outside the display.
    QTest::mouseMove(window.windowHandle(), panel->mapTo(&window, QPoint(652, 300)));
    QTRY_VERIFY(shows(QStringLiteral("x 652, y 300")));
    QVERIFY(shows(QFileInfo(built_plugin()).fileName()));
}

void TestDemoCore::status_bar_shows_search_results_and_rate()
{
    const QString app_dir = QCoreApplication::applicationDirPath();
    StarterWindow starter;
    QVERIFY2(starter.window(), qPrintable(starter.error()));
    MainWindow &window = *starter.window();
    QVERIFY(window.search_connected());
    QWidget *panel = window.panel();
    const auto shows = [&](const QString &start) {
        for (QLabel *label : window.statusBar()->findChildren<QLabel *>()) {
            // An elided label may show a shortened text, so its full text is compared instead.
            // Otherwise the result would depend on the width of the bar.
            auto *elided = qobject_cast<ElidedLabel *>(label);
            if ((elided ? elided->full_text() : label->text()).startsWith(start))
                return true;
        }
        return false;
    };

    // The starter fiducial on a plain picture, its centre at 547.5, 447.5.
    const cv::Mat fiducial = orv::read_template_img(orv::template_bitmap_path(app_dir, 0));
    QCOMPARE(fiducial.cols, 96);
    cv::Mat frame(964, 1292, CV_8UC1, cv::Scalar(fiducial.at<uchar>(0, 0)));
    // Pixel centres count as whole numbers, so 96 pixels from column 500 have their middle at 500
    // + 95 / 2 = 547.5, and from row 400 at 447.5. The background takes the grey of the template's
    // own top-left pixel.
    fiducial.copyTo(frame(cv::Rect(500, 400, 96, 96)));
    // The panel's slots are called by name, since its class comes from the plug-in. The type names
    // in Q_ARG must match the slot's signature, and the direct connection is what allows a return
    // value in the searches below.
    QVERIFY(QMetaObject::invokeMethod(panel, "set_cam_img", Qt::DirectConnection, Q_ARG(cv::Mat *, &frame)));
    QVariantList matches;
    QVERIFY(QMetaObject::invokeMethod(panel, "search", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, matches),
                                      Q_ARG(int, 0)));
    QCOMPARE(matches.size(), 1);
    QVERIFY(shows(QStringLiteral("found: x 547.5 y 447.5, ")));
    QVERIFY(QMetaObject::invokeMethod(panel, "search", Qt::DirectConnection, Q_RETURN_ARG(QVariantList, matches),
                                      Q_ARG(int, 1)));
    QVERIFY(shows(QStringLiteral("not found")));

    // Every frame line searches the selected template once, while ticked.
    auto *list = panel->findChild<QAbstractItemView *>(QStringLiteral("listView_temp"));
    list->setCurrentIndex(list->model()->index(0, 0));
    // The string form of the signal is needed because the panel's class is not declared in this
    // program.
    QSignalSpy done(panel, SIGNAL(sig_search_done(bool, QVariantList)));
    // Stands in for a running camera: each line in the frame category makes the pane emit
    // frame_line, and the wait lets the events run and spaces the searches.
    const auto frame_lines = [&](int n) {
        for (int i = 0; i < n; ++i) {
            window.log_pane()->append_message(QtDebugMsg, QStringLiteral("w:1292,h:964,c:1"), QString(),
                                              QStringLiteral("orv.panel.frame"));
            QTest::qWait(20);
        }
    };
    frame_lines(2);
    // Without the tick, frame lines start no search, even with a template selected.
    QCOMPARE(done.count(), 0);
    window.search_every_frame()->setChecked(true);
    frame_lines(5);
    QCOMPARE(done.count(), 5);
    QVERIFY(done.last().at(0).toBool());
    QVERIFY(shows(QStringLiteral("found: x 547.5")));
    const QRegularExpression rate(QStringLiteral("^([0-9.]+) searches/s$"));
    // Stays 0 if no label has the form of a rate, and the lower bound below then fails. Waits of
    // 20 ms allow about 50 searches per second at best; the limits of 5 and 60 leave room for slow
    // machines and timer slack.
    double per_second = 0;
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>()) {
        const QRegularExpressionMatch m = rate.match(label->text());
        if (m.hasMatch())
            per_second = m.captured(1).toDouble();
    }
    // Five searches some 20 ms apart.
    QVERIFY2(per_second > 5 && per_second < 60, qPrintable(QString::number(per_second)));
    window.search_every_frame()->setChecked(false);
    frame_lines(2);
    QCOMPARE(done.count(), 5);
}

void TestDemoCore::status_bar_fields_are_whole_or_elided_data()
{
    QTest::addColumn<QVariantList>("matches");
    QTest::addColumn<QString>("result");
    // Builds one match with the keys the window reads. The score of 0.999 is there to be rounded
    // and appears as 100 %.
    const auto match = [](double x, double y, double angle) {
        return QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("angle"), angle},
                           {QStringLiteral("score"), 0.999}};
    };
    QTest::newRow("none") << QVariantList() << QStringLiteral("not found");
    // -0.04 rounds to zero at one decimal and must be shown as 0.0, without a minus sign.
    QTest::newRow("one, a hair below 0°") << QVariantList{match(547.5, 447.5, -0.04)}
                                         << QStringLiteral("found: x 547.5 y 447.5, 0.0°, score 100 %");
    // The three scores are equal, and the text gives the values of the first entry. Its angle of
    // -12.46 is rounded to -12.5.
    QTest::newRow("three, the widest")
        << QVariantList{match(1095.5, 823.5, -12.46), match(190.5, 128.5, 0.0), match(1095.5, 128.5, 0.0)}
        << QStringLiteral("found 3, best: x 1095.5 y 823.5, -12.5°, score 100 %");
}

// At the window's own size, searching every frame: each field of the bar
// shows its text whole, or the result cut with "…" and whole in its tip.
void TestDemoCore::status_bar_fields_are_whole_or_elided()
{
    QFETCH(QVariantList, matches);
    QFETCH(QString, result);
    StarterWindow starter;
    QVERIFY2(starter.window(), qPrintable(starter.error()));
    MainWindow &window = *starter.window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.search_every_frame()->setChecked(true);
    // Handed over directly, without a picture or a search, so the text can be made as wide as the
    // row wants.
    window.show_search_result(!matches.isEmpty(), matches);
    // Lets the layout react to the new texts; the widths measured below would otherwise be those
    // from before.
    QApplication::processEvents();

    ElidedLabel *shown_result = nullptr;
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>()) {
        // A hidden label may not have been laid out for its text, so its width says nothing.
        if (!label->isVisible())
            continue;
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("\"%1\" in %2 px").arg(label->text()).arg(label->contentsRect().width())));
        if (auto *elided = qobject_cast<ElidedLabel *>(label))
            shown_result = elided;
    }
    QVERIFY(shown_result);
    QCOMPARE(shown_result->full_text(), result);
    const QString text = shown_result->text();
    if (text == result) {
        QVERIFY(shown_result->toolTip().isEmpty());
    } else {
        // The ellipsis is a single character. With it removed, the rest must be the beginning of
        // the full result, so the cut is at the end and nothing else is altered.
        QVERIFY2(text.endsWith(QStringLiteral("…")) && result.startsWith(text.chopped(1)), qPrintable(text));
        QCOMPARE(shown_result->toolTip(), result);
    }
    // The tick box shares the bar with the labels and must not be squeezed below the width it asks
    // for.
    QCheckBox *every = window.search_every_frame();
    QVERIFY(every->width() >= every->sizeHint().width());
}

// Creates a QApplication, which the widgets in these tests need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDemoCore)
#include "tst_demo_core.moc"
