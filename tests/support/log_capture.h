#pragma once
// Collects the debug lines written while it lives, with their logging
// categories, so a test can assert on the exact texts the code logs. Lines
// still reach the previous handler when ORV_TEST_ECHO_LOG is set.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
        m_categories.clear();
    }
    // The lines of one category ("default" for qDebug()), oldest first.
    QStringList lines_in(const QString &category) const
    {
        QMutexLocker lock(&m_mutex);
        QStringList out;
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_categories.at(i) == category)
                out << m_lines.at(i);
        return out;
    }
    // The category of the first line equal to `line`; empty if none is.
    QString category_of(const QString &line) const
    {
        QMutexLocker lock(&m_mutex);
        const int i = m_lines.indexOf(line);
        return i < 0 ? QString() : m_categories.at(i);
    }
    bool contains(const QString &line) const { return lines().contains(line); }
    int count(const QString &line) const { return lines().count(line); }
    // Index of the first line equal to `line` at or after `from`, or -1.
    int indexOf(const QString &line, int from = 0) const { return lines().indexOf(line, from); }

private:
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        LogCapture *self = instance();
        if (!self)
            return;
        {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
            self->m_categories.append(QString::fromLatin1(context.category ? context.category : "default"));
        }
        if (self->m_previous && qEnvironmentVariableIsSet("ORV_TEST_ECHO_LOG"))
            self->m_previous(type, context, message);
    }

    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_categories; // one per line
    QtMessageHandler m_previous = nullptr;
};
