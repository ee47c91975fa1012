#pragma once
// A status-bar label that shows as much of its text as its width holds,
// ending in "…" when cut, with the whole text in its tool tip: a long
// search result never runs under the bar's other fields.

#include <QLabel>

class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    void set_full_text(const QString &text);
    QString full_text() const { return m_full; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_full;
};
