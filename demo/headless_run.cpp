/*
 * Drives the panel through object names, sent events and calls by name. start() arms the time
 * limit and queues the actions that need no picture; work on the picture waits for the watcher's
 * frames, where the first one zooms and opens the table and a later one takes the screenshot.
 * Outcomes that end the run set m_done and emit finished(). The screenshot and time-up steps check
 * that flag first, so neither reports after the run has ended.
 */
#include "headless_run.h"

#include "frame_watcher.h"
#include "learning_page.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <QWidget>

HeadlessRun::HeadlessRun(const DemoOptions &options, QWidget *window, QWidget *panel,
                         FrameWatcher *watcher, QObject *parent)
    : QObject(parent), m_options(options), m_window(window), m_panel(panel), m_watcher(watcher)
{
    m_quit_timer.setSingleShot(true);
    connect(&m_quit_timer, &QTimer::timeout, this, &HeadlessRun::on_time_up);
    // Frames matter to these three options alone; without them only the timer and the queued calls
    // act.
    if (!m_options.screenshot.isEmpty() || m_options.zoom_notches > 0 || m_options.instances)
        connect(m_watcher, &FrameWatcher::frame_shown, this, &HeadlessRun::on_frame);
}

void HeadlessRun::start()
{
    // Fractions of a second count: 2.5 gives 2500 ms. Zero or less sets no time limit.
    if (m_options.quit_after > 0)
        m_quit_timer.start(qRound(m_options.quit_after * 1000));
    // Queued rather than called, so start() returns before any of these steps can fail and emit
    // finished().
    if (m_options.auto_open)
        QTimer::singleShot(0, this, &HeadlessRun::open_camera);
    if (m_options.learning_page)
        QTimer::singleShot(0, this, &HeadlessRun::show_learning_page);
    // Row 0 is a valid choice, so a negative row stands for no search.
    if (m_options.search_row >= 0)
        QTimer::singleShot(0, this, &HeadlessRun::start_searching);
}

void HeadlessRun::start_searching()
{
    auto *list = m_panel ? m_panel->findChild<QAbstractItemView *>(QStringLiteral("listView_temp")) : nullptr;
    auto *every_frame = m_window ? m_window->findChild<QAbstractButton *>(QStringLiteral("search_every_frame"))
                                 : nullptr;
    // With three templates, rows 0 to 2 pass and 3 is refused. A refusal only warns: the run goes
    // on, and finished() is left to the screenshot or the timer.
    if (!list || !list->model() || m_options.search_row >= list->model()->rowCount() || !every_frame) {
        qWarning().noquote() << QStringLiteral("demo: cannot search row %1: no such template").arg(m_options.search_row);
        return;
    }
    // Selected before the box is ticked, because the search takes whichever template is selected
    // in the list.
    list->setCurrentIndex(list->model()->index(m_options.search_row, 0));
    every_frame->setChecked(true);
    qInfo().noquote() << QStringLiteral("demo: searching row %1 in every frame").arg(m_options.search_row);
}

void HeadlessRun::show_learning_page()
{
    QString error;
    if (m_panel && open_learning_page(m_panel, error)) {
        qInfo().noquote() << "demo: showing the learning page";
        return;
    }
    qCritical().noquote() << "demo: no learning page:" << error;
    // Set before emitting, so that a later frame or the time limit does not report a second
    // status.
    m_done = true;
    emit finished(1);
}

void HeadlessRun::open_camera()
{
    auto *button = m_panel ? m_panel->findChild<QAbstractButton *>(QStringLiteral("pushButton_cam_open"))
                           : nullptr;
    if (!button) {
        qCritical().noquote() << "demo: the panel has no camera open button";
        m_done = true;
        emit finished(1);
        return;
    }
    qInfo().noquote() << "demo: pressing the camera open button";
    // An already checked button is left alone, as a click could switch it back.
    if (!button->isChecked())
        button->click();
}

// The picture is there from the first frame on: zoom it about its centre,
// leave the pointer there and open the instance table, as an operator would.
void HeadlessRun::zoom_and_list()
{
    // Set before the label is looked up, so a missing label is not searched for again at each
    // frame.
    m_zoomed = true;
    auto *picture = m_panel ? m_panel->findChild<QLabel *>(QStringLiteral("label_show_image")) : nullptr;
    if (!picture)
        return;
    // geometry() is relative to the label's parent, while the events below go to the panel; the
    // point fits both as long as the two share an origin.
    const QPoint centre = picture->geometry().center();
    for (int i = 0; i < m_options.zoom_notches; ++i) {
        // An angle delta of 120 is one notch of an ordinary wheel, so 3 notches send three events.
        // sendEvent() returns after delivery, which puts the hover below after the last turn.
        QWheelEvent turn(QPointF(centre), QPointF(m_panel->mapToGlobal(centre)), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_panel, &turn);
    }
    if (m_options.zoom_notches > 0) {
        QMouseEvent hover(QEvent::MouseMove, QPointF(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_panel, &hover);
        qInfo().noquote() << QStringLiteral("demo: zoomed %1 notches").arg(m_options.zoom_notches);
    }
    if (m_options.instances)
        QMetaObject::invokeMethod(m_panel, "show_instance_table");
}

// The window, and with --instances the instance table beside it.
bool HeadlessRun::save_screenshots()
{
    // on_frame() has checked m_window before calling this.
    if (!m_window->grab().save(m_options.screenshot, "PNG"))
        return false;
    if (!m_options.instances)
        return true;
    auto *table = m_panel ? m_panel->findChild<QDialog *>(QStringLiteral("instance_table")) : nullptr;
    const QFileInfo shot(m_options.screenshot);
    // Only the last suffix is replaced: shots/a.b.png gives shots/a.b-instances.png in the same
    // directory.
    const QString file = shot.path() + QLatin1Char('/') + shot.completeBaseName() + QStringLiteral("-instances.png");
    // A table that is not there counts as a failure, although the window's picture is already
    // written.
    return table && table->grab().save(file, "PNG");
}

void HeadlessRun::on_frame(int frames)
{
    // Comes before the screenshot test, so even a run of one frame asks for its zoom and table
    // before the grab.
    if (!m_zoomed)
        zoom_and_list();
    // With a target of 5, the fifth frame takes the picture; m_done keeps the sixth from taking
    // another.
    if (m_done || m_options.screenshot.isEmpty() || frames < m_options.frames || !m_window)
        return;
    m_done = true;
    if (!save_screenshots()) {
        qCritical().noquote() << "demo: cannot write the screenshot" << m_options.screenshot;
        emit finished(1);
        return;
    }
    qInfo().noquote() << QStringLiteral("demo: screenshot %1 after %2 frames").arg(m_options.screenshot).arg(frames);
    emit finished(0);
}

void HeadlessRun::on_time_up()
{
    if (m_done)
        return;
    m_done = true;
    // With no screenshot asked for, running out of time is the normal end; with one still
    // outstanding it is a failure.
    if (m_options.screenshot.isEmpty()) {
        emit finished(0);
        return;
    }
    qCritical().noquote() << QStringLiteral("demo: no screenshot: %1 of %2 frames shown in %3 s")
                                 .arg(m_watcher->frames())
                                 .arg(m_options.frames)
                                 .arg(m_options.quit_after);
    emit finished(1);
}
