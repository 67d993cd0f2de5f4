#pragma once
// The text shaper interface: the design core lays out text without knowing any font.
// Shaping and vertical metrics go through `TextShaper`, which the application implements over its
// toolkit; the natural sizes of images and vector graphics come through `ReplacedSizes`. This header
// holds both interfaces, the style record that crosses them (`TextStyle`) and the records that come
// back (`FontMetrics`, `ShapedParagraph`, `PlacedGlyph`, `FallbackRun`).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "design-core/base/shared.h"
#include "design-core/color/color.h"
#include "design-core/compute/text_extras.h"
#include "design-core/css/font.h"
#include "design-core/css/keywords.h"
#include "design-core/document/node.h"

namespace design_core {

class Document;

// The line height of a text style: normal, a multiple of the font size, or pixels.
struct TextLineHeight {
    enum class Kind : std::uint8_t { Normal, Multiple, Px };
    Kind kind = Kind::Normal;
    float value = 0;  // the factor or the pixels; 0 for normal

    static constexpr TextLineHeight normal() { return {}; }
    static constexpr TextLineHeight multiple(float factor) { return {Kind::Multiple, factor}; }
    static constexpr TextLineHeight px(float pixels) { return {Kind::Px, pixels}; }

    // Kinds equal and, unless normal, values numerically equal (a NaN equals nothing).
    friend bool operator==(const TextLineHeight& a, const TextLineHeight& b) {
        return a.kind == b.kind && (a.kind == Kind::Normal || a.value == b.value);
    }
};

// The resolved style of a run of text, as computed style makes it. A value record,
// shared by reference counting and never changed once shared.
struct TextStyle {
    Color color{0, 0, 0, 1};
    Shared<FontFamily> font_family;                       // null reads as the empty list
    Shared<TextExtras> extras = TextExtras::shared_default();  // null reads as the default record
    TextLineHeight line_height;
    float font_size = 16;
    float letter_spacing = 0;
    std::optional<Color> decoration_color;  // absent: the text colour
    std::uint16_t font_weight = 400;
    WhiteSpace white_space = WhiteSpace::Normal;
    TextAlign text_align = TextAlign::Start;
    TextTransform text_transform = TextTransform::None;
    TextDecorationLine decoration_line = TextDecorationLine::None;
    FontStyle font_style = FontStyle::Normal;
    bool visible = true;

    // The family names (empty for a null list) and the extras (the default record for a null one).
    std::span<const std::string> families() const;
    const TextExtras& text_extras() const { return extras ? *extras : *TextExtras::shared_default(); }
    // Shaping reads the italic flag: any font style other than normal.
    bool italic() const { return font_style != FontStyle::Normal; }

    // Field by field: floats by numeric equality (a NaN equals nothing), the family lists by identity
    // or by their names in order, the extras by their own equality.
    friend bool operator==(const TextStyle& a, const TextStyle& b);
};

// The vertical metrics of the first font of a style at its size, in pixels.
struct FontMetrics {
    float ascent = 0;    // above the baseline, positive
    float descent = 0;   // below the baseline, positive
    float line_gap = 0;  // recommended extra gap between lines
    float x_height = 0;
    // true: the layout raises the ascent by 15 % of the content height; false: no raise; absent: no
    // raise, and inline objects in this text keep baseline alignment. The application's
    // shaper always gives false.
    std::optional<bool> extra_ascent = false;

    bool operator==(const FontMetrics&) const = default;
};

// One glyph to paint.
struct PlacedGlyph {
    std::uint64_t index = 0;  // byte offset of the glyph's cluster in the text
    std::uint32_t font = 0;   // the implementation's font identifier
    std::uint32_t glyph = 0;  // glyph identifier within that font
    float x = 0;              // pen position from the start of the text
    float y = 0;              // from the baseline, y growing downwards
    std::uint16_t segment = 0;  // rich-text segment; the shaper sets 0, the rich layout fills it
    bool emoji = false;

    bool operator==(const PlacedGlyph&) const = default;
};

// Where the text switches to a fallback font, with that font's metrics at the style's size.
struct FallbackRun {
    std::size_t offset = 0;
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;

    bool operator==(const FallbackRun&) const = default;
};

// A caret stop: a cluster start and the advance from the start of the text to it.
struct CaretStop {
    std::size_t offset = 0;
    float x = 0;

    bool operator==(const CaretStop&) const = default;
};

// The shaped form of one piece of text without line breaks. Shared and immutable once made.
struct ShapedParagraph {
    // Every cluster start in ascending offset order, then (text length, total advance).
    std::vector<CaretStop> positions;
    std::vector<PlacedGlyph> glyphs;  // in shaping order
    std::vector<FallbackRun> fallbacks;
    bool rtl = false;  // between consecutive glyphs the byte index falls more often than it rises

    // The x of the last caret stop: the full advance (0 for an empty list).
    float advance() const { return positions.empty() ? 0.0f : positions.back().x; }

    bool operator==(const ShapedParagraph&) const = default;
};

// The advance at a byte offset: a binary search; an exact entry gives its x, an offset inside a cluster
// the x of the entry before it, an offset before every entry 0.
float x_at(std::span<const CaretStop> positions, std::size_t offset);

// Caret stops as the application's shaper builds them from glyphs in visual order: the glyphs' (x, byte index) sorted
// by x, each advancing to the next glyph's x (the last to `width`), the advances added per byte index,
// then the running sum in byte order and a final (text_length, width).
std::vector<CaretStop> cluster_positions(std::span<const PlacedGlyph> glyphs, std::size_t text_length,
                                         float width);

// More falls than rises of the byte index between consecutive glyphs (never with fewer than two).
bool glyphs_rtl(std::span<const PlacedGlyph> glyphs);

// Everything that needs a font. Both operations are called only during a layout update, on its thread;
// neither reports failure.
class TextShaper {
  public:
    virtual ~TextShaper() = default;

    // The text never contains a line feed. Offsets are relative to the text's start; `positions` is
    // sorted and ends with (text length, full advance). Depends only on the family list, size, weight,
    // italic flag and `extras.features`; letter and word spacing are the layout's.
    virtual Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) = 0;
    // The metrics of the style's first available font at its size, weight and italic flag; expected to
    // be cheap on repetition.
    virtual FontMetrics metrics(const TextStyle& style) = 0;
};

// A natural width and height in pixels.
struct NaturalSize {
    float width = 0;
    float height = 0;

    bool operator==(const NaturalSize&) const = default;
};

// The natural size of replaced content (images, vector graphics), which only the application knows.
class ReplacedSizes {
  public:
    virtual ~ReplacedSizes() = default;

    virtual std::optional<NaturalSize> natural_size(const Document& document, NodeId node) = 0;
};

}  // namespace design_core
