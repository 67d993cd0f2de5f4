#pragma once
// The two vertical metrics that layout needs beyond ascent and descent, read from an installed font's
// own tables: the line gap and the x-height, both per em (font units over the `head` table's
// unitsPerEm), at the default instance of a variable font.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace olvik::text {

struct EmMetrics {
    float line_gap = 0;  // per em
    float x_height = 0;  // per em

    bool operator==(const EmMetrics&) const = default;
};

// The metrics of the face Fontconfig matches for a family, only when that face's family is the one
// asked for (ASCII case-insensitively): a substitute is never measured. None when the family is not
// installed or its file cannot be read or parsed.
std::optional<EmMetrics> freetype_metrics(std::string_view family);

// The metrics of face `index` of a font file's bytes; none when FreeType cannot parse it.
std::optional<EmMetrics> face_metrics(std::span<const std::uint8_t> bytes, std::uint32_t index);

}  // namespace olvik::text
