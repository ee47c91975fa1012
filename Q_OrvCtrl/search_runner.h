#pragma once
// Where a search runs. One the engine estimates as quick runs at once on
// the GUI thread, as it always did. One estimated to take longer than
// kBackgroundWorkNs runs on a worker of Qt's global thread pool, so the
// picture stays live: the info line says 搜索中… meanwhile, and the outcome
// is handed back on the GUI thread to the same presentation a quick one
// gets (overlay, info line, sig_search_done).
//
// Contract:
// - One search at a time per runner. While one runs, another is refused:
//   the info line says so, nothing is searched, nothing presented, and an
//   empty list is returned.
// - The worker gets copies of the template, the picture and the record,
//   and an engine of the runner's own that it alone uses while it runs;
//   the panel's engine stays on the GUI thread. So the panel's later
//   frames, edits and deletion touch nothing the worker reads.
// - With `wait`, search() runs a local event loop until the outcome has
//   been presented (frames, timers and input go on meanwhile) and returns
//   its list, as the quick road does; without it, search() returns an
//   empty list at once and the outcome comes by the presentation alone.
// - Destroying the runner while a search runs drops its outcome: the
//   worker ends on its own and frees what it holds; a waiting search()
//   returns an empty list, and its caller must not touch an object that
//   was destroyed meanwhile (QPointer).

#include "search_outcome.h"

#include <ctemplateproperty.h>
#include <orv_match.h>

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <opencv2/core.hpp>

#include <functional>
#include <memory>

class Q_OrvProcess;
class QEventLoop;
class QLabel;

namespace orv {

// Estimated engine time (q_search_cost's work, one core) from which a
// search leaves the GUI thread: a tenth of a second.
constexpr double kBackgroundWorkNs = 1e8;

class SearchRunner : public QObject
{
    Q_OBJECT

public:
    using Present = std::function<QVariantList(const SearchOutcome &)>;

    explicit SearchRunner(QObject *parent = nullptr);
    ~SearchRunner() override;

    bool busy() const;

    // Searches the grey version of `picture` for `temp` as run_search does
    // (search_presenter.h) and hands the outcome to `present`, here or on
    // a worker as the contract above says; `quick` is the engine for the
    // searches run here. `info` shows 搜索中… and the refusals.
    QVariantList search(Q_OrvProcess &quick, const cv::Mat &temp, const cv::Mat &picture,
                        const CTemplateProperty &rec, const OrvSearchOptions &options, SearchFailure missing,
                        QLabel *info, const Present &present, bool wait);

    // What a running search shares with its worker (search_runner.cpp).
    struct Job;

private:
    void start(const cv::Mat &temp, const cv::Mat &grey, const CTemplateProperty &rec,
               const OrvSearchOptions &options, SearchFailure missing, const Present &present);
    // Presents the worker's outcome once it is there.
    void poll();

    // A search() waiting for the worker's outcome, on its own stack.
    struct Waiter
    {
        QEventLoop *loop;
        QVariantList *result;
    };

    std::shared_ptr<Q_OrvProcess> m_engine;
    // The running search's, shared with its worker; null when none runs.
    std::shared_ptr<Job> m_job;
    QTimer m_poll;
    Present m_present;
    QString m_running; // the name of the template searched
    int m_refused = 0; // searches refused while it runs
    Waiter *m_waiter = nullptr;
};

} // namespace orv
