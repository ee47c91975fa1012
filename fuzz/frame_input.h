#pragma once
// Reads a fuzzer input as a little-endian byte stream; past the end every
// read yields zero, so any input is a complete description.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv_fuzz {

class ByteStream
{
public:
    ByteStream(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool at_end() const { return m_pos >= m_size; }

    std::uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t u16() { return std::uint16_t(u8() | (u8() << 8)); }
    std::int32_t i32()
    {
        std::uint32_t v = u16();
        v |= std::uint32_t(u16()) << 16;
        return std::int32_t(v);
    }

    // Up to `n` of the remaining bytes.
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        const std::size_t take = n < m_size - m_pos ? n : m_size - m_pos;
        std::vector<std::uint8_t> out(m_data + m_pos, m_data + m_pos + take);
        m_pos += take;
        return out;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace orv_fuzz
