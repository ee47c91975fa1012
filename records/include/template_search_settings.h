#pragma once
// What the panel asks of a template's search beyond its record: where in
// the picture to look and how long it may take. Kept in the list file as
// trailing keys of the template's map, after the record's eleven, which a
// reader of the eleven ignores:
//   "search_x", "search_y", "search_w", "search_h"  the region, camera
//       pixels; written only when the template has one;
//   "time_limit_ms"  the time limit, whole milliseconds; written only when
//       it has one.
// A template without them has neither, as before they existed. The values
// are read with the list file's guarded readers: a value of the wrong kind
// makes the file damaged, like any other key; a region or limit out of
// range reads as none, with a line.

#include "q_orvrecords_export.h"

#include <QRect>
#include <opencv2/core/persistence.hpp>

namespace orv {

// Largest region side and time limit a file may hold: beyond any camera
// and any cycle time.
constexpr int kMaxRegionSide = 65536;
constexpr int kMaxTimeLimitMs = 600000;

struct TemplateSearchSettings
{
    QRect region;          // camera pixels; empty: the whole picture
    int time_limit_ms = 0; // 0: none
};

Q_ORVRECORDS_EXPORT bool operator==(const TemplateSearchSettings &a, const TemplateSearchSettings &b);
inline bool operator!=(const TemplateSearchSettings &a, const TemplateSearchSettings &b)
{
    return !(a == b);
}

// A region and limit the file may keep: `settings` with anything out of
// range dropped.
Q_ORVRECORDS_EXPORT TemplateSearchSettings storable_search_settings(const TemplateSearchSettings &settings);

// Writes the trailing keys into the record's open map.
Q_ORVRECORDS_EXPORT void write_search_settings(cv::FileStorage &fs, const TemplateSearchSettings &settings);

// Reads them from the record's map node; `record_key` names it in the line
// about a value out of range. Throws cv::Exception on a value of the
// wrong kind.
Q_ORVRECORDS_EXPORT TemplateSearchSettings read_search_settings(const cv::FileNode &node, const std::string &record_key);

} // namespace orv
