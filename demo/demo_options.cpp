/*
 * Turns the demo's command line into a DemoOptions: the known options are registered, the help
 * text is made from them, the arguments are parsed, and then the values are copied and checked one
 * after the other. The first bad value ends the work with a message in `error`, and by then
 * `options` may already be partly filled, so it counts only when the result is true. Nothing is
 * printed and the program isn't ended here; help and version are just flags for the caller.
 */
#include "demo_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

bool parse_demo_options(const QStringList &arguments, DemoOptions &options,
                        QString &error, QString &help_text)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows the Q_OrvCtrl camera panel, loaded from its Qt Designer plug-in."));
    const QCommandLineOption help_option(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help."));
    // Not "--plugin": QGuiApplication takes -plugin (and --plugin) for itself.
    const QCommandLineOption plugin_option(
        QStringLiteral("plugin-file"),
        QStringLiteral("Load the plug-in from <file> instead of searching the plug-in directories."),
        QStringLiteral("file"));
    const QCommandLineOption screenshot_option(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the window as a PNG <file> once --frames frames were shown, then quit."),
        QStringLiteral("file"));
    const QCommandLineOption frames_option(
        QStringLiteral("frames"),
        QStringLiteral("Frames to wait for before the screenshot (default 5)."),
        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption quit_option(
        QStringLiteral("quit-after"),
        QStringLiteral("Quit after <seconds>; a screenshot still missing then is an error "
                       "(default for --screenshot: 60)."),
        QStringLiteral("seconds"));
    const QCommandLineOption version_option(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                            QStringLiteral("Show the version."));
    const QCommandLineOption open_option(
        QStringLiteral("auto-open"), QStringLiteral("Press the panel's camera open button at start."));
    const QCommandLineOption search_option(
        QStringLiteral("search"),
        QStringLiteral("Select template <row> of the panel's list and search it in every frame."),
        QStringLiteral("row"));
    const QCommandLineOption learning_option(
        QStringLiteral("learning-page"),
        QStringLiteral("Select the first template, press its learn button and show the learning page."));
    const QCommandLineOption zoom_option(
        QStringLiteral("zoom"),
        QStringLiteral("Turn the wheel <notches> times over the picture's centre (4 a notch per doubling; 4 is "
                       "1:1) and leave the pointer there, for its pixel read-out."),
        QStringLiteral("notches"));
    const QCommandLineOption instances_option(
        QStringLiteral("instances"),
        QStringLiteral("Open the panel's instance table; --screenshot also writes it to <file>-instances.png."));
    parser.addOptions({help_option, version_option, plugin_option, screenshot_option, frames_option, quit_option,
                       open_option, learning_option, search_option, zoom_option, instances_option});
    // Made after the options are added, since it lists them, and before parsing, so that it is
    // there when the arguments are bad.
    help_text = parser.helpText();

    // parse() only reports an error, whereas process() would show it and end the program itself.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // No positional arguments are defined, so a stray word such as a file name without its option
    // is refused, and the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return false;
    }
    options.help = parser.isSet(help_option);
    options.version = parser.isSet(version_option);
    options.plugin_file = parser.value(plugin_option);
    options.screenshot = parser.value(screenshot_option);
    options.auto_open = parser.isSet(open_option);
    options.learning_page = parser.isSet(learning_option);
    options.instances = parser.isSet(instances_option);

    bool ok = false;
    // The option has a default of 5, so this conversion succeeds when --frames is absent; text
    // such as "abc" clears ok, and 0 fails the lower limit.
    options.frames = parser.value(frames_option).toInt(&ok);
    if (!ok || options.frames < 1) {
        error = QStringLiteral("--frames needs a whole number of at least 1");
        return false;
    }
    // Converted only when given: an absent option has an empty value, which toInt would refuse.
    // search_row then keeps its starting value of -1, as 0 is a valid row.
    if (parser.isSet(search_option)) {
        options.search_row = parser.value(search_option).toInt(&ok);
        if (!ok || options.search_row < 0) {
            error = QStringLiteral("--search needs a row number of at least 0");
            return false;
        }
    }
    // At 4 notches per doubling, the upper limit of 40 stands for ten doublings.
    if (parser.isSet(zoom_option)) {
        options.zoom_notches = parser.value(zoom_option).toInt(&ok);
        if (!ok || options.zoom_notches < 1 || options.zoom_notches > 40) {
            error = QStringLiteral("--zoom needs a number of notches from 1 to 40");
            return false;
        }
    }
    // Fractions such as 0.5 are accepted. A given time wins over the screenshot default; with
    // neither, quit_after is left as it was, 0 by default.
    if (parser.isSet(quit_option)) {
        options.quit_after = parser.value(quit_option).toDouble(&ok);
        if (!ok || options.quit_after <= 0) {
            error = QStringLiteral("--quit-after needs a number of seconds above 0");
            return false;
        }
    } else if (!options.screenshot.isEmpty()) {
        options.quit_after = kScreenshotDefaultTimeout;
    }
    return true;
}
