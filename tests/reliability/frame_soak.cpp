/*
 * Loads the GUI thread on purpose while the camera delivers, and turns three records into
 * SoakFigures: arrivals from CountingSdk, frame calls counted by the event filter, and display
 * updates that ShowRecorder catches from the log. run() alternates a busy spin with a round of
 * event handling, then closes the camera, drains the queue and hands the arrival and display times
 * to measure_delay(). Both kinds of time come from one steady clock, so they can be subtracted.
 */
#include "frame_soak.h"

#include "process_memory.h"

#include <orv_log.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using Clock = CountingSdk::Clock;

// The display-update lines of the panel, counted and timed. Only their
// category is switched on (QT_LOGGING_RULES still overrides), and warnings
// pass through, since thousands of frames would flood the log.
class ShowRecorder
{
public:
    ShowRecorder()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orv.*.debug=false\n%1.debug=true")
                                             .arg(QLatin1String(orv_log_panel_frame().categoryName())));
        // handle() is a plain function with no user pointer and finds the recorder through
        // instance(), so this is set before the handler goes in. Only one recorder can be active
        // at a time.
        instance() = this;
        m_previous = qInstallMessageHandler(&ShowRecorder::handle);
    }
    ~ShowRecorder()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    std::vector<Clock::time_point> times() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times;
    }

private:
    static ShowRecorder *&instance()
    {
        static ShowRecorder *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        ShowRecorder *self = instance();
        if (!self)
            return;
        if (context.category && qstrcmp(context.category, orv_log_panel_frame().categoryName()) == 0) {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_times.push_back(Clock::now());
        } else if (type >= QtWarningMsg && self->m_previous) {
            // Qt numbers debug 0, warning 1, critical 2, fatal 3 and info 4, so the test above
            // holds back only the debug lines of other categories.
            self->m_previous(type, context, message);
        }
    }

    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
    QtMessageHandler m_previous = nullptr;
};

void spin_for(int ms)
{
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < ms) {
    }
}

// For each arrival, the time until the first display update at or after it.
void measure_delay(const std::vector<Clock::time_point> &arrivals,
                   const std::vector<Clock::time_point> &shows, Clock::time_point end, SoakFigures &f)
{
    // Both lists ascend, so s only moves forward and one pass is enough. With arrivals at 0, 10
    // and 20 ms, a display at 15 and end at 50, the delays are 15, 5 and 30, and the last frame
    // counts as unshown.
    std::size_t s = 0;
    for (const Clock::time_point &a : arrivals) {
        while (s < shows.size() && shows[s] < a)
            ++s;
        const Clock::time_point seen = s < shows.size() ? shows[s] : end;
        if (s == shows.size())
            ++f.unshown;
        const double ms = std::chrono::duration<double, std::milli>(seen - a).count();
        f.max_delay_ms = std::max(f.max_delay_ms, ms);
    }
}

} // namespace

FrameSoak::FrameSoak(QWidget *panel, CountingSdk &sdk) : m_panel(panel), m_sdk(sdk)
{
    m_panel->installEventFilter(this);
}

FrameSoak::~FrameSoak()
{
    m_panel->removeEventFilter(this);
}

bool FrameSoak::eventFilter(QObject *watched, QEvent *event)
{
    // Queued frame calls reach the panel as meta-call events; it gets no
    // other queued calls.
    if (watched == m_panel && event->type() == QEvent::MetaCall)
        ++m_slot_calls;
    // This filter only counts; returning false lets the panel still receive the event.
    return false;
}

SoakFigures FrameSoak::run(double seconds, int busy_ms)
{
    SoakFigures f;
    auto *open = m_panel->findChild<QPushButton *>(QStringLiteral("pushButton_cam_open"));
    auto *close = m_panel->findChild<QPushButton *>(QStringLiteral("pushButton_cam_close"));
    if (!open || !close)
        return f;

    // Room for 1000 frames a second plus 1000 more: 10 seconds gives 11000.
    m_sdk.keep_arrivals(std::size_t(seconds * 1000.0) + 1000);
    ShowRecorder shows;
    f.rss_start = orv_soak::resident_bytes();
    QTest::mouseClick(open, Qt::LeftButton);

    QElapsedTimer clock;
    clock.start();
    const qint64 run_ms = qint64(seconds * 1000.0);
    bool warm = false;
    while (clock.elapsed() < run_ms) {
        spin_for(busy_ms);
        // Read once, since the count can grow between the comparison and the subtraction below,
        // and read before this round's events shrink the queue.
        const std::uint64_t delivered = m_sdk.delivered();
        f.max_waiting = std::max(f.max_waiting, delivered > m_slot_calls ? delivered - m_slot_calls : 0);
        QCoreApplication::processEvents();
        const std::uint64_t rss = orv_soak::resident_bytes();
        f.rss_peak = std::max(f.rss_peak, rss);
        if (!warm && clock.elapsed() >= run_ms / 4) {
            warm = true;
            f.rss_warm = rss;
        }
    }
    const std::uint64_t delivered_at_end = m_sdk.delivered();
    f.final_waiting = delivered_at_end > m_slot_calls ? delivered_at_end - m_slot_calls : 0;
    f.seconds = clock.elapsed() / 1000.0;

    QTest::mouseClick(close, Qt::LeftButton);
    QElapsedTimer drain;
    drain.start();
    // Bounded at 10 s, so a frame call that never comes can't hang the run.
    while (m_slot_calls < m_sdk.delivered() && drain.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Taken after the drain, this stands in as the display time of frames that no update followed.
    const Clock::time_point end = Clock::now();

    f.delivered = m_sdk.delivered();
    f.slot_calls = m_slot_calls;
    const std::vector<Clock::time_point> show_times = shows.times();
    f.shown = show_times.size();
    f.rss_final = orv_soak::resident_bytes();
    measure_delay(m_sdk.arrivals(), show_times, end, f);
    return f;
}
