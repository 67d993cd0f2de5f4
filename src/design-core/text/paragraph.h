#pragma once
// Paragraph layout: a prepared text with one `TextStyle` cut into paragraphs at line feeds, each shaped
// once, broken greedily into lines that fit a width and stacked in line boxes whose vertical metrics sit
// on the device pixel grid; and the two reworkings of a finished layout, `add_ellipsis` and
// `into_columns`.
//
// Offsets are byte offsets into the prepared text (text/prepare.h). s is the pixel scale; snap(v) is
// round(v × s) / s with halves away from zero.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "design-core/base/shared.h"
#include "design-core/text/shaper.h"

namespace design_core {

// A byte range [start, end) of the text.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const TextRange&) const = default;
};

// One line of a layout.
struct TextLine {
    std::size_t start = 0;      // byte offsets in the whole text; `end` includes the trailing spaces
    std::size_t end = 0;        // of a wrapped line
    std::size_t paragraph = 0;  // index into `TextLayout::paragraphs`
    float width = 0;            // advance without trailing spaces
    float top = 0;              // from the top of the text
    float height = 0;
    float baseline = 0;  // below `top`
    float x = 0;         // indentation, exclusions and column offset; 0 in a plain layout
    // How much lower the baseline sits in a picture at device scale 1 than `baseline`, when the layout's
    // scale is above 1: there no font moves a pixel from its ascent to its descent (`font_height`).
    float scale_1_drop = 0;

    bool operator==(const TextLine&) const = default;
};

// A styled piece of a rich text: its style, its byte range, the horizontal space inline boxes add before
// and after it, its baseline shift (positive down), the extents its inline-block spans need above and
// below the baseline, and whether it is an inline object's placeholder.
// Where an inline object sits on its line when it is aligned to the line box itself (css2 §10.8.1
// `vertical-align: top` and `bottom`) rather than to the text's baseline.
enum class LineEdge : std::uint8_t {
    None = 0,
    Top = 1,     // its top on the line box's top
    Bottom = 2,  // its bottom on the line box's bottom
};

struct TextSegment {
    Shared<TextStyle> style;
    std::size_t start = 0;
    std::size_t end = 0;
    float spacing_before = 0;
    float spacing_after = 0;
    float shift = 0;
    float top = 0;
    float bottom = 0;
    bool object = false;
    // An object segment aligned to its line box: the layout gives it the shift that puts it there.
    LineEdge line_edge = LineEdge::None;
};

// An ellipsis added at the end of a line.
struct Ellipsis {
    Shared<ShapedParagraph> shaped;  // the single character "…"
    Shared<TextStyle> style;         // the style it was shaped with
    std::size_t line = 0;            // the line it ends
    float x = 0;                     // from the line's start, before alignment and `x`
};

// A laid-out text. Copying copies the lists; shaped paragraphs and styles stay shared.
struct TextLayout {
    std::vector<TextRange> paragraphs;  // without their line feeds; one per line feed plus one
    std::vector<Shared<ShapedParagraph>> shaped;  // same index as `paragraphs`
    std::vector<TextLine> lines;                  // in text order; never empty after `layout_text`
    std::vector<TextSegment> segments;            // a rich layout's; empty for a plain one
    std::vector<Ellipsis> ellipses;
    FontMetrics metrics;  // the main style's, as the shaper gave them
    float scale = 1;
    float width = 0;        // the largest `x` + `width` of the lines
    float height = 0;       // the sum of line heights; after columns or a clamp the largest bottom
    float line_height = 0;  // the nominal line height
    bool rich = false;      // positions already hold letter spacing
};

// Measures pieces of one paragraph.
struct ParagraphMeasure {
    std::vector<std::uint32_t> offsets;  // the character table, or zeros without letter spacing
    std::string_view text;
    Shared<ShapedParagraph> shaped;
    float letter_spacing = 0;

    // The width of [start, end) without its trailing spaces: never negative, 0 for NaN.
    float width(std::size_t start, std::size_t end) const;
};

// A font's ascent and descent as text lays out with them: on whole CSS pixels, as Chromium sets them at
// the device scale `scale`.
struct FontHeight {
    float ascent = 0;
    float descent = 0;
};
FontHeight font_height(float ascent, float descent, float scale);
// The height of a style's first font, its ascent raised where the metrics ask for it.
FontHeight font_height(const FontMetrics& metrics, float scale);

// The nominal line height LH of a style and its baseline split B (the half leading above the ascent),
// with the font's height at the device scale `scale`.
struct LineMetrics {
    float line_height = 0;
    float baseline = 0;
};
LineMetrics line_metrics(const TextStyle& style, const FontMetrics& metrics, float scale);

// Whether a line `width` wide fits in `room`. Browsers measure both on a grid of 1/64 px: the line's
// width rounded up to it, the room down, and a line one step wider than the room still fits.
bool line_fits(float width, float room);

// Greedy line breaking of one paragraph of length `length` at the ascending candidates `breaks` (then
// the end): line i of the paragraph, starting at offset s, has the room `limit(i, s)` (see line_fits); a
// line always ends at
// the ascending `forced` offsets, each also one of `breaks`. Where the first piece of line i does not fit,
// `lower(i)` may move the line down to where its limit is another and say so, and the piece is measured
// again. Lines come back as paragraph ranges.
std::vector<TextRange> break_lines(const ParagraphMeasure& measure, std::span<const std::size_t> breaks,
                                   std::size_t length, const std::function<float(std::size_t, std::size_t)>& limit,
                                   std::span<const std::size_t> forced = {},
                                   const std::function<bool(std::size_t)>& lower = {});

// Appends a line to `layout` for each range of paragraph `paragraph`, which starts at `offset` in the
// layout's text, with its width from `measure`.
void append_lines(TextLayout& layout, const ParagraphMeasure& measure, std::span<const TextRange> ranges,
                  std::size_t offset, std::size_t paragraph);

// How far fallback fonts reach above and below a line's baseline.
struct LineExtent {
    float above = 0;
    float below = 0;
};

// The plain layout of `text` in one style. Lines wrap at `max_width` when `wrap` is set and the style's
// white-space is neither nowrap nor pre.
TextLayout layout_text(std::string_view text, const TextStyle& style, bool wrap, TextShaper& shaper,
                       float max_width, float scale);

// The extent that the fallback runs inside `line` give it; none when it has none.
std::optional<LineExtent> fallback_extent(const TextLayout& layout, const TextLine& line, float scale);

// A line box's extent from the nominal line height and baseline split, reached further by the fallback runs
// on the line where the line height is normal (css-inline-3 §4.1).
LineExtent nominal_line_extent(const TextLayout& layout, const TextLine& line, const LineMetrics& metrics,
                               bool normal, float scale);

// Shortens line `line` so that it and an ellipsis fit `available`, and records the ellipsis. `text` is
// the layout's whole prepared text, `style` its main style. Nothing happens for a line index or a text
// that does not belong to the layout. Neither the layout's width nor its height changes.
void add_ellipsis(TextLayout& layout, std::string_view text, std::size_t line, const TextStyle& style,
                  TextShaper& shaper, float available);

// Redistributes the lines into `count` balanced columns of `column_width` with `gap` between them.
void into_columns(TextLayout& layout, std::size_t count, float column_width, float gap);

}  // namespace design_core
