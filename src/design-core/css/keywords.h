/*
 * Converts between CSS keywords and enum values by using a variant's number as the index of its
 * keyword. One template holds the parsing, printing and comparing, and the small set structs
 * supply only data: an enum, a name for error messages and the keyword array. Text decoration
 * lines can be combined, so they have a type of their own that stores bits instead of an index.
 */
#pragma once
// The single-keyword values: closed sets, so layout, painting and the inspector can switch over them
// exhaustively. Each type is `Keyword<Set>`, where the set lists its variants and their keywords in the
// same order; `Display::Flex` names a variant and `switch (d.value)` covers them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "design-core/base/check.h"
#include "design-core/css/value.h"

namespace design_core {

// Inheriting from the set makes its enumerators members of this type, which is how `Display::Flex`
// resolves. Sets that share a word, such as `none`, still give distinct types.
template <typename Set>
struct Keyword : Set {
    using Value = typename Set::Value;

    // Value-initialised to number 0, so a default-constructed keyword is the first variant of its
    // set. Moving another variant to the front changes that default.
    Value value{};

    constexpr Keyword() = default;
    constexpr Keyword(Value v) : value(v) {}  // NOLINT: implicit, so `Display d = Display::Flex;` reads well

    // Exactly one of the set's keywords after trimming and ASCII lower-casing; no aliases.
    static CssResult<Keyword> parse_css(std::string_view text) {
        // Trimming serves the comparison only; the error below carries the text as it was passed
        // in.
        std::string_view t = trim_ws(text);
        for (std::size_t i = 0; i < Set::keywords.size(); ++i) {
            // The index is the variant: "column" is found at index 2 of the flex directions, and 2
            // is `Column`. The two lists must therefore change together.
            if (ascii_iequals(t, Set::keywords[i])) return Keyword(static_cast<Value>(i));
        }
        return err(CssError::invalid(Set::kind, text));
    }

    // The view points into the set's static array, so it stays valid after this object is gone.
    constexpr std::string_view keyword() const {
        auto i = static_cast<std::size_t>(value);
        // A `Value` can hold any 8-bit number through a cast, so the index is checked before the
        // array is read. An enumerator added without growing the array is caught here too.
        OLVIK_CHECK(i < Set::keywords.size(), "keyword variant out of range");
        return Set::keywords[i];
    }
    std::string to_css() const { return std::string(keyword()); }

