#include "search_presenter.h"

#include "ctemplateproperty.h"
#include "display_overlay.h"
#include "frame_display.h"
#include "grey_image.h"
#include "info_line.h"
#include "q_orvctrl.h"
#include "q_orvprocess.h"

#include <orv_log.h>

#include <QElapsedTimer>

namespace orv {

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
        if (!process.q_image_match(temp, img, rec, outcome.matches, options))
            outcome.matches.clear();
        outcome.elapsed_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const OrvSearchReport report = process.q_last_report();
        outcome.failure = outcome.matches.empty() ? failure_of(report) : SearchFailure::none;
        outcome.best_score = report.best_score;
        outcome.refusal = QString::fromStdString(report.refusal);
    }
    return outcome;
}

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
