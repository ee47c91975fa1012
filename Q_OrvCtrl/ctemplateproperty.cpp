/*
 * Stores a template's properties as one map in an OpenCV file and reads them back from that map's
 * node. In memory the degree and scale limits are kept around a centre of 100, while the file
 * holds their distances from it. The fields write() converts must therefore be converted back in
 * read(), under the same keys.
 */
#include "ctemplateproperty.h"

namespace {

// The range fields are moved by 100 on the way into and out of the file.
// Modular arithmetic keeps any stored value well defined and lets every
// value make the round trip exactly.
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t kRangeCentre = 100;

} // namespace

CTemplateProperty::CTemplateProperty()
    : type(temp_type_default)
    , cen_type(cen_shape)
    , length(0)
    , degree_start(0)
    , degree_end(0)
    , scale_start(0)
    , scale_end(0)
    , count(0)
    , grad_th(0)
    , positive(0)
{
}

void CTemplateProperty::write(cv::FileStorage &fs) const
{
    // The braces make the fields one map, so that read() can find them by key in a single node. A
    // degree range of 70 to 130 is stored as 30 and 30.
    fs << "{"
       << "name" << name
       << "type" << static_cast<int>(type)
       << "cen_type" << static_cast<int>(cen_type)
       << "length" << length
       << "degree_start" << wrapping_sub(kRangeCentre, degree_start)
       << "degree_end" << wrapping_sub(degree_end, kRangeCentre)
       << "scale_start" << wrapping_sub(kRangeCentre, scale_start)
       << "scale_end" << wrapping_sub(scale_end, kRangeCentre)
       << "count" << count
       << "grad_th" << grad_th
       << "positive" << positive
       << "}";
}

void CTemplateProperty::read(const cv::FileNode &node)
{
    cv::read(node["name"], name, std::string());
    type = static_cast<eTemplateType>(static_cast<int>(node["type"]));
    cen_type = static_cast<eTemplateCenType>(static_cast<int>(node["cen_type"]));
    length = static_cast<int>(node["length"]);
    // The start fields use the same subtraction both ways: 100 - 70 = 30 in the file, 100 - 30 =
    // 70 here. The end fields add instead: 130 - 100 = 30, then 100 + 30 = 130. A missing key
    // reads as 0 and so gives 100.
    degree_start = wrapping_sub(kRangeCentre, static_cast<int>(node["degree_start"]));
    degree_end = wrapping_add(kRangeCentre, static_cast<int>(node["degree_end"]));
    scale_start = wrapping_sub(kRangeCentre, static_cast<int>(node["scale_start"]));
    scale_end = wrapping_add(kRangeCentre, static_cast<int>(node["scale_end"]));
    count = static_cast<int>(node["count"]);
    grad_th = static_cast<int>(node["grad_th"]);
    positive = static_cast<int>(node["positive"]);
}
