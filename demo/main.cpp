// The Q_OrvCtrl demo: the panel, loaded from its Qt Designer plug-in, live on
// the camera the process is configured for (the virtual camera by default).

#include "demo_options.h"
#include "display_check.h"
#include "frame_watcher.h"
#include "headless_run.h"
#include "log_forwarder.h"
#include "log_pane.h"
#include "main_window.h"
#include "plugin_host.h"
#include "setting_seed.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>

#include <cstdio>

namespace {

// Prints the help or the version when asked; false when neither was.
bool answered(const DemoOptions &options, const QString &help)
{
    if (options.help)
        std::printf("%s", qPrintable(help));
    else if (options.version)
        std::printf("orv_demo %s\n", ORV_DEMO_VERSION);
    return options.help || options.version;
}

} // namespace

int main(int argc, char *argv[])
{
    QString error;
    QString help;
    {
        // Before Qt looks for a display: --help and --version work anywhere,
        // and a missing display is explained instead of aborting. Qt's own
        // options are still in the arguments here, so other errors wait for
        // the parse below.
        QCoreApplication before_display(argc, argv);
        DemoOptions early;
        if (parse_demo_options(QCoreApplication::arguments(), early, error, help) && answered(early, help))
            return 0;
        QString no_display;
        if (!display_available(QCoreApplication::arguments(), no_display)) {
            std::fprintf(stderr, "%s", qPrintable(no_display));
            return 2;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orv_demo"));

    DemoOptions options;
    if (!parse_demo_options(QApplication::arguments(), options, error, help)) {
        std::fprintf(stderr, "orv_demo: %s\n\n%s", qPrintable(error), qPrintable(help));
        return 2;
    }
    if (answered(options, help))
        return 0;

    // First, so that the lines of the plug-in's start-up reach the log pane.
    LogForwarder forwarder;

    const QString app_dir = QApplication::applicationDirPath();
    PluginHost host;
    // ORV_DEMO_INSTALLED_PLUGIN_DIR comes from the install rules: where the
    // installed demo finds the installed plug-in.
    const QString widget_name = QStringLiteral("Q_OrvCtrl");
    const bool loaded = options.plugin_file.isEmpty()
                            ? host.load_from(PluginHost::search_dirs(
                                                 app_dir, QStringLiteral(ORV_DEMO_INSTALLED_PLUGIN_DIR)),
                                             widget_name)
                            : host.load_file(options.plugin_file, widget_name);
    if (!loaded) {
        qCritical().noquote() << "demo:" << host.error();
        return 1;
    }
    qInfo().noquote() << "demo: plug-in" << host.file_name();

    bool per_user = false;
    const QString setting_dir = demo_setting_dir(app_dir, QStringLiteral(ORV_DEMO_INSTALLED_PLUGIN_DIR),
                                                 host.file_name(), &per_user);
    // The panel keeps its files where the demo prepared them.
    qputenv("ORV_SETTING_DIR", QDir::toNativeSeparators(setting_dir).toLocal8Bit());
    qInfo().noquote() << QStringLiteral("demo: settings in %1%2")
                             .arg(setting_dir, per_user ? QStringLiteral(" (this user's own)") : QString());
    const SeedResult seed = seed_setting_dir(setting_dir);
    if (!seed.ok)
        qWarning().noquote() << "demo: setting directory not prepared:" << seed.error;
    for (const QString &name : seed.created)
        qInfo().noquote() << QStringLiteral("demo: created %1/%2").arg(setting_dir, name);

    QWidget *panel = host.create_widget(nullptr);
    auto *display = panel->findChild<QLabel *>(QStringLiteral("label_show_image"));
    if (!display) {
        qCritical().noquote() << "demo: the panel has no display label_show_image";
        delete panel;
        return 1;
    }
    MainWindow window(panel, host.file_name());
    QObject::connect(&forwarder, &LogForwarder::message_logged, window.log_pane(),
                     &LogPane::append_message);

    FrameWatcher watcher(display);
    QObject::connect(&watcher, &FrameWatcher::frame_shown, &window, &MainWindow::show_frame_count);
    HeadlessRun run(options, &window, panel, &watcher);
    QObject::connect(&run, &HeadlessRun::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);

    window.show();
    run.start();
    return app.exec();
}
