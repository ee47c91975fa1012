#pragma once
// The demo's view of the debug stream: one line per message, newest last.
// The panel logs one line per frame, in its category of its own; those are
// hidden unless asked for, so the lines of the operator's commands stay in
// sight. (QT_LOGGING_RULES="orv.panel.frame.debug=false" drops them at the
// source, for stderr too.)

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
    void append_message(QtMsgType type, const QString &text, const QString &source,
                        const QString &category);

signals:
    // A line of the per-frame category arrived, shown or not.
    void frame_line();

private:
    QPlainTextEdit *m_view;
    QCheckBox *m_show_frames;
};

// True for the category of the line the panel writes for each frame it shows.
bool is_frame_category(const QString &category);
