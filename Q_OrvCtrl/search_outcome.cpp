/*
 * Puts the result of a template search into words for the operator and into QVariant maps and
 * lists for other code. An engine report is first reduced to a SearchFailure, from which the text
 * takes its reason when nothing was found. Whether a search counts as successful is decided by the
 * match list being non-empty, not by the failure value. The texts round their numbers, while the
 * maps carry them unrounded.
 */
#include "search_outcome.h"

#include "feature_reasons.h"

#include <cmath>

#include <QCoreApplication>
#include <QVariantMap>

namespace orv {

namespace {

// Free functions have no tr() of their own; the fixed context lets these texts share the panel's
// translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("Q_OrvCtrl", text);
}

// Takes a fraction and gives whole percent: 0.876 becomes "88".
QString percent(double fraction)
{
    return QString::number(qRound(fraction * 100.0));
}

// A level part turned by a hair either way reads 0.0°, never -0.0°.
QString degrees(double angle)
{
    // -0.04 rounds to -0.0 here. That compares equal to 0.0, so the next line replaces it with the
    // positive zero.
    const double tenths = std::round(angle * 10.0) / 10.0;
    return QString::number(tenths == 0.0 ? 0.0 : tenths, 'f', 1);
}

QString pose_text(const OrvMatch &m)
{
    // The values go in with one arg() call, which fills all the places in a single pass. Scale is
    // a factor shown in percent, so 1.0 reads 100.0.
    QString text = tr("x %1 y %2, %3°, %4 %, score %5 %")
                       .arg(QString::number(static_cast<double>(m.point.x), 'f', 2),
                            QString::number(static_cast<double>(m.point.y), 'f', 2),
                            degrees(m.angle), QString::number(m.scale * 100.0, 'f', 1),
                            percent(m.score));
    if (m.inverted)
        text += tr(", inverted");
    text += tr(", coverage %1 %, fit %2 px, clutter %3 %")
                .arg(percent(m.coverage), QString::number(m.fit_error, 'f', 2), percent(m.clutter));
    return text;
}

QString reason_text(const SearchOutcome &outcome)
{
    // There is no default label, so a compiler can warn when a new failure has no text. `none`
    // falls through to the empty string.
    switch (outcome.failure) {
    case SearchFailure::none:
        break;
    case SearchFailure::no_template:
        return tr("no such template");
    case SearchFailure::no_picture:
        return tr("no picture yet");
    case SearchFailure::no_bitmap:
        return tr("no bitmap for this template");
    case SearchFailure::no_roi:
        return tr("no rectangle selected");
    case SearchFailure::bad_mask:
        return tr("the template's mask file is damaged");
    case SearchFailure::below_min_score:
        // A negative best score means there is none to report, so the text leaves it out.
        if (outcome.best_score >= 0)
            return tr("no match above the minimum score (best %1 %)").arg(percent(outcome.best_score));
        return tr("no match above the minimum score");
    case SearchFailure::template_too_large:
        return tr("template larger than the picture");
    case SearchFailure::too_few_edges:
        return tr("too few edges in the template");
    case SearchFailure::feature_missing:
        return feature_missing_text(outcome.mode);
    case SearchFailure::feature_not_measured:
        return feature_not_measured_text(outcome.mode);
    case SearchFailure::refused:
        if (!outcome.refusal.isEmpty())
            return tr("inputs refused: %1").arg(outcome.refusal);
        return tr("inputs refused");
    }
    return QString();
}

} // namespace