    friend constexpr bool operator==(const Keyword& a, const Keyword& b) { return a.value == b.value; }
    // Compares with a bare variant directly, without building a second `Keyword` first.
    friend constexpr bool operator==(const Keyword& k, Value v) { return k.value == v; }
};

// ---- The keyword sets: variants in the order of their keywords ----

struct FlexDirectionSet {
    enum class Value : std::uint8_t { Row, RowReverse, Column, ColumnReverse };
    using enum Value;
    static constexpr const char* kind = "FlexDirection";
    // The array length is written out by hand. A length larger than the number of words would
    // leave empty strings at the end, and empty input would then match one of them.
    static constexpr std::array<std::string_view, 4> keywords{"row", "row-reverse", "column",
                                                              "column-reverse"};
};

struct FlexWrapSet {
    // The keyword "nowrap" has no hyphen although the variant is spelled `NoWrap`.
    enum class Value : std::uint8_t { NoWrap, Wrap, WrapReverse };
    using enum Value;
    static constexpr const char* kind = "FlexWrap";
    static constexpr std::array<std::string_view, 3> keywords{"nowrap", "wrap", "wrap-reverse"};
};

// One type for justify-content, align-items, align-content, justify-items, align-self and justify-self;
// each accepts every keyword here.
struct AlignSet {
    // Parsing compares the whole text, so two-word CSS forms such as "first baseline" are
    // rejected. Whether a keyword makes sense for a given property is left to the code that uses
    // the value.
    enum class Value : std::uint8_t {
        Auto,
        Normal,
        Stretch,
        Start,
        End,
        FlexStart,
        FlexEnd,
        Center,
        Baseline,
        SpaceBetween,
        SpaceAround,
        SpaceEvenly,
        Left,
        Right,
        SelfStart,
        SelfEnd,
    };
    using enum Value;
    static constexpr const char* kind = "Align";
    static constexpr std::array<std::string_view, 16> keywords{
        "auto",     "normal", "stretch",    "start",         "end",          "flex-start",
        "flex-end", "center", "baseline",   "space-between", "space-around", "space-evenly",
        "left",     "right",  "self-start", "self-end"};
};

struct DisplaySet {
    // The default is `Block`, number 0, while the initial value of the CSS property is inline.
    // Code that needs the CSS initial value must set it explicitly.
    enum class Value : std::uint8_t {
        Block,
        Inline,
        InlineBlock,
        Flex,
        InlineFlex,
        Grid,
        InlineGrid,
        FlowRoot,
        Contents,
        None,
    };
    using enum Value;
    static constexpr const char* kind = "Display";
    static constexpr std::array<std::string_view, 10> keywords{
        "block", "inline",      "inline-block", "flex",     "inline-flex",
        "grid",  "inline-grid", "flow-root",    "contents", "none"};
};

struct PositionSet {
    enum class Value : std::uint8_t { Static, Relative, Absolute, Fixed, Sticky };
    using enum Value;
    static constexpr const char* kind = "Position";
    static constexpr std::array<std::string_view, 5> keywords{"static", "relative", "absolute", "fixed",
                                                              "sticky"};
};

struct OverflowSet {
    // Holds a single keyword: the two-value form "hidden scroll" does not parse as one value.
    enum class Value : std::uint8_t { Visible, Hidden, Clip, Scroll, Auto };
    using enum Value;
    static constexpr const char* kind = "Overflow";
    static constexpr std::array<std::string_view, 5> keywords{"visible", "hidden", "clip", "scroll", "auto"};
};

struct TextAlignSet {
    // The default is `Left`, not the CSS initial value, start.
    enum class Value : std::uint8_t { Left, Right, Center, Justify, Start, End };
    using enum Value;
    static constexpr const char* kind = "TextAlign";
    static constexpr std::array<std::string_view, 6> keywords{"left",    "right", "center",
                                                              "justify", "start", "end"};
};

struct TextTransformSet {
    enum class Value : std::uint8_t { None, Uppercase, Lowercase, Capitalize };
    using enum Value;
    static constexpr const char* kind = "TextTransform";
    static constexpr std::array<std::string_view, 4> keywords{"none", "uppercase", "lowercase", "capitalize"};
};

struct WhiteSpaceSet {
    enum class Value : std::uint8_t { Normal, NoWrap, Pre, PreWrap, PreLine, BreakSpaces };
    using enum Value;
    static constexpr const char* kind = "WhiteSpace";
    static constexpr std::array<std::string_view, 6> keywords{"normal",   "nowrap",   "pre",
                                                              "pre-wrap", "pre-line", "break-spaces"};
};

struct BorderStyleSet {
    // `None` and `Hidden` remain separate values. The order is this set's own, with `Solid` at 2,
    // and differs from the order in the CSS specification.
    enum class Value : std::uint8_t {
        None,
        Hidden,
        Solid,
        Dashed,
        Dotted,
        Double,
        Groove,
        Ridge,
        Inset,
        Outset
    };
    using enum Value;
    static constexpr const char* kind = "BorderStyle";
    static constexpr std::array<std::string_view, 10> keywords{
        "none", "hidden", "solid", "dashed", "dotted", "double", "groove", "ridge", "inset", "outset"};
};

struct FontStyleSet {
    // An oblique angle is not accepted: "oblique 10deg" matches no keyword.
    enum class Value : std::uint8_t { Normal, Italic, Oblique };
    using enum Value;
    static constexpr const char* kind = "FontStyle";
    static constexpr std::array<std::string_view, 3> keywords{"normal", "italic", "oblique"};
};

struct VisibilitySet {
    enum class Value : std::uint8_t { Visible, Hidden, Collapse };
    using enum Value;
    static constexpr const char* kind = "Visibility";
    static constexpr std::array<std::string_view, 3> keywords{"visible", "hidden", "collapse"};
};

struct TextOverflowSet {
    enum class Value : std::uint8_t { Clip, Ellipsis };
    using enum Value;
    static constexpr const char* kind = "TextOverflow";
    static constexpr std::array<std::string_view, 2> keywords{"clip", "ellipsis"};
};

// The two-word forms match only with one space between the words, in this order.
struct GridAutoFlowSet {
    // `Dense` and `RowDense` mean the same in CSS but compare unequal here, so a switch has to
    // handle both.
    enum class Value : std::uint8_t { Row, Column, RowDense, ColumnDense, Dense };
    using enum Value;
    static constexpr const char* kind = "GridAutoFlow";
    static constexpr std::array<std::string_view, 5> keywords{"row", "column", "row dense", "column dense",
                                                              "dense"};
};

struct ObjectFitSet {
    enum class Value : std::uint8_t { Fill, Contain, Cover, None, ScaleDown };
    using enum Value;
    static constexpr const char* kind = "ObjectFit";
    static constexpr std::array<std::string_view, 5> keywords{"fill", "contain", "cover", "none",
                                                              "scale-down"};
};

struct BoxSizingSet {
    // The default is `BorderBox`, whereas the CSS initial value is content-box.
    enum class Value : std::uint8_t { BorderBox, ContentBox };
    using enum Value;
    static constexpr const char* kind = "BoxSizing";
    static constexpr std::array<std::string_view, 2> keywords{"border-box", "content-box"};
};

using FlexDirection = Keyword<FlexDirectionSet>;
using FlexWrap = Keyword<FlexWrapSet>;
using Align = Keyword<AlignSet>;
using Display = Keyword<DisplaySet>;
using Position = Keyword<PositionSet>;
using Overflow = Keyword<OverflowSet>;
using TextAlign = Keyword<TextAlignSet>;
using TextTransform = Keyword<TextTransformSet>;
using WhiteSpace = Keyword<WhiteSpaceSet>;
using BorderStyle = Keyword<BorderStyleSet>;
using FontStyle = Keyword<FontStyleSet>;
using Visibility = Keyword<VisibilitySet>;
using TextOverflow = Keyword<TextOverflowSet>;
using GridAutoFlow = Keyword<GridAutoFlowSet>;
using ObjectFit = Keyword<ObjectFitSet>;
using BoxSizing = Keyword<BoxSizingSet>;

// text-decoration-line (CSS Text Decoration 3 §2.1): "none", or any set of the three lines, each written
// once in any order. Printed in the order underline, overline, line-through.
struct TextDecorationLine {
    // The values are bits, not indexes, so they can be combined in one byte. A further line needs
    // the next free power of two, 8, and an entry in the keyword table that parsing and printing
    // use.
    enum class Value : std::uint8_t { None = 0, Underline = 1, Overline = 2, LineThrough = 4 };
    using enum Value;
    static constexpr const char* kind = "TextDecorationLine";

