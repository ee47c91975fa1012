#pragma once
// "Search every frame": calls the panel's search(row) once for each frame it
// shows, for the template selected in its list, and measures the rate the
// searches keep up. The panel is reached by its meta-object only, as a host
// without our headers reaches it.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QVector>

class QAbstractItemView;
class QWidget;

class FrameSearch : public QObject
{
    Q_OBJECT

public:
    explicit FrameSearch(QWidget *panel, QObject *parent = nullptr);

    // Searches per second over the last second.
    double rate() const;

public slots:
    void set_enabled(bool on);
    // Call once per frame shown.
    void on_frame();

signals:
    void rate_changed(double per_second);

private:
    QPointer<QWidget> m_panel;
    QPointer<QAbstractItemView> m_list; // the panel's template list
    bool m_enabled = false;
    QElapsedTimer m_clock;
    QVector<qint64> m_times; // of the searches within the last second, ms
};
