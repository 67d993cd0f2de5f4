#pragma once
// The inline style record of a node or of a rich-text span: 81 optional typed longhands in a fixed
// order, the extras (every other declaration, and values that did not parse, held as text), and the
// token links from properties to the var() text they were authored with.
//
// The longhands are stored sparsely: a bit per longhand says which are set, and the set values follow
// in table order. A record with six properties costs a few hundred bytes, not the size of 81 values.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/css/background.h"
#include "design-core/css/font.h"
#include "design-core/css/grid.h"
#include "design-core/css/keywords.h"
#include "design-core/css/length.h"
#include "design-core/css/radius.h"
#include "design-core/css/shadow.h"
#include "design-core/css/value.h"
#include "design-core/base/result.h"

namespace design_core {

struct Theme;

// The longhand table: X(enumerator, accessor, property name, stored type, parser type). The parser type
// reads and prints the text; it differs from the stored type only for font-size and letter-spacing,
// which are held as a `Dim` (letter-spacing "normal" as 0px, which prints "normal").
#define OLVIK_STYLE_LONGHANDS(X)                                                                   \
    X(Display, display, "display", Display, Display)                                               \
    X(Position, position, "position", Position, Position)                                          \
    X(Top, top, "top", Dim, Dim)                                                                   \
    X(Right, right, "right", Dim, Dim)                                                             \
    X(Bottom, bottom, "bottom", Dim, Dim)                                                          \
    X(Left, left, "left", Dim, Dim)                                                                \
    X(ZIndex, z_index, "z-index", Int, Int)                                                        \
    X(BoxSizing, box_sizing, "box-sizing", BoxSizing, BoxSizing)                                   \
    X(Width, width, "width", Dim, Dim)                                                             \
    X(Height, height, "height", Dim, Dim)                                                          \
    X(MinWidth, min_width, "min-width", Dim, Dim)                                                  \
    X(MinHeight, min_height, "min-height", Dim, Dim)                                               \
    X(MaxWidth, max_width, "max-width", Dim, Dim)                                                  \
    X(MaxHeight, max_height, "max-height", Dim, Dim)                                               \
    X(AspectRatio, aspect_ratio, "aspect-ratio", AspectRatio, AspectRatio)                         \
    X(FlexDirection, flex_direction, "flex-direction", FlexDirection, FlexDirection)               \
    X(FlexWrap, flex_wrap, "flex-wrap", FlexWrap, FlexWrap)                                        \
    X(JustifyContent, justify_content, "justify-content", Align, Align)                            \
    X(AlignItems, align_items, "align-items", Align, Align)                                        \
    X(AlignContent, align_content, "align-content", Align, Align)                                  \
    X(JustifyItems, justify_items, "justify-items", Align, Align)                                  \
    X(RowGap, row_gap, "row-gap", Dim, Dim)                                                        \
    X(ColumnGap, column_gap, "column-gap", Dim, Dim)                                               \
    X(GridTemplateColumns, grid_template_columns, "grid-template-columns", GridTracks, GridTracks) \
    X(GridTemplateRows, grid_template_rows, "grid-template-rows", GridTracks, GridTracks)          \
    X(GridAutoColumns, grid_auto_columns, "grid-auto-columns", GridTracks, GridTracks)             \
    X(GridAutoRows, grid_auto_rows, "grid-auto-rows", GridTracks, GridTracks)                      \
    X(GridAutoFlow, grid_auto_flow, "grid-auto-flow", GridAutoFlow, GridAutoFlow)                  \
    X(FlexGrow, flex_grow, "flex-grow", Number, Number)                                            \
    X(FlexShrink, flex_shrink, "flex-shrink", Number, Number)                                      \
    X(FlexBasis, flex_basis, "flex-basis", Dim, Dim)                                               \
    X(AlignSelf, align_self, "align-self", Align, Align)                                           \
    X(JustifySelf, justify_self, "justify-self", Align, Align)                                     \
    X(Order, order, "order", Int, Int)                                                             \
    X(GridColumn, grid_column, "grid-column", GridLine, GridLine)                                  \
    X(GridRow, grid_row, "grid-row", GridLine, GridLine)                                           \
    X(PaddingTop, padding_top, "padding-top", Dim, Dim)                                            \
    X(PaddingRight, padding_right, "padding-right", Dim, Dim)                                      \
    X(PaddingBottom, padding_bottom, "padding-bottom", Dim, Dim)                                   \
    X(PaddingLeft, padding_left, "padding-left", Dim, Dim)                                         \
    X(MarginTop, margin_top, "margin-top", Dim, Dim)                                               \
    X(MarginRight, margin_right, "margin-right", Dim, Dim)                                         \
    X(MarginBottom, margin_bottom, "margin-bottom", Dim, Dim)                                      \
    X(MarginLeft, margin_left, "margin-left", Dim, Dim)                                            \
    X(OverflowX, overflow_x, "overflow-x", Overflow, Overflow)                                     \
    X(OverflowY, overflow_y, "overflow-y", Overflow, Overflow)                                     \
    X(BackgroundColor, background_color, "background-color", Color, Color)                         \
    X(BackgroundImage, background_image, "background-image", BgImages, BgImages)                   \
    X(BorderTopWidth, border_top_width, "border-top-width", Dim, Dim)                              \
    X(BorderRightWidth, border_right_width, "border-right-width", Dim, Dim)                        \
    X(BorderBottomWidth, border_bottom_width, "border-bottom-width", Dim, Dim)                     \
    X(BorderLeftWidth, border_left_width, "border-left-width", Dim, Dim)                           \
    X(BorderTopStyle, border_top_style, "border-top-style", BorderStyle, BorderStyle)              \
    X(BorderRightStyle, border_right_style, "border-right-style", BorderStyle, BorderStyle)        \
    X(BorderBottomStyle, border_bottom_style, "border-bottom-style", BorderStyle, BorderStyle)     \
    X(BorderLeftStyle, border_left_style, "border-left-style", BorderStyle, BorderStyle)           \
    X(BorderTopColor, border_top_color, "border-top-color", Color, Color)                          \
    X(BorderRightColor, border_right_color, "border-right-color", Color, Color)                    \
    X(BorderBottomColor, border_bottom_color, "border-bottom-color", Color, Color)                 \
    X(BorderLeftColor, border_left_color, "border-left-color", Color, Color)                       \
    X(BorderTopLeftRadius, border_top_left_radius, "border-top-left-radius", CornerRadius, CornerRadius)    \
    X(BorderTopRightRadius, border_top_right_radius, "border-top-right-radius", CornerRadius, CornerRadius)    \
    X(BorderBottomRightRadius, border_bottom_right_radius, "border-bottom-right-radius", CornerRadius, CornerRadius) \
    X(BorderBottomLeftRadius, border_bottom_left_radius, "border-bottom-left-radius", CornerRadius, CornerRadius)  \
    X(BoxShadow, box_shadow, "box-shadow", Shadows, Shadows)                                       \
    X(Opacity, opacity, "opacity", Number, Number)                                                 \
    X(Visibility, visibility, "visibility", Visibility, Visibility)                                \
    X(ObjectFit, object_fit, "object-fit", ObjectFit, ObjectFit)                                   \
    X(Color, color, "color", Color, Color)                                                         \
    X(FontFamily, font_family, "font-family", FontFamily, FontFamily)                              \
    X(FontSize, font_size, "font-size", Dim, FontSize)                                             \
    X(FontWeight, font_weight, "font-weight", FontWeight, FontWeight)                              \
    X(FontStyle, font_style, "font-style", FontStyle, FontStyle)                                   \
    X(LineHeight, line_height, "line-height", LineHeight, LineHeight)                              \
    X(LetterSpacing, letter_spacing, "letter-spacing", Dim, LetterSpacing)                         \
    X(TextAlign, text_align, "text-align", TextAlign, TextAlign)                                   \
    X(TextTransform, text_transform, "text-transform", TextTransform, TextTransform)               \
    X(TextDecorationLine, text_decoration_line, "text-decoration-line", TextDecorationLine,        \
      TextDecorationLine)                                                                          \
    X(TextDecorationColor, text_decoration_color, "text-decoration-color", Color, Color)           \
    X(WhiteSpace, white_space, "white-space", WhiteSpace, WhiteSpace)                              \
    X(TextOverflow, text_overflow, "text-overflow", TextOverflow, TextOverflow)

enum class Longhand : std::uint8_t {
#define OLVIK_ENUMERATOR(id, fn, name, Stored, Parsed) id,
    OLVIK_STYLE_LONGHANDS(OLVIK_ENUMERATOR)
#undef OLVIK_ENUMERATOR
};

inline constexpr std::size_t LONGHAND_COUNT = 81;

// The stored value of any longhand. Each type occurs once; which longhand a value belongs to is kept
// beside it.
using LonghandValue =
    std::variant<Display, Position, Dim, Int, BoxSizing, AspectRatio, FlexDirection, FlexWrap, Align,
                 GridTracks, GridAutoFlow, Number, GridLine, Overflow, Color, BgImages, BorderStyle, Shadows, CornerRadius,
                 Visibility, ObjectFit, FontFamily, FontWeight, FontStyle, LineHeight, TextAlign,
                 TextTransform, TextDecorationLine, WhiteSpace, TextOverflow>;

// The property name of a longhand ("border-top-width").
std::string_view longhand_name(Longhand l);
// The longhand of exactly this name (no normalising, case-sensitive).
std::optional<Longhand> longhand_of(std::string_view name);

// The 46 properties that are stored as extras and are nevertheless drawn by layout and painting.
extern const std::array<std::string_view, 46> RENDERED_EXTRAS;
bool is_rendered_extra(std::string_view name);

// The shorthands into which the writer folds complete longhand groups, in the order it tries them.
extern const std::array<std::string_view, 8> FOLDABLE_SHORTHANDS;

// (name, value) pairs: extras, token links (property, authored text), declarations.
using Declarations = std::vector<std::pair<std::string, std::string>>;

// What `Style::get_longhand` found.
struct LonghandRead {
    enum class State : std::uint8_t { Set, Unset, NotLonghand };
    State state = State::NotLonghand;
    std::string text;  // the value's text when set

