/*
 * Builds integers from single bytes, so neither alignment nor host byte order matters. A value
 * that would run past the end reads as 0, which callers cannot tell from a stored 0.
 */
#pragma once
// Bounds-checked reads of little- and big-endian integers from untrusted bytes (0 past the end).

#include <cstddef>
#include <cstdint>
#include <span>

namespace olvik::images {

inline std::uint32_t read_le16(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 2 <= b.size() ? std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 : 0;
}
inline std::uint32_t read_le32(std::span<const std::uint8_t> b, std::size_t at) {
    // Bytes 78 56 34 12 give 0x5678 | 0x1234 << 16 = 0x12345678.
    return at + 4 <= b.size() ? read_le16(b, at) | read_le16(b, at + 2) << 16 : 0;
}
inline std::uint32_t read_be16(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 2 <= b.size() ? std::uint32_t(b[at]) << 8 | std::uint32_t(b[at + 1]) : 0;
}
inline std::uint32_t read_be32(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 4 <= b.size() ? read_be16(b, at) << 16 | read_be16(b, at + 2) : 0;
}

}  // namespace olvik::images
