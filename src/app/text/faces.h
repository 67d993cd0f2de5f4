#pragma once
// Inside the text system: the faces behind font ids, shared by its registry and its line layout.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uscript.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/text/text_system.h"

namespace olvik::text {

// HarfBuzz positions are 16.16 fixed-point pixels, as in Chromium (whose text this must match to its
// 1/64 px layout unit); sizes too large for that fall back to 1/64 font units.
constexpr double kFixedOne = 65536.0;
constexpr int kUnitSubdivisions = 64;

// One face at one variation: the object behind a font id.
struct Face {
    FontBytes bytes;
    std::uint32_t index = 0;    // face index, with a named instance in the upper 16 bits
    std::string file;           // empty for a font added from memory
    std::optional<float> wght;  // the `wght` axis value of a variable face
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    FontDescription description;  // the face's own family, weight and style
    bool color = false;           // has colour glyphs (emoji)
    float upem = 1000;
    float ascender = 0;           // font units, positive above the baseline
    float descender = 0;          // font units, negative below the baseline
    mutable int scale_units = 0;  // HarfBuzz's scale as last set
    // A face of bitmap strikes only (colour emoji): Chromium advances its glyphs by the strike's
    // advance scaled to the font size, not by the `hmtx` table. The strike's size in pixels, 0 for an
    // outline face, and the advances read so far (26.6 pixels at that strike).
    float strike_ppem = 0;
    mutable std::map<std::uint32_t, long> strike_advances;

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face();

    // Sets HarfBuzz's scale for shaping at a font size; answers the scale set.
    int set_size(float size) const {
        double fixed = static_cast<double>(size) * kFixedOne;
        int units = fixed >= 1 && fixed < 2147483647.0 ? static_cast<int>(std::lround(fixed))
                                                       : static_cast<int>(upem) * kUnitSubdivisions;
        // A new scale drops HarfBuzz's cached advances: set it only when the size changes.
        if (units != scale_units) {
            hb_font_set_scale(hb, units, units);
            scale_units = units;
        }
        return units;
    }
    // Pixels per HarfBuzz position unit at a font size under the scale `set_size` set.
    double scale(float size, int units) const { return static_cast<double>(size) / units; }
    // The advance of a glyph of a strike-only face in pixels at a font size.
    double strike_advance(std::uint32_t glyph, float size) const;

    // Whether the face maps an ASCII character (control characters need no glyph), asked of HarfBuzz
    // once per character: most lines are mostly ASCII.
    bool maps_ascii(char32_t c) const {
        if (c < 0x20 || c >= 0x7F) return true;
        const std::uint64_t bit = std::uint64_t{1} << (c & 63);
        if (!(ascii_known[c >> 6] & bit)) {
            hb_codepoint_t glyph = 0;
            if (hb_font_get_nominal_glyph(hb, c, &glyph)) ascii_mapped[c >> 6] |= bit;
            ascii_known[c >> 6] |= bit;
        }
        return ascii_mapped[c >> 6] & bit;
    }
    mutable std::uint64_t ascii_known[2] = {0, 0};
    mutable std::uint64_t ascii_mapped[2] = {0, 0};
};

// A face of a font added from memory, before it is opened for an id.
struct MemoryFace {
    std::size_t font = 0;  // which added font file
    FontBytes bytes;
    std::uint32_t index = 0;
    std::string family;
    float weight = 400;
    FontStyle style = FontStyle::Normal;
    std::optional<std::pair<float, float>> weight_axis;  // the `wght` range of a variable face
};

// A face of Fontconfig's sorted list for a description, with what it covers.
struct FallbackFace {
    std::string file;
    std::uint32_t index = 0;
    std::string family;
    float weight = 400;
    FontStyle style = FontStyle::Normal;
    bool color = false;
    FcCharSet* charset = nullptr;  // owned reference
};

// The faces to fall back to for a weight and style, made once.
struct FallbackList {
    std::vector<FallbackFace> faces;
    FcCharSet* coverage = nullptr;  // what any face of the list covers; owned reference

