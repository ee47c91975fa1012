/*
 * Runs one template search and turns the engine's answer into what the operator sees and the host
 * receives. The panel's button and search() both go through search_row, which brings the list up
 * to date, loads the row's bitmap and options and passes them to search_template; trial searches
 * enter there directly. search_template hands the work to the search runner with a callback that
 * feeds present_search and then the instance table. A missing template, bitmap or mask takes the
 * same path with an empty image and a reason, so failures are presented like results.
 */
#include "search_presenter.h"
#include "ui_q_orvctrl.h"

#include "ctemplateproperty.h"
#include "display_overlay.h"
#include "frame_display.h"
#include "grey_image.h"
#include "info_line.h"
#include "instance_table.h"
#include "q_orvctrl.h"
#include "q_orvprocess.h"
#include "search_options_panel.h"
#include "search_runner.h"
#include "template_list_view.h"

#include <orv_log.h>

#include <QElapsedTimer>
#include <QPointer>

namespace orv {

// The checks run in a fixed order and the first that applies gives the reason: with no camera
// image and an unlearnt entry the outcome is no_picture, not no_bitmap. The engine is called only
// when both images hold pixels; otherwise best_score stays -1 and elapsed_ms 0.
SearchOutcome run_search(Q_OrvProcess &process, cv::Mat &temp, const cv::Mat &picture, CTemplateProperty &rec,
                         const OrvSearchOptions &options, SearchFailure missing)
{
    SearchOutcome outcome;
    outcome.name = QString::fromStdString(rec.name);
    outcome.mode = rec.cen_type;
    if (missing == SearchFailure::no_template) {
        outcome.failure = missing;
    } else if (picture.empty()) {
        outcome.failure = SearchFailure::no_picture;
    } else if (temp.empty()) {
        outcome.failure = missing;
    } else {
        cv::Mat img = grey_image(picture);
        QElapsedTimer clock;
        clock.start();
        // A false return discards whatever matches were filled in, so the empty list alone decides
        // below whether a reason is needed.
        if (!process.q_image_match(temp, img, rec, outcome.matches, options))
            outcome.matches.clear();
        // The clock starts after the grey conversion, so 6,100,000 ns here becomes 6.1 ms of
        // matching alone.
        outcome.elapsed_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const OrvSearchReport report = process.q_last_report();
        outcome.failure = outcome.matches.empty() ? failure_of(report) : SearchFailure::none;
        outcome.best_score = report.best_score;
        outcome.refusal = QString::fromStdString(report.refusal);
    }
    return outcome;
}

// search_pt keeps its earlier value when nothing is found. sig_search_done goes out before
// sig_search_result, and both carry the same list.
QVariantList present_search(const SearchOutcome &outcome, const cv::Size &template_size, const FrameDisplay &display,
                            QLabel *info, cv::Point2f &search_pt, Q_OrvCtrl &panel)
{
    if (outcome.matches.empty()) {
        qCDebug(orv_log_panel).noquote() << QStringLiteral("not found");
        display.overlay.show_not_found(Q_OrvCtrl::tr("%1 not found").arg(outcome.name).trimmed());
    } else {
        search_pt = outcome.matches.front().point;
        qCDebug(orv_log_panel).noquote() << QStringLiteral("pos,x:%1,y:%2")
                                                .arg(QString::number(static_cast<double>(search_pt.x), 'g', 6),
                                                     QString::number(static_cast<double>(search_pt.y), 'g', 6));
        QVector<OverlayMatch> laid_out;
        // Without a shown picture the loop runs over an empty list: no outlines are laid out, yet
        // the info line and the signals still carry the matches.
        for (const OrvMatch &m : display.shown.isNull() ? std::vector<OrvMatch>() : outcome.matches) {
            QVector<QLineF> lines;
            for (const OrvSegment &l : m.lines)
                lines << QLineF(l.from.x, l.from.y, l.to.x, l.to.y);
            laid_out << overlay_match(QPointF(m.centre.x, m.centre.y), QPointF(m.point.x, m.point.y), m.angle, m.scale,
                                      QSize(template_size.width, template_size.height), match_label(outcome.name, m),
                                      lines);
        }
        display.overlay.show_matches(laid_out);
    }
    const QString line = outcome_line(outcome);
    show_info_line(info, line);
    refresh_display(display);
    const QVariantList matches = match_list(outcome);
    emit panel.sig_search_done(!outcome.matches.empty(), matches);
    emit panel.sig_search_result(search_result(outcome, matches, line));
    return matches;
}

} // namespace orv

