#pragma once
// Resident memory of this process, for the soak run's flat-memory check.

#include <cstdint>

namespace orv_soak {

// Bytes resident now, or 0 where the platform offers no figure.
std::uint64_t resident_bytes();

} // namespace orv_soak
