#pragma once
// The application's text system over FreeType, Fontconfig and HarfBuzz: the installed families, font
// descriptions resolved to font ids (one per face and variation), their metrics, fonts added from
// memory, and for each id the bytes and index of its face, so that the renderer paints exactly the
// face that shaped the text. Used on the UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"
#include "design-core/base/shared.h"
#include "design-core/compute/text_extras.h"

namespace olvik::text {

using FontId = std::uint32_t;

enum class FontStyle : std::uint8_t { Normal, Italic };

// What the layout asks for: a family with features, weight and style.
struct FontDescription {
    design_core::Shared<std::string> family;
    design_core::Shared<design_core::FontFeatures> features;  // null: none
    // Families to draw, in order, what the family's face lacks, before the system's fallback; null: none.
    design_core::Shared<std::vector<std::string>> fallbacks;
    float weight = 400;  // CSS weight
    FontStyle style = FontStyle::Normal;

    std::string_view family_name() const { return family ? std::string_view(*family) : std::string_view(); }

    // By content: names, feature pairs and fallbacks in order, weight and style.
    friend bool operator==(const FontDescription& a, const FontDescription& b);
};

// A description of a family at a weight and style, without features.
FontDescription font_description(std::string_view family, float weight = 400,
                                 FontStyle style = FontStyle::Normal);

using FontBytes = design_core::Shared<std::vector<std::uint8_t>>;

// The file a font id draws with.
struct FaceSource {
    FontBytes bytes;
    std::uint32_t index = 0;    // the face inside the file
    std::string file;           // the installed file; empty for a font added from memory
    std::optional<float> wght;  // the `wght` axis value of a variable face
};

// A stretch of a line's text in one font: `length` bytes, following the previous run.
struct TextRun {
    std::size_t length = 0;
    FontDescription font;
};

struct ShapedGlyph {
    std::uint32_t id = 0;   // glyph id in its run's font
    float x = 0;            // pixels from the line's start
    float y = 0;            // pixels from the baseline, growing downwards
    std::size_t index = 0;  // byte offset of the glyph's cluster in the line's text
    bool emoji = false;     // drawn from a face with colour glyphs
};

// Glyphs of one font, left to right.
struct ShapedRun {
    FontId font = 0;
    std::vector<ShapedGlyph> glyphs;
};

struct LineLayout {
    float width = 0;    // the total advance
    float ascent = 0;   // the largest ascent of the fonts used (the first run's font for an empty line)
    float descent = 0;  // the lowest descent of those fonts, negative below the baseline
    std::vector<ShapedRun> runs;  // in visual order
};

class TextSystem {
  public:
    TextSystem();
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    // Every family name Fontconfig lists for an installed face, then the own names of the fonts added
    // from memory; each name once.
    std::vector<std::string> all_font_names() const;

    // The face for a description: a font added from memory whose own family is the description's
    // (ASCII case-insensitively) with the nearest style and weight (CSS Fonts 4 §5.2); otherwise
    // Fontconfig's match, whose nearest weight and slant serve when the family lacks the asked ones.
    // ".SystemUIFont" is Fontconfig's "system-ui". Variable faces take the weight on their `wght` axis.
    FontId font_id(const FontDescription& description);

    // The face's own family, weight and style; none for an id this system never gave.
    std::optional<FontDescription> description(FontId id) const;

    // Above the baseline (positive) and below it (negative), in pixels at `size`; 0 for an unknown id.
    float ascent(FontId id, float size) const;
    float descent(FontId id, float size) const;

    // Adds every face of every font file, or none of them: the first file FreeType refuses fails the
    // call with FreeType's message.
    design_core::Result<design_core::Unit, std::string> add_fonts(std::vector<FontBytes> fonts);

    std::optional<FaceSource> face_source(FontId id) const;

    // Lays out one line with no width limit. The runs cover the text. Bidirectional levels are those of
    // a left-to-right paragraph (UAX #9), and items split by script (UAX #24; Common and Inherited
    // characters join their neighbours), level and run are shaped by HarfBuzz with the whole text as
    // context, so glyph clusters are byte offsets. A grapheme cluster (UAX #29) the run's face cannot
    // map (or show in colour when a variation selector asks for it) takes the first face that covers
    // it of the run font's fallback families, then of those Chromium falls back to (its standard
    // family, then Fontconfig's sorted list at the run's weight and slant), colour faces first there
    // for emoji presentation; items are then placed in visual order.
    LineLayout layout_line(std::string_view text, float font_size, std::span<const TextRun> runs);

    // How many fallback lists this system has made (a Fontconfig sort each, one per weight and slant
    // that needed fallback faces).
    std::size_t fallback_sorts() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace olvik::text
