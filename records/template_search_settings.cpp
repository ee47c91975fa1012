/*
 * Keeps a template's search region and time limit within fixed ranges on their way to and from the
 * list file. Writing passes the settings through storable_search_settings first, so a part out of
 * range falls back to its default before anything is stored. Reading puts the raw fields through
 * the same two checks and logs what it refuses. Region and limit are judged apart, so a bad one
 * does not cost the other.
 */
#include "template_search_settings.h"

#include "storage_document.h"

#include <orv_log.h>

namespace orv {

namespace {

bool region_storable(const QRect &r)
{
    // Position and size are bounded one by one, so the right edge may lie beyond kMaxRegionSide;
    // whether the region fits a picture is not asked here.
    return r.x() >= 0 && r.y() >= 0 && r.width() > 0 && r.height() > 0 && r.width() <= kMaxRegionSide
        && r.height() <= kMaxRegionSide && r.x() <= kMaxRegionSide && r.y() <= kMaxRegionSide;
}

bool limit_storable(int ms)
{
    return ms >= 0 && ms <= kMaxTimeLimitMs;
}

} // namespace

bool operator==(const TemplateSearchSettings &a, const TemplateSearchSettings &b)
{
    return a.region == b.region && a.time_limit_ms == b.time_limit_ms;
}

TemplateSearchSettings storable_search_settings(const TemplateSearchSettings &settings)
{
    TemplateSearchSettings out;
    if (region_storable(settings.region))
        out.region = settings.region;
    if (limit_storable(settings.time_limit_ms))
        out.time_limit_ms = settings.time_limit_ms;
    return out;
}

void write_search_settings(cv::FileStorage &fs, const TemplateSearchSettings &settings)
{
    const TemplateSearchSettings s = storable_search_settings(settings);
    // The four keys go out together or not at all; leaving them out is how "no region" is stored.
    if (!s.region.isEmpty())
        fs << "search_x" << s.region.x() << "search_y" << s.region.y() << "search_w" << s.region.width()
           << "search_h" << s.region.height();
    if (s.time_limit_ms > 0)
        fs << "time_limit_ms" << s.time_limit_ms;
}

TemplateSearchSettings read_search_settings(const cv::FileNode &node, const std::string &record_key)
{
    TemplateSearchSettings s;
    if (node.empty() || !node.isMap())
        return s;
    // One key is enough to count as a region, so a partly written one still meets the range check,
    // while a record with none of them is passed over without a log line.
    const bool has_region = !node["search_x"].empty() || !node["search_y"].empty() || !node["search_w"].empty()
                            || !node["search_h"].empty();
    const QRect region(int_field(node["search_x"]), int_field(node["search_y"]), int_field(node["search_w"]),
                       int_field(node["search_h"]));
    const int limit = int_field(node["time_limit_ms"]);
    if (has_region && region_storable(region))
        s.region = region;
    else if (has_region)
        qCDebug(orv_log_panel).noquote() << QStringLiteral("read_template_pro %1 search region %2,%3 %4 x %5 refused: "
                                                           "the whole picture is searched")
                                                .arg(QString::fromStdString(record_key))
                                                .arg(region.x())
                                                .arg(region.y())
                                                .arg(region.width())
                                                .arg(region.height());
    if (limit_storable(limit))
        s.time_limit_ms = limit;
    else
        qCDebug(orv_log_panel).noquote() << QStringLiteral("read_template_pro %1 time_limit_ms %2 refused: no limit")
                                                .arg(QString::fromStdString(record_key))
                                                .arg(limit);
    return s;
}

} // namespace orv
