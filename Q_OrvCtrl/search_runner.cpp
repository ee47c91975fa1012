#include "search_runner.h"

#include "grey_image.h"
#include "info_line.h"
#include "q_orvprocess.h"
#include "search_presenter.h"

#include <orv_log.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QRunnable>
#include <QThreadPool>

#include <deque>
#include <mutex>

namespace orv {

// The worker's inputs, then its outcome. Every access holds `lock`, which
// is also what orders the two threads' accesses (the pool's own hand-over
// is not visible to race checkers).
struct SearchRunner::Job
{
    std::mutex lock;
    std::shared_ptr<Q_OrvProcess> engine;
    cv::Mat temp, grey;
    CTemplateProperty rec;
    OrvSearchOptions options;
    SearchFailure missing = SearchFailure::none;
    bool done = false;
    SearchOutcome outcome;
};

namespace {

// How often the GUI thread looks for a worker's outcome.
constexpr int kPollMs = 10;

// Jobs waiting for a worker. A job reaches its worker through this list
// and its lock, not inside the task: the pool's own hand-over of a task is
// not visible to race checkers, a std::mutex is. One task is started per
// job, so every task takes one.
struct Inbox
{
    std::mutex lock;
    std::deque<std::shared_ptr<SearchRunner::Job>> jobs;
};

Inbox &inbox()
{
    static Inbox box;
    return box;
}

class SearchTask : public QRunnable
{
public:
    void run() override
    {
        std::shared_ptr<SearchRunner::Job> job;
        {
            const std::lock_guard<std::mutex> hold(inbox().lock);
            job = std::move(inbox().jobs.front());
            inbox().jobs.pop_front();
        }
        std::shared_ptr<Q_OrvProcess> engine;
        cv::Mat temp, grey;
        CTemplateProperty rec;
        OrvSearchOptions options;
        SearchFailure missing;
        {
            const std::lock_guard<std::mutex> hold(job->lock);
            engine = std::move(job->engine);
            temp = std::move(job->temp);
            grey = std::move(job->grey);
            rec = job->rec;
            options = job->options;
            missing = job->missing;
        }
        SearchOutcome outcome = run_search(*engine, temp, grey, rec, options, missing);
        const std::lock_guard<std::mutex> hold(job->lock);
        job->outcome = std::move(outcome);
        job->done = true;
    }
};

bool slow(const Q_OrvProcess &engine, const cv::Mat &temp, const cv::Mat &grey, const CTemplateProperty &rec)
{
    if (temp.empty() || grey.empty())
        return false;
    const OrvSearchCost cost = engine.q_search_cost(temp, grey, rec);
    // A search the engine refuses for its memory is refused at once.
    return cost.work > kBackgroundWorkNs && cost.bytes <= kOrvMaxSearchBytes;
}

} // namespace

SearchRunner::SearchRunner(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &SearchRunner::poll);
}

SearchRunner::~SearchRunner()
{
    // The worker keeps its job, with its copies and the engine, until it
    // ends; its outcome is looked for no more.
    if (m_waiter)
        m_waiter->loop->quit();
}

bool SearchRunner::busy() const
{
    return m_job != nullptr;
}

QVariantList SearchRunner::search(Q_OrvProcess &quick, const cv::Mat &temp, const cv::Mat &picture,
                                  const CTemplateProperty &rec, const OrvSearchOptions &options,
                                  SearchFailure missing, QLabel *info, const Present &present, bool wait)
{
    const QString name = QString::fromStdString(rec.name);
    if (busy()) {
        // A host searching every frame asks again and again: the log names
        // the first refusal, and how many followed once the search ends.
        if (m_refused++ == 0)
            qCDebug(orv_log_panel).noquote() << QStringLiteral("search of %1 refused: %2 is being searched")
                                                    .arg(name, m_running);
        show_info_line(info, QCoreApplication::translate("Q_OrvCtrl", "%1: 搜索中… (%2 refused: one search at a time)")
                                 .arg(m_running, name));
        return QVariantList();
    }
    // Converted once, for the estimate and the search alike.
    const cv::Mat grey = grey_image(picture);
    if (missing == SearchFailure::no_template || !slow(quick, temp, grey, rec)) {
        cv::Mat t = temp;
        CTemplateProperty r = rec;
        return present(run_search(quick, t, grey, r, options, missing));
    }
    start(temp, grey, rec, options, missing, present);
    m_running = name;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("search of %1 runs in the background").arg(name);
    show_info_line(info, QCoreApplication::translate("Q_OrvCtrl", "%1: 搜索中…").arg(name));
    if (!wait)
        return QVariantList();
    QVariantList result;
    QEventLoop loop;
    Waiter waiter{&loop, &result};
    m_waiter = &waiter;
    loop.exec();
    // This object may be gone: only the stack is touched from here on.
    return result;
}

void SearchRunner::start(const cv::Mat &temp, const cv::Mat &grey, const CTemplateProperty &rec,
                         const OrvSearchOptions &options, SearchFailure missing, const Present &present)
{
    if (!m_engine)
        m_engine = std::make_shared<Q_OrvProcess>();
    m_present = present;
    m_job = std::make_shared<Job>();
    {
        const std::lock_guard<std::mutex> hold(m_job->lock);
        m_job->engine = m_engine;
        // Copies: the panel overwrites its picture with the next frame (a
        // grey picture is its own grey version).
        m_job->temp = temp.clone();
        m_job->grey = grey.clone();
        m_job->rec = rec;
        m_job->options = options;
        m_job->options.mask = options.mask.clone();
        m_job->missing = missing;
    }
    {
        const std::lock_guard<std::mutex> hold(inbox().lock);
        inbox().jobs.push_back(m_job);
    }
    QThreadPool::globalInstance()->start(new SearchTask);
    m_poll.start();
}

void SearchRunner::poll()
{
    SearchOutcome outcome;
    {
        const std::lock_guard<std::mutex> hold(m_job->lock);
        if (!m_job->done)
            return;
        outcome = std::move(m_job->outcome);
    }
    m_poll.stop();
    m_job.reset();
    if (m_refused > 1)
        qCDebug(orv_log_panel).noquote() << QStringLiteral("%1 more searches refused while %2 was searched")
                                                .arg(m_refused - 1)
                                                .arg(m_running);
    m_refused = 0;
    const Present present = std::move(m_present);
    m_present = nullptr;
    Waiter *waiter = m_waiter;
    m_waiter = nullptr;
    // The presentation may delete this object (a host's slot): only the
    // stack is touched after it.
    const QVariantList list = present(outcome);
    if (waiter) {
        *waiter->result = list;
        waiter->loop->quit();
    }
}

} // namespace orv
