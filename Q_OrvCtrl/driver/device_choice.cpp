/*
 * Picks the first listed camera whose address equals the wanted one octet by octet, so malformed
 * or empty text on either side matches nothing and ends in -1.
 */
#include "device_choice.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace orv {

namespace {

bool read_ipv4(const std::string &text, std::array<int, 4> &octets)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        int value = 0;
        std::size_t digits = 0;
        // At most three digits keep the value within 999; in "1921.0.0.1" the fourth digit then
        // stands where a dot must, and the text is refused.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255)
            return false;
        octets[i] = value;
    }
    return at == text.size();
}

} // namespace

bool same_ipv4_address(const std::string &a, const std::string &b)
{
    std::array<int, 4> x{}, y{};
    return read_ipv4(a, x) && read_ipv4(b, y) && x == y;
}

int listed_at_address(const std::vector<orv_sdk::DeviceInfo> &listed, const std::string &address)
{
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const orv_sdk::DeviceInfo &info = listed[i];
        // The search stops at the array's end, so an address that fills the field without a
        // terminator is read no further.
        const std::string listed_address(std::begin(info.ip_address),
                                         std::find(std::begin(info.ip_address), std::end(info.ip_address), '\0'));
        if (same_ipv4_address(listed_address, address))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace orv
