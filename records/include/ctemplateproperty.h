#pragma once
// One learnt template: its name and the parameters that steer the search.
// The record is also the matching engine's third argument.
//
// Range convention: the record holds ranges around 100 (degree_start =
// 100 - d, degree_end = 100 + d for a deviation d; likewise the scale), the
// list file holds the deviations (100 - start and end - 100).

#include "q_orvrecords_export.h"

#include <opencv2/core/persistence.hpp>

#include <cstdint>
#include <string>

enum eTemplateType : std::int32_t {
    temp_type_default = 0,
};

enum eTemplateCenType : std::int32_t {
    cen_shape = 0,        // "形状"
    cen_quality = 1,      // "质量"
    cen_double_l = 2,     // "双L"
    cen_single_l = 3,     // "单L"
    cen_h_point = 4,      // "H点"
    cen_intersection = 5, // "交点"
};

struct Q_ORVRECORDS_EXPORT CTemplateProperty
{
    CTemplateProperty();

    std::string name; // UTF-8
    eTemplateType type;
    eTemplateCenType cen_type;
    std::int32_t length;
    std::int32_t degree_start;
    std::int32_t degree_end;
    std::int32_t scale_start;
    std::int32_t scale_end;
    std::int32_t count;
    std::int32_t grad_th;
    std::int32_t positive; // 0 or 1

    // Writes the record as one map; the caller has just written its key.
    void write(cv::FileStorage &fs) const;
    // The map's eleven keys alone, into a map the caller has opened, so
    // that it can add keys after them.
    void write_keys(cv::FileStorage &fs) const;
    // Fills the record from one map node; absent keys read as 0 (or an
    // empty name). Throws cv::Exception on a value of the wrong kind.
    void read(const cv::FileNode &node);
};

// Field by field.
Q_ORVRECORDS_EXPORT bool operator==(const CTemplateProperty &a, const CTemplateProperty &b);
inline bool operator!=(const CTemplateProperty &a, const CTemplateProperty &b)
{
    return !(a == b);
}