    bool operator==(const LonghandRead&) const = default;
};

// What `Style::set_longhand` did when the text parsed (or when the name is no longhand).
enum class LonghandWrite : std::uint8_t { Stored, NotLonghand };

class Style {
  public:
    Declarations extras;       // every other property, and values that did not parse, in insertion order
    Declarations token_links;  // (normalised property, authored text), in the order they were made

    // ---- Typed longhands: `const Dim* width() const` (null when unset), `void set_width(Dim)` ----
#define OLVIK_ACCESSORS(id, fn, name, Stored, Parsed)   \
    const Stored* fn() const {                          \
        return value_as<Stored>(Longhand::id);          \
    }                                                   \
    void set_##fn(Stored v) {                           \
        put(Longhand::id, LonghandValue(std::move(v))); \
    }
    OLVIK_STYLE_LONGHANDS(OLVIK_ACCESSORS)
#undef OLVIK_ACCESSORS

    bool has(Longhand l) const {
        return bit(l);
    }
    const LonghandValue* value(Longhand l) const;
    void put(Longhand l, LonghandValue v);
    void clear(Longhand l);

    // ---- By property name (names as a person or agent writes them; normalised first) ----

    // The CSS text of a longhand, an extra, or a shorthand composed from its longhands.
    std::optional<std::string> get(std::string_view name) const;
    // Stores the value somewhere (typed longhand, the longhands of a shorthand, or an extra) and says
    // whether it is drawn. "!important" is dropped; an empty value and the global keywords remove the
    // property. A value that could end its declaration when written (a top-level ";", "{" or "}",
    // unbalanced brackets, quotes or comments), or a name that is not a plain property name, is not
    // stored at all: the property stays as it was and the answer is false.
    bool set(std::string_view name, std::string_view value);
    // Removes the property: its value, its extras, for a shorthand all its longhands, and the token
    // links that cover any of them.
    void remove(std::string_view name);
    // Copies every set longhand (through its text), extra and token link of `other` over this record.
    void merge(const Style& other);

