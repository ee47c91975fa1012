/*
 * Formats each message as one timed entry of a read-only text view that drops its oldest lines
 * beyond the limit. Lines of the per-frame category are also announced by a signal, which makes
 * the pane the source of the frame beat for its listeners.
 */
#include "log_pane.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>

namespace {

QString type_prefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QString();
    case QtInfoMsg:
        return QStringLiteral("info: ");
    case QtWarningMsg:
        return QStringLiteral("warning: ");
    case QtCriticalMsg:
        return QStringLiteral("critical: ");
    case QtFatalMsg:
        return QStringLiteral("fatal: ");
    }
    return QString();
}

} // namespace

bool is_frame_category(const QString &category)
{
    return category == QLatin1String("orv.panel.frame");
}

LogPane::LogPane(QWidget *parent)
    : QWidget(parent), m_view(new QPlainTextEdit(this)),
      m_show_frames(new QCheckBox(QStringLiteral("Show the per-frame lines"), this))
{
    m_view->setReadOnly(true);
    m_view->setMaximumBlockCount(kMaxLines);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setFont(QFont(QStringLiteral("monospace")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    layout->addWidget(m_show_frames);
}

QString LogPane::text() const
{
    return m_view->toPlainText();
}

void LogPane::append_message(QtMsgType type, const QString &text, const QString &source,
                             const QString &category)
{
    // Several of the panel's lines end in a line feed of their own.
    QString line = text;
    // appendPlainText() starts a new paragraph itself, so a trailing line feed would show as an
    // empty line.
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (is_frame_category(category)) {
        // Emitted before the check box is looked at, because searching every frame hangs on this
        // signal and must go on while the lines are hidden. Hidden lines are not kept: ticking the
        // box later shows new ones only.
        emit frame_line();
        if (!m_show_frames->isChecked())
            return;
    }
    QString shown = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz  "));
    shown += type_prefix(type) + line;
    if (!source.isEmpty())
        shown += QStringLiteral("    [%1]").arg(source);
    m_view->appendPlainText(shown);
}
