/*
 * Checks that a window can be opened before calling OpenCV, and turns either a failed check or an
 * OpenCV exception into one text that is both logged and returned.
 */
#include "image_window.h"

#include <orv_log.h>

#include <QApplication>
#include <QGuiApplication>
#include <QString>

#include <opencv2/highgui.hpp>

namespace orv {

namespace {

// Empty when OpenCV can open a window, else why not.
QString window_system_missing()
{
    // With no application object at all, instance() is null and the cast gives null too, so that
    // case ends here, before the platform is asked for.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QStringLiteral("no widget application");
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return QStringLiteral("platform %1").arg(platform);
    return QString();
}

} // namespace

QString show_in_window(const char *name, const cv::Mat &img)
{
    QString missing = window_system_missing();
    if (missing.isEmpty()) {
        try {
            cv::namedWindow(name, cv::WINDOW_AUTOSIZE);
            cv::imshow(name, img);
        } catch (const cv::Exception &e) {
            // The exception's message takes the place of the empty text, so the caller sees a
            // failed draw the same way as a missing window system.
            missing = QString::fromStdString(e.msg);
        }
    }
    if (!missing.isEmpty())
        qCDebug(orv_log_panel).noquote() << QStringLiteral("window %1 not shown: %2").arg(QLatin1String(name), missing);
    return missing;
}

} // namespace orv
