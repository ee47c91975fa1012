#include "search_runner.h"

#include "grey_image.h"
#include "info_line.h"
#include "q_orvprocess.h"
#include "search_presenter.h"

#include <orv_log.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QThreadPool>
#include <QtConcurrent>

namespace orv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Q_OrvCtrl", text);
}

} // namespace

SearchRunner::SearchRunner(QObject *parent) : QObject(parent) {}

SearchRunner::~SearchRunner()
{
    // The worker keeps its copies and the engine alive until it ends; the
    // watcher goes with this object, so nothing is delivered.
    if (m_waiter)
        m_waiter->loop->quit();
}

bool SearchRunner::busy() const
{
    return m_watcher != nullptr;
}

bool SearchRunner::slow(const Q_OrvProcess &engine, const cv::Mat &temp, const cv::Mat &picture,
                        const CTemplateProperty &rec) const
{
    if (temp.empty() || picture.empty())
        return false;
    const OrvSearchCost cost = engine.q_search_cost(temp, grey_image(picture), rec);
    // A search the engine refuses for its memory is refused at once.
    return cost.work > kBackgroundWorkNs && cost.bytes <= kOrvMaxSearchBytes;
}

QVariantList SearchRunner::search(Q_OrvProcess &quick, const cv::Mat &temp, const cv::Mat &picture,
                                  const CTemplateProperty &rec, SearchFailure missing, QLabel *info,
                                  const Present &present, bool wait)
{
    const QString name = QString::fromStdString(rec.name);
    if (busy()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("search of %1 refused: %2 is being searched")
                                                .arg(name, m_running);
        show_info_line(info, tr("%1: 搜索中… (%2 refused: one search at a time)").arg(m_running, name));
        return QVariantList();
    }
    if (missing == SearchFailure::no_template || !slow(quick, temp, picture, rec)) {
        cv::Mat t = temp;
        CTemplateProperty r = rec;
        return present(run_search(quick, t, picture, r, missing));
    }
    start(temp, picture, rec, missing, present);
    m_running = name;
    qCDebug(orv_log_panel).noquote() << QStringLiteral("search of %1 runs in the background").arg(name);
    show_info_line(info, tr("%1: 搜索中…").arg(name));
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

void SearchRunner::start(const cv::Mat &temp, const cv::Mat &picture, const CTemplateProperty &rec,
                         SearchFailure missing, const Present &present)
{
    if (!m_engine)
        m_engine = std::make_shared<Q_OrvProcess>();
    m_present = present;
    m_watcher = new QFutureWatcher<SearchOutcome>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &SearchRunner::deliver);
    // Copies: the panel overwrites its picture with the next frame.
    m_watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [engine = m_engine, t = temp.clone(), img = picture.clone(), r = rec, missing]() mutable {
            return run_search(*engine, t, img, r, missing);
        }));
}

void SearchRunner::deliver()
{
    const SearchOutcome outcome = m_watcher->result();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    const Present present = std::move(m_present);
    m_present = nullptr;
    Waiter *waiter = m_waiter;
    m_waiter = nullptr;
    const QVariantList list = present(outcome);
    if (waiter) {
        *waiter->result = list;
        waiter->loop->quit();
    }
}

} // namespace orv
