/*
 * Converts a template record between memory and one map of an OpenCV storage, and compares
 * records. The four range fields change form on the way: writing turns bounds around 100 into
 * deviations and reading turns them back, so the two formulas must be changed together. The other
 * fields keep their values.
 */
#include "ctemplateproperty.h"

#include "storage_document.h"

namespace {

// The range fields are moved by 100 on the way into and out of the file.
// Modular arithmetic keeps any stored value well defined and lets every
// value make the round trip exactly.
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b)
{
    // Signed overflow would be undefined, unsigned wraps modulo 2^32: 100 - (-2147483648) gives
    // -2147483548, and subtracting that from 100 again gives -2147483648 back.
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
    fs << "{";
    write_keys(fs);
    fs << "}";
}

void CTemplateProperty::write_keys(cv::FileStorage &fs) const
{
    orv::write_text_field(fs, "name", name);
    // A range of 80 to 120 is stored as 20 and 20. The operands swap between start and end so that
    // both deviations come out positive when the range encloses 100.
    fs << "type" << static_cast<int>(type)
       << "cen_type" << static_cast<int>(cen_type)
       << "length" << length
       << "degree_start" << wrapping_sub(kRangeCentre, degree_start)
       << "degree_end" << wrapping_sub(degree_end, kRangeCentre)
       << "scale_start" << wrapping_sub(kRangeCentre, scale_start)
       << "scale_end" << wrapping_sub(scale_end, kRangeCentre)
       << "count" << count
       << "grad_th" << grad_th
       << "positive" << positive;
}

void CTemplateProperty::read(const cv::FileNode &node)
{
    // A missing node passes and reads like a map without keys; one of another kind is refused
    // before any field changes.
    if (!node.empty() && !node.isMap())
        CV_Error(cv::Error::StsParseError, "template record expected");
    name = orv::text_field(node["name"]);
    // The enum's fixed 32-bit type can hold any stored number, so a value without an enumerator is
    // kept, not rejected.
    type = static_cast<eTemplateType>(orv::int_field(node["type"]));
    cen_type = static_cast<eTemplateCenType>(orv::int_field(node["cen_type"]));
    length = orv::int_field(node["length"]);
    // Subtracting from 100 is its own inverse, so start uses the same formula as in write_keys,
    // while end needs the addition. A missing key reads as 0 and so gives a bound of 100.
    degree_start = wrapping_sub(kRangeCentre, orv::int_field(node["degree_start"]));
    degree_end = wrapping_add(kRangeCentre, orv::int_field(node["degree_end"]));
    scale_start = wrapping_sub(kRangeCentre, orv::int_field(node["scale_start"]));
    scale_end = wrapping_add(kRangeCentre, orv::int_field(node["scale_end"]));
    count = orv::int_field(node["count"]);
    grad_th = orv::int_field(node["grad_th"]);
    positive = orv::int_field(node["positive"]);
}

bool operator==(const CTemplateProperty &a, const CTemplateProperty &b)
{
    return a.name == b.name && a.type == b.type && a.cen_type == b.cen_type && a.length == b.length
        && a.degree_start == b.degree_start && a.degree_end == b.degree_end && a.scale_start == b.scale_start
        && a.scale_end == b.scale_end && a.count == b.count && a.grad_th == b.grad_th && a.positive == b.positive;
}
