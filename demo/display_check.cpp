/*
 * Decides, before the GUI application is created, whether a platform Qt may start on has a
 * display. The platform list comes from the command line or, failing that, the environment, and
 * each entry is matched against the display variables. On Darwin and non-Unix systems the answer
 * is always true.
 */
#include "display_check.h"

#include <QFileInfo>
#include <QtGlobal>

namespace {

QString platform_named(const QStringList &arguments)
{
    // The bound i + 1 skips a -platform that stands last without a value, so the environment
    // variable decides then.
    for (int i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            return arguments[i + 1];
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

} // namespace

bool display_available(const QStringList &arguments, QString &message)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString platforms = platform_named(arguments);
    // Qt tries a list "a;b" in order: one platform that can start is enough.
    bool can_start = platforms.isEmpty() && (x11 || wayland);
    for (const QString &p : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Cuts off platform options after the colon, so "offscreen:a=b" is compared as
        // "offscreen". Names other than xcb and wayland* count as startable without a display.
        const QString name = p.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb"))
            can_start = can_start || x11;
        else if (name.startsWith(QLatin1String("wayland")))
            can_start = can_start || wayland;
        else
            can_start = true;
    }
    if (can_start)
        return true;
    const QString program = arguments.value(0, QStringLiteral("orv_demo"));
    message = QStringLiteral(
                  "%1: no display here ($DISPLAY and $WAYLAND_DISPLAY are empty), so the panel\n"
                  "cannot be shown. Either run it on a virtual X server:\n\n"
                  "  xvfb-run -a %2\n\n"
                  "or let the demo save a picture of the live panel without any display:\n\n"
                  "  QT_QPA_PLATFORM=offscreen %2 --auto-open --frames 10 --screenshot panel.png\n")
                  .arg(QFileInfo(program).fileName(), program);
    return false;
#else
    Q_UNUSED(arguments)
    Q_UNUSED(message)
    return true;
#endif
}
