// The Q_OrvCtrl demo: the panel, loaded from its Qt Designer plug-in, live on
// the camera the process is configured for (the virtual camera by default).

#include "demo_options.h"
#include "frame_watcher.h"
#include "headless_run.h"
#include "log_forwarder.h"
#include "log_pane.h"
#include "main_window.h"
#include "plugin_host.h"
#include "setting_seed.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orv_demo"));

    DemoOptions options;
    QString error;
    QString help;
    if (!parse_demo_options(QApplication::arguments(), options, error, help)) {
        std::fprintf(stderr, "orv_demo: %s\n\n%s", qPrintable(error), qPrintable(help));
        return 2;
    }
    if (options.help) {
        std::printf("%s", qPrintable(help));
        return 0;
    }

    // First, so that the lines of the plug-in's start-up reach the log pane.
    LogForwarder forwarder;

    const QString app_dir = QApplication::applicationDirPath();
    const SeedResult seed = seed_setting_dir(app_dir);
    if (!seed.ok)
        qWarning().noquote() << "demo: setting directory not prepared:" << seed.error;
    for (const QString &name : seed.created)
        qInfo().noquote() << QStringLiteral("demo: created %1/setting/%2").arg(app_dir, name);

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