// ---- the panel's members for this job ----

namespace {

QString size_line(const char *name, const cv::Mat &m)
{
    return QStringLiteral("%1,x:%2,y:%3,c:%4").arg(QLatin1String(name)).arg(m.cols).arg(m.rows).arg(m.channels());
}

} // namespace

void Q_OrvCtrl::on_pushButton_temp_search_clicked()
{
    const int row = ui->listView_temp->currentIndex().row();
    if (row < 0) {
        orv::show_select_notice();
        return;
    }
    if (row >= m_temp_list.size())
        return;
    search_row(row, false);
}

QVariantList Q_OrvCtrl::search(int row)
{
    QPointer<Q_OrvCtrl> alive(this);
    const QVariantList list = search_row(row, true);
    // A search off the GUI thread waited in an event loop, which may have
    // deleted this panel.
    return alive ? list : QVariantList();
}

QVariantList Q_OrvCtrl::search_row(int row, bool wait)
{
    // Bitmaps are kept by row: a list another panel changed would give
    // this row another template's bitmap.
    bool reloaded = false;
    // The row returned replaces the one asked for; after a reload a negative one clears the view's
    // selection, and it ends as no_template below.
    row = orv::follow_list_file(m_temp_list, m_options->settings, m_app_path, row, m_options->list_seen, reloaded);
    if (reloaded) {
        orv::show_read_template_list(template_list_view(), m_temp_list);
        if (const QAbstractItemModel *model = ui->listView_temp->model())
            ui->listView_temp->setCurrentIndex(row >= 0 ? model->index(row, 0) : QModelIndex());
    }
    if (row < 0 || row >= m_temp_list.size()) {
        cv::Mat none;
        CTemplateProperty rec;
        return search_template(none, rec, OrvSearchOptions(), orv::SearchFailure::no_template, row, wait);
    }
    read_template_img(m_mat_temp, row);
    qCDebug(orv_log_panel).noquote() << size_line("m_mat_temp", m_mat_temp);
    qCDebug(orv_log_panel).noquote() << size_line("m_mat_img", m_mat_img);
    OrvSearchOptions options;
    // A damaged mask stops the search here: the empty image keeps the engine from running, so
    // nothing is found in areas meant to be ignored.
    if (!orv::stored_search_options(*m_options, m_app_path, row, options)) {
        cv::Mat none;
        return search_template(none, m_temp_list[row], options, orv::SearchFailure::bad_mask, row, wait);
    }
    return search_template(m_mat_temp, m_temp_list[row], options, orv::SearchFailure::no_bitmap, row, wait);
}

QVariantList Q_OrvCtrl::search_template(cv::Mat &temp, CTemplateProperty &rec, const OrvSearchOptions &options,
                                        orv::SearchFailure missing, int row, bool wait)
{
    // Taken now because present may run later, when the panel may have loaded another row's bitmap
    // into temp.
    const cv::Size size = temp.size();
    // Every answer, at once or from the worker, reaches the instance table.
    const auto present = [this, size, row](orv::SearchOutcome outcome) {
        outcome.row = row;
        m_matches_name = outcome.name;
        m_matches = orv::present_search(outcome, size, frame_display(), ui->label_test_info, m_search_pt, *this);
        if (m_instances)
            m_instances->show_matches(m_matches_name, m_matches);
        return m_matches;
    };
    // While an earlier search still runs, the runner refuses without calling present, so m_matches
    // and the instance table keep their previous content.
    return m_search_runner->search(*m_process, temp, m_mat_img, rec, options, missing, ui->label_test_info, present,
                                   wait);
}