    // ---- Longhands and extras by exact name ----
    LonghandRead get_longhand(std::string_view name) const;
    CssResult<LonghandWrite> set_longhand(std::string_view name, std::string_view text);
    void clear_longhand(std::string_view name);
    std::optional<std::string> extra_value(std::string_view name) const;
    void set_extra(std::string_view name, std::string_view value);
    void remove_extra(std::string_view name);

    // No longhand set and no extra; token links do not count.
    bool is_empty() const;
    // (longhand name, value text) for every set longhand, in table order.
    Declarations longhand_declarations() const;

    // ---- Declaration text ----
    static Style parse(std::string_view text);
    void apply_declarations(std::string_view text);
    // The longhands with complete foldable groups folded into shorthands, then the extras.
    Declarations plain_declarations() const;
    // As `plain_declarations`, with every token-linked property written last with its authored text.
    Declarations declarations() const;
    // The declarations as one line: 'display: flex; padding: 8px 16px'.
    std::string to_css() const;

    // ---- Shorthands: expand into longhands, all or nothing ----
    CssResult<Unit> set_shorthand(std::string_view name, std::string_view value);
    CssResult<Unit> set_background(std::string_view value);
    CssResult<Unit> set_font(std::string_view value);

    // ---- Token links ----
    void link(std::string_view property, std::string_view text);
    std::optional<std::string> token(std::string_view property) const;
    std::optional<std::string> token_for(std::string_view property) const;
    void forget_token(std::string_view name);
    bool set_resolved(std::string_view name, std::string_view text, std::string_view value);
    void detach_token(const Theme& theme, std::string_view token);
    void rename_token(std::string_view old_name, std::string_view new_name);
    void resolve_tokens(const Theme& theme);

    // Longhands in table order, then extras, then links.
    friend bool operator==(const Style& a, const Style& b);

  private:
    bool bit(Longhand l) const {
        auto i = static_cast<unsigned>(l);
        return (present_[i / 64] >> (i % 64)) & 1u;
    }
    // Where the value of `l` is (or would go) in `values_`.
    std::size_t slot(Longhand l) const {
        auto i = static_cast<unsigned>(l);
        std::uint64_t below = i % 64 == 0 ? 0 : present_[i / 64] & ((std::uint64_t{1} << (i % 64)) - 1);
        return (i >= 64 ? std::popcount(present_[0]) : 0) + std::popcount(below);
    }
    template <typename T>
    const T* value_as(Longhand l) const {
        const LonghandValue* v = value(l);
        return v ? std::get_if<T>(v) : nullptr;
    }
    std::optional<std::string> compose(std::string_view shorthand) const;

    std::array<std::uint64_t, 2> present_{};
    std::vector<LonghandValue> values_;  // the set longhands, in table order
};

// For test failure messages: the record's CSS text.
void PrintTo(const Style& style, std::ostream* out);

}  // namespace design_core
