#pragma once
// Inside the text system: the faces behind font ids, shared by its registry and its line layout.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/text/text_system.h"

namespace olvik::text {

// HarfBuzz positions are in font units times this, so advances keep full precision.
constexpr int kUnitSubdivisions = 64;

// One face at one variation: the object behind a font id.
struct Face {
    FontBytes bytes;
    std::uint32_t index = 0;  // face index, with a named instance in the upper 16 bits
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    std::string family;
    float weight = 400;
    FontStyle style = FontStyle::Normal;
    bool color = false;   // has colour glyphs (emoji)
    float upem = 1000;
    float ascender = 0;   // font units, positive above the baseline
    float descender = 0;  // font units, negative below the baseline

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face();

    // Pixels per HarfBuzz position unit at a font size.
    double scale(float size) const { return static_cast<double>(size) / (static_cast<double>(upem) * kUnitSubdivisions); }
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

struct TextSystem::Impl {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<Face>> faces;  // by id
    // (file path, or "memory:" and the font number; face index; wght value or NaN) to id.
    std::map<std::tuple<std::string, std::uint32_t, float>, FontId> by_face;
    // (family, weight, italic) to id.
    std::map<std::tuple<std::string, float, bool>, FontId> by_request;
    std::map<std::string, FontBytes> files;  // font files read, by path
    std::vector<MemoryFace> memory;
    std::size_t memory_fonts = 0;

    Impl();
    ~Impl();

    const Face* face(FontId id) const { return id < faces.size() ? faces[id].get() : nullptr; }
    std::optional<FontId> memory_match(std::string_view family, float weight, bool italic);
    std::optional<FontId> fontconfig_match(std::string_view family, float weight, bool italic);
    // The id of a face, opening it on first use; none when FreeType or HarfBuzz refuse it.
    std::optional<FontId> open(const std::string& source, FontBytes bytes, std::uint32_t index,
                               std::optional<float> wght, std::string family, float weight, FontStyle style);
    FontBytes read(const std::string& path);
};

// FreeType's message for an error code.
std::string freetype_error(FT_Error error);

}  // namespace olvik::text
