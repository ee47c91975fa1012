#pragma once
// Catches every debug line of the process (the panel reports search results
// and failures only there) and hands it to the GUI thread, while the lines
// still reach the previous handler, so they keep going to stderr.
//
// One forwarder at a time; it installs its handler on construction and puts
// the previous one back on destruction.

#include <QObject>
#include <QString>
#include <QtGlobal>

class LogForwarder : public QObject
{
    Q_OBJECT

public:
    explicit LogForwarder(QObject *parent = nullptr);
    ~LogForwarder() override;

signals:
    // Emitted on the forwarder's thread, in the order the lines were written.
    // `source` is the file name and line of the message, when known;
    // `category` the name of its logging category ("default" for qDebug()).
    void message_logged(QtMsgType type, const QString &text, const QString &source,
                        const QString &category);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
