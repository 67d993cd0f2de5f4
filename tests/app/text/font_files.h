#pragma once
// Font files of the test machine (scripts/install-deps.sh installs them) and byte surgery on their
// tables, for fixtures that show one rule each.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace olvik::testing {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kLiberationSans =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint32_t read_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

// The offset of a table of a single-face sfnt file, from its table directory.
inline std::optional<std::size_t> table_offset(const std::vector<std::uint8_t>& bytes, std::string_view tag) {
    if (bytes.size() < 12) return std::nullopt;
    std::size_t count = std::size_t{bytes[4]} << 8 | bytes[5];
    for (std::size_t i = 0; i < count && 12 + i * 16 + 16 <= bytes.size(); ++i) {
        std::size_t record = 12 + i * 16;
        if (std::string_view(reinterpret_cast<const char*>(&bytes[record]), 4) == tag) {
            return read_u32(bytes, record + 8);
        }
    }
    return std::nullopt;
}

// Writes a 16-bit big-endian value at an offset inside a table (FreeType checks no checksums).
inline bool patch_u16(std::vector<std::uint8_t>& bytes, std::string_view tag, std::size_t at,
                      std::uint16_t value) {
    std::optional<std::size_t> table = table_offset(bytes, tag);
    if (!table || *table + at + 2 > bytes.size()) return false;
    bytes[*table + at] = static_cast<std::uint8_t>(value >> 8);
    bytes[*table + at + 1] = static_cast<std::uint8_t>(value);
    return true;
}

// Gives a table another tag in the table directory, so that readers no longer find it.
inline bool rename_table(std::vector<std::uint8_t>& bytes, std::string_view tag, std::string_view renamed) {
    std::size_t count = bytes.size() < 12 ? 0 : std::size_t{bytes[4]} << 8 | bytes[5];
    for (std::size_t i = 0; i < count && 12 + i * 16 + 16 <= bytes.size(); ++i) {
        std::size_t record = 12 + i * 16;
        if (std::string_view(reinterpret_cast<const char*>(&bytes[record]), 4) == tag) {
            std::copy(renamed.begin(), renamed.begin() + 4,
                      bytes.begin() + static_cast<std::ptrdiff_t>(record));
            return true;
        }
    }
    return false;
}

inline std::uint16_t read_u16(const std::vector<std::uint8_t>& bytes, std::string_view tag, std::size_t at) {
    std::size_t table = *table_offset(bytes, tag);
    return static_cast<std::uint16_t>(bytes[table + at] << 8 | bytes[table + at + 1]);
}

}  // namespace olvik::testing