// A status outside the listed ones also ends up as refused, never as found. no_template,
// no_picture, no_bitmap, no_roi and bad_mask have no engine status and do not come from here.
SearchFailure failure_of(const OrvSearchReport &report)
{
    switch (report.status) {
    case OrvSearchStatus::found:
        return SearchFailure::none;
    case OrvSearchStatus::below_min_score:
        return SearchFailure::below_min_score;
    case OrvSearchStatus::template_too_large:
        return SearchFailure::template_too_large;
    case OrvSearchStatus::too_few_edges:
        return SearchFailure::too_few_edges;
    case OrvSearchStatus::feature_missing:
        return SearchFailure::feature_missing;
    case OrvSearchStatus::feature_not_measured:
        return SearchFailure::feature_not_measured;
    case OrvSearchStatus::refused:
        break;
    }
    return SearchFailure::refused;
}

QString outcome_line(const SearchOutcome &outcome)
{
    // The name is joined on rather than passed through arg(), so a percent sign followed by a
    // digit in it stays as it is.
    const QString prefix = outcome.name.isEmpty() ? QString() : outcome.name + QStringLiteral(": ");
    if (outcome.matches.empty())
        return prefix + tr("not found, %1").arg(reason_text(outcome));
    const QString time = tr("%1 ms").arg(QString::number(outcome.elapsed_ms, 'f', 1));
    if (outcome.matches.size() == 1)
        return prefix + pose_text(outcome.matches.front()) + QStringLiteral(", ") + time;
    // The first match is presented as the best, so the list must arrive with the best in front.
    // Its text is inserted last, after the count, and so is not searched for places itself.
    return prefix + tr("%1 found, best %2").arg(outcome.matches.size()).arg(pose_text(outcome.matches.front()))
           + QStringLiteral(", ") + time;
}

QString match_label(const QString &name, const OrvMatch &m)
{
    // With an empty name the label would begin with a space, which trimmed() removes.
    return tr("%1 %2 % %3°").arg(name, percent(m.score), degrees(m.angle)).trimmed();
}

QVariantList match_list(const std::vector<OrvMatch> &matches)
{
    QVariantList list;
    for (const OrvMatch &m : matches) {
        QVariantMap map;
        // Widened so that the variant holds a double, like a script or a reader of the other
        // numbers would expect of a coordinate.
        map.insert(QStringLiteral("x"), static_cast<double>(m.point.x));
        map.insert(QStringLiteral("y"), static_cast<double>(m.point.y));
        map.insert(QStringLiteral("angle"), m.angle);
        map.insert(QStringLiteral("scale"), m.scale);
        map.insert(QStringLiteral("score"), m.score);
        map.insert(QStringLiteral("inverted"), m.inverted);
        map.insert(QStringLiteral("coverage"), m.coverage);
        map.insert(QStringLiteral("fit_error"), m.fit_error);
        map.insert(QStringLiteral("clutter"), m.clutter);
        list.append(map);
    }
    return list;
}

QVariantList match_list(const SearchOutcome &outcome)
{
    QVariantList list = match_list(outcome.matches);
    // toMap() returns a copy, so the extended map has to be assigned back. Each entry repeats the
    // row, the name and the time of the whole search, and can be read without the outcome.
    for (QVariant &match : list) {
        QVariantMap map = match.toMap();
        map.insert(QStringLiteral("row"), outcome.row);
        map.insert(QStringLiteral("name"), outcome.name);
        map.insert(QStringLiteral("time_ms"), outcome.elapsed_ms);
        match = map;
    }
    return list;
}

// `matches` and `line` are stored as given, while "found" comes from the outcome, so all three
// should belong to the same search. The "reason" key exists only when nothing was found.
QVariantMap search_result(const SearchOutcome &outcome, const QVariantList &matches, const QString &line)
{
    QVariantMap result;
    result.insert(QStringLiteral("found"), !outcome.matches.empty());
    result.insert(QStringLiteral("row"), outcome.row);
    result.insert(QStringLiteral("name"), outcome.name);
    result.insert(QStringLiteral("time_ms"), outcome.elapsed_ms);
    result.insert(QStringLiteral("matches"), matches);
    if (outcome.matches.empty())
        result.insert(QStringLiteral("reason"), line);
    return result;
}

} // namespace orv
