#include "app/text/font_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <fstream>
#include <iterator>
#include <vector>

#include "app/text/fontconfig.h"
#include "design-core/css/value.h"

namespace olvik::text {

namespace {

// OpenType `OS/2` fsSelection bit 7: the typographic metrics are the ones to use.
constexpr FT_UShort kUseTypoMetrics = 1u << 7;

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The length of a table as the font's table directory records it; 0 when the font has none.
FT_ULong table_length(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return 0;
    return length;
}

// x-height in font units: OS/2 `sxHeight` (version 2 on) when at least 1, else the top of the outline
// of "x"; none when neither exists.
std::optional<float> x_height_units(FT_Face face, const TT_OS2* os2, FT_ULong os2_length) {
    if (os2 && os2->version >= 2 && os2_length >= 88 && os2->sxHeight >= 1) {
        return static_cast<float>(os2->sxHeight);
    }
    FT_UInt glyph = FT_Get_Char_Index(face, U'x');
    if (glyph == 0) return std::nullopt;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
        return std::nullopt;
    }
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
        return std::nullopt;
    FT_BBox box;
    if (FT_Outline_Get_BBox(&face->glyph->outline, &box) != 0) return std::nullopt;
    return static_cast<float>(box.yMax);
}

// The line gap in font units, by the first rule that applies: typographic metrics when the font asks
// for them, the `hhea` gap when its ascender and descender are set (or there is no OS/2), the
// typographic gap when the Windows metrics are set, else none.
float line_gap_units(const TT_OS2* os2, FT_ULong os2_length, const TT_HoriHeader* hhea) {
    if (os2 && os2->version >= 4 && os2_length >= 64 && (os2->fsSelection & kUseTypoMetrics)) {
        return os2->sTypoLineGap;
    }
    if (hhea && ((hhea->Ascender != 0 && hhea->Descender != 0) || !os2)) return hhea->Line_Gap;
    if (os2 && (os2->usWinAscent != 0 || os2->usWinDescent != 0)) return os2->sTypoLineGap;
    return 0;
}

}  // namespace

std::optional<EmMetrics> face_metrics(std::span<const std::uint8_t> bytes, std::uint32_t index) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    std::optional<EmMetrics> answer;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(index), &face) == 0) {
        if (face->units_per_EM > 0) {
            const float upem = static_cast<float>(face->units_per_EM);
            auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
            FT_ULong os2_length = os2 ? table_length(face, TTAG_OS2) : 0;
            EmMetrics metrics;
            std::optional<float> x_height = x_height_units(face, os2, os2_length);
            metrics.x_height = x_height ? *x_height / upem : 0.5f;
            float gap = line_gap_units(os2, os2_length, hhea);
            metrics.line_gap = gap < 1 ? 0.0f : gap / upem;
            answer = metrics;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return answer;
}

std::optional<EmMetrics> freetype_metrics(std::string_view family) {
    std::optional<fontconfig::Match> match = fontconfig::best(family);
    if (!match || !design_core::ascii_iequals(match->family, family)) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = read_file(match->file);
    if (!bytes) return std::nullopt;
    return face_metrics(*bytes, match->index);
}

}  // namespace olvik::text
