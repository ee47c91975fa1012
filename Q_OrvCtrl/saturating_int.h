#pragma once
// Sums and differences of the records' 32-bit fields that stop at the ends
// of the range instead of overflowing: a field typed or loaded at its
// extreme shows and saves as the nearest value that exists.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orv {

inline std::int32_t saturated(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

inline std::int32_t saturating_add(std::int32_t a, std::int32_t b)
{
    return saturated(std::int64_t(a) + b);
}

inline std::int32_t saturating_sub(std::int32_t a, std::int32_t b)
{
    return saturated(std::int64_t(a) - b);
}

} // namespace orv