    std::uint8_t lines = 0;  // the lines' bits

    constexpr TextDecorationLine() = default;
    // The implicit conversion also lets the parser hand a bare `Value` to `with()`.
    constexpr TextDecorationLine(Value v) : lines(static_cast<std::uint8_t>(v)) {}  // NOLINT: implicit

    // `has(None)` is false even for the empty set, because None has no bit to test; use `none()`
    // for that.
    constexpr bool has(Value v) const { return (lines & static_cast<std::uint8_t>(v)) != 0; }
    constexpr bool none() const { return lines == 0; }
    // The set with the lines of `other` added.
    constexpr TextDecorationLine with(TextDecorationLine other) const {
        TextDecorationLine out;
        // The `|` works on ints, hence the cast back to a byte. A line present in both operands
        // stays set once.
        out.lines = static_cast<std::uint8_t>(lines | other.lines);
        return out;
    }

    static CssResult<TextDecorationLine> parse_css(std::string_view text);
    std::string to_css() const;

    friend constexpr bool operator==(const TextDecorationLine& a, const TextDecorationLine& b) {
        return a.lines == b.lines;
    }
    // Compares the whole set, not membership: underline plus overline is 3 and so not equal to
    // `Underline`, which is 1. Use `has()` to ask about one line.
    friend constexpr bool operator==(const TextDecorationLine& a, Value v) { return a.lines == static_cast<std::uint8_t>(v); }
};

// Checks at compile time that the types meet the `CssValue` concept. A few instances stand for the
// shared template, and the decoration type is listed because it does not use it.
static_assert(CssValue<Display> && CssValue<Align> && CssValue<GridAutoFlow> && CssValue<TextDecorationLine>);

}  // namespace design_core
