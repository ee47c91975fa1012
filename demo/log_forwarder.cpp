/*
 * Installs a process-wide message handler that first passes each line to the previous handler and
 * then posts it to the forwarder's own thread. Handler, constructor and destructor share two
 * globals under one mutex, so a forwarder cannot vanish while a line is being posted to it.
 */
#include "log_forwarder.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QRecursiveMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

// Guards the current forwarder against its destruction while another thread
// posts to it. Recursive: a line written while a line is handled comes back here.
QRecursiveMutex &forwarder_mutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}
LogForwarder *current_forwarder = nullptr;
QtMessageHandler previous_handler = nullptr;

} // namespace

LogForwarder::LogForwarder(QObject *parent) : QObject(parent)
{
    QMutexLocker lock(&forwarder_mutex());
    Q_ASSERT(!current_forwarder);
    current_forwarder = this;
    previous_handler = qInstallMessageHandler(&LogForwarder::handle);
}

LogForwarder::~LogForwarder()
{
    QMutexLocker lock(&forwarder_mutex());
    qInstallMessageHandler(previous_handler);
    current_forwarder = nullptr;
    previous_handler = nullptr;
}

void LogForwarder::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&forwarder_mutex());
    if (previous_handler) {
        previous_handler(type, context, message);
    } else {
        const QString line = qFormatLogMessage(type, context, message);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    // A thread that waited on the mutex during destruction arrives here with both globals null:
    // its line has gone to stderr above and is not forwarded.
    if (!current_forwarder)
        return;
    const QString source = context.file
                               ? QStringLiteral("%1:%2").arg(QFileInfo(QString::fromUtf8(context.file)).fileName())
                                     .arg(context.line)
                               : QString();
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    LogForwarder *forwarder = current_forwarder;
    // The context's pointers are valid only during this call, so the lambda carries QString
    // copies. The queued call is bound to the forwarder and is dropped if that is destroyed first.
    QMetaObject::invokeMethod(
        forwarder,
        [forwarder, type, message, source, category] {
            emit forwarder->message_logged(type, message, source, category);
        },
        Qt::QueuedConnection);
}