    FallbackList() = default;
    FallbackList(const FallbackList&) = delete;
    FallbackList& operator=(const FallbackList&) = delete;
    ~FallbackList();
};

// The lists one line's layout works with, kept from line to line for their storage.
struct LineScratch {
    struct Char {
        char32_t code = 0;
        std::size_t offset = 0;  // byte offset in the text
    };
    // A stretch of the text shaped as one: one face, one level, one script.
    struct Segment {
        std::size_t begin = 0;  // byte offsets
        std::size_t end = 0;
        std::size_t run = 0;  // the caller's run
        FontId face = 0;
        FriBidiLevel level = 0;
        UScriptCode script = USCRIPT_COMMON;
    };
    std::vector<FontId> run_faces;      // the face of each of the caller's runs
    std::vector<std::size_t> run_ends;  // and where it ends
    std::vector<Char> chars;
    std::vector<FriBidiLevel> levels;
    std::vector<UScriptCode> scripts;
    std::vector<std::size_t> boundaries;
    std::vector<Segment> segments;
    std::u32string cluster;
    std::vector<std::vector<hb_feature_t>> features;  // per run
    std::vector<FontId> used;                         // the faces the line drew with
};

struct TextSystem::Impl {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<Face>> faces;  // by id
    // (file path, or "memory:" and the font number; face index; wght value or NaN) to id.
    std::map<std::tuple<std::string, std::uint32_t, float>, FontId> by_face;
    // (family, weight, italic) to id, and to the id of Fontconfig's match, which fonts added from
    // memory do not change.
    std::map<std::tuple<std::string, float, bool>, FontId> by_request;
    std::map<std::tuple<std::string, float, bool>, std::optional<FontId>> fontconfig_answers;
    std::optional<std::vector<std::string>> fontconfig_families;  // listed once
    std::map<std::string, FontBytes> files;                       // font files read, by path
    std::vector<MemoryFace> memory;
    std::size_t memory_fonts = 0;
    // The last request and its answer: layout asks for one description many times in a row.
    FontDescription last_request;
    FontId last_answer = 0;
    // Fallback lists by (weight, italic), and the face chosen for a cluster the face of a run
    // cannot map: (run face, the run's fallback families, emoji presentation, asked for in colour,
    // the cluster's characters) to face.
    std::map<std::pair<float, bool>, std::unique_ptr<FallbackList>> fallback_lists;
    std::map<std::tuple<FontId, std::vector<std::string>, bool, bool, std::u32string>, FontId>
        fallback_choices;
    std::size_t fallback_sorts = 0;  // fallback lists made, a Fontconfig sort each

    Impl();
    ~Impl();

    const Face* face(FontId id) const { return id < faces.size() ? faces[id].get() : nullptr; }
    // The faces added from memory of a family, nearest in style and weight first (CSS Fonts 4 §5.2).
    std::vector<const MemoryFace*> memory_faces(std::string_view family, float weight, bool italic) const;
    std::optional<FontId> open_memory(const MemoryFace& face, float weight);
    std::optional<FontId> memory_match(std::string_view family, float weight, bool italic);
    std::optional<FontId> fontconfig_match(std::string_view family, float weight, bool italic);
    // The face for a family at a weight and style (a font added from memory, else Fontconfig's match),
    // 0 when there is none; remembered per request.
    FontId face_for(std::string_view family, float weight, bool italic);
    // The id of a face, opening it on first use; none when FreeType or HarfBuzz refuse it.
    std::optional<FontId> open(const std::string& source, FontBytes bytes, std::uint32_t index,
                               std::optional<float> wght, std::string family, float weight, FontStyle style);
    FontBytes read(const std::string& path);
    const FallbackList& fallback_list(const FontDescription& description);
    FontId open_fallback(const FallbackFace& face);
    // The face for a grapheme cluster (its characters) that the run's face cannot map, or cannot show
    // in colour when `colour` asks for that, if any covers it.
    std::optional<FontId> fallback_for(FontId run_face, const FontDescription& run_font,
                                       std::u32string_view cluster, bool emoji, bool colour);
    UBreakIterator* graphemes = nullptr;
    hb_buffer_t* buffer = nullptr;
    LineScratch scratch;
};

// FreeType's message for an error code.
std::string freetype_error(FT_Error error);

}  // namespace olvik::text
