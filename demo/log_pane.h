#pragma once
// The demo's view of the debug stream: one line per message, newest last.
// The panel logs one line per frame; those are hidden unless asked for, so
// the lines of the operator's commands stay in sight.

#include <QString>
#include <QWidget>
#include <QtGlobal>

class QCheckBox;
class QPlainTextEdit;

class LogPane : public QWidget
{
    Q_OBJECT

public:
    explicit LogPane(QWidget *parent = nullptr);

    // The text of every line shown, oldest first.
    QString text() const;
    // Lines kept; older ones are dropped.
    static constexpr int kMaxLines = 5000;

public slots:
    void append_message(QtMsgType type, const QString &text, const QString &source);

signals:
    // A per-frame line ("w:..,h:..,c:..") arrived, shown or not.
    void frame_line();

private:
    QPlainTextEdit *m_view;
    QCheckBox *m_show_frames;
};

// True for the line the panel writes for each frame it shows.
bool is_frame_line(const QString &text);
