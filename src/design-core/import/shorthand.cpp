/*
 * Splits CSS shorthand declarations into longhand name and value pairs, and maps flow-relative and
 * legacy property names to physical ones. `expand` looks the property up in a constant table whose
 * row names a grammar and its target longhands, then passes the value to the function for that
 * grammar. Most of these functions work on whitespace-separated tokens that are views into the
 * caller's value; the results copy the text into strings. A value that does not fit its grammar
 * gives nullopt, as an unknown property does. `longhands_of` runs `expand` on a sample value so
 * that the names are kept in one place. There is no mutable shared state.
 */
#include "design-core/import/shorthand.h"

#include <cstdint>

#include "design-core/css/value.h"
#include "design-core/import/name_table.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

namespace {

using Tokens = std::vector<std::string_view>;

// Selects the case in `expand` that reads the value. A new entry needs a case there as well, and a
// sample in `longhands_of` if a plain "x" does not fit it.
enum class Grammar : std::uint8_t {
    Four,         // 1 to 4 tokens over four longhands
    Radius,       // `Four` on the part before the "/" and on the part after it
    Pair,         // 1 or 2 tokens over two longhands
    Border,       // width, style and colour onto each of `sides`
    Outline,      // width, style and colour onto the three longhands
    Flex,
    FlexFlow,
    GridArea,
    ListStyle,
    TextDecoration,
    Font,
    Background,
    Whole,        // recognised but not split: the shorthand itself, value unchanged
};

// The values are row indexes into `BORDER_SIDE_LONGHANDS`, so the two orders must stay the same.
enum Side : std::uint8_t { TOP, RIGHT, BOTTOM, LEFT };

// Within a row the order is width, style, colour; `border_sides` reads the columns by number.
constexpr std::string_view BORDER_SIDE_LONGHANDS[4][3] = {
    {"border-top-width", "border-top-style", "border-top-color"},
    {"border-right-width", "border-right-style", "border-right-color"},
    {"border-bottom-width", "border-bottom-style", "border-bottom-color"},
    {"border-left-width", "border-left-style", "border-left-color"},
};

// Font and background each set six longhands, more than the four a `Shorthand` row can hold, so
// they have name lists of their own. `font_of` addresses the entries by index, so a changed order
// would put values under the wrong names.
constexpr std::array<std::string_view, 6> FONT_LONGHANDS = {"font-style",  "font-variant", "font-weight",
                                                            "font-size",   "line-height",  "font-family"};
// Addressed by index at the end of `expand_background`; the order here has to match the one there.
constexpr std::array<std::string_view, 6> BACKGROUND_LONGHANDS = {
    "background-color", "background-image",  "background-position",
    "background-size",  "background-repeat", "background-clip"};

// What a table row says about one shorthand. `longhands` is in the order in which the grammar
// assigns values, with unused places left empty. `sides` matters to `Border` alone, and just its
// first `side_count` entries count: border-inline holds LEFT and RIGHT with a count of 2.
struct Shorthand {
    Grammar grammar = Grammar::Whole;
    std::array<std::string_view, 4> longhands{};
    std::array<Side, 4> sides{};
    std::uint8_t side_count = 0;
};

constexpr Shorthand with(Grammar grammar, std::array<std::string_view, 4> longhands = {}) {
    return Shorthand{grammar, longhands, {}, 0};
}

// At most four sides fit. The rows are built at compile time, so a fifth would stop the build
// rather than write past the array.
constexpr Shorthand border(std::initializer_list<Side> sides) {
    Shorthand s{Grammar::Border, {}, {}, 0};
    for (Side side : sides) s.sides[s.side_count++] = side;
    return s;
}

using G = Grammar;

// Rows may be written in any order because `sorted_rows` arranges them for `find_row`. The
// longhands inside a row are positional, though: box sides run top, right, bottom, left, and
// corners run clockwise from the top left, as `four` hands out its values.
constexpr auto SHORTHANDS = sorted_rows(std::to_array<NameRow<Shorthand>>({
    {"margin", with(G::Four, {"margin-top", "margin-right", "margin-bottom", "margin-left"})},
    {"padding", with(G::Four, {"padding-top", "padding-right", "padding-bottom", "padding-left"})},
    {"inset", with(G::Four, {"top", "right", "bottom", "left"})},
    // css-logical-1 §4.2 to §4.4: the block sides are top and bottom, the inline sides left and right.
    {"margin-block", with(G::Pair, {"margin-top", "margin-bottom"})},
    {"margin-inline", with(G::Pair, {"margin-left", "margin-right"})},
    {"padding-block", with(G::Pair, {"padding-top", "padding-bottom"})},
    {"padding-inline", with(G::Pair, {"padding-left", "padding-right"})},
    {"inset-block", with(G::Pair, {"top", "bottom"})},
    {"inset-inline", with(G::Pair, {"left", "right"})},
    {"border", border({TOP, RIGHT, BOTTOM, LEFT})},
    {"border-top", border({TOP})},
    {"border-right", border({RIGHT})},
    {"border-bottom", border({BOTTOM})},
    {"border-left", border({LEFT})},
    {"border-block", border({TOP, BOTTOM})},
    {"border-inline", border({LEFT, RIGHT})},
    {"border-block-start", border({TOP})},
    {"border-block-end", border({BOTTOM})},
    {"border-inline-start", border({LEFT})},
    {"border-inline-end", border({RIGHT})},
    {"border-width",
     with(G::Four, {"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"})},
    {"border-style",
     with(G::Four, {"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"})},
    {"border-color",
     with(G::Four, {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"})},
    {"border-block-width", with(G::Pair, {"border-top-width", "border-bottom-width"})},
    {"border-block-style", with(G::Pair, {"border-top-style", "border-bottom-style"})},
    {"border-block-color", with(G::Pair, {"border-top-color", "border-bottom-color"})},
    {"border-inline-width", with(G::Pair, {"border-left-width", "border-right-width"})},
    {"border-inline-style", with(G::Pair, {"border-left-style", "border-right-style"})},
    {"border-inline-color", with(G::Pair, {"border-left-color", "border-right-color"})},
    {"border-radius", with(G::Radius, {"border-top-left-radius", "border-top-right-radius",
                                       "border-bottom-right-radius", "border-bottom-left-radius"})},
    {"outline", with(G::Outline, {"outline-width", "outline-style", "outline-color"})},
    {"gap", with(G::Pair, {"row-gap", "column-gap"})},
    {"grid-gap", with(G::Pair, {"row-gap", "column-gap"})},
    {"overflow", with(G::Pair, {"overflow-x", "overflow-y"})},
    {"place-content", with(G::Pair, {"align-content", "justify-content"})},
    {"place-items", with(G::Pair, {"align-items", "justify-items"})},
    {"place-self", with(G::Pair, {"align-self", "justify-self"})},
    {"flex", with(G::Flex, {"flex-grow", "flex-shrink", "flex-basis"})},
    {"flex-flow", with(G::FlexFlow, {"flex-direction", "flex-wrap"})},
    {"grid-area", with(G::GridArea, {"grid-row", "grid-column"})},
    {"list-style", with(G::ListStyle, {"list-style-type", "list-style-position", "list-style-image"})},
    {"text-decoration", with(G::TextDecoration, {"text-decoration-line", "text-decoration-style",
                                                 "text-decoration-color", "text-decoration-thickness"})},
    {"font", with(G::Font)},
    {"background", with(G::Background)},
    {"columns", with(G::Whole)},
    {"mask", with(G::Whole)},
    {"animation", with(G::Whole)},
    {"container", with(G::Whole)},
    {"transition", with(G::Whole)},
    {"border-image", with(G::Whole)},
    {"scroll-margin", with(G::Whole)},
    {"scroll-padding", with(G::Whole)},
}));
// Adding or removing a row breaks the build until this count is changed too, which catches a row
// lost by accident.
static_assert(SHORTHANDS.size() == 52);

// css-logical-1 §4: the flow-relative longhands under horizontal-tb, ltr; and the legacy aliases.
constexpr auto PHYSICAL = sorted_rows(std::to_array<NameRow<std::string_view>>({
    {"inline-size", "width"},
    {"block-size", "height"},
    {"min-inline-size", "min-width"},
    {"min-block-size", "min-height"},
    {"max-inline-size", "max-width"},
    {"max-block-size", "max-height"},
    {"overflow-inline", "overflow-x"},
    {"overflow-block", "overflow-y"},
    {"inset-block-start", "top"},
    {"inset-block-end", "bottom"},
    {"inset-inline-start", "left"},
    {"inset-inline-end", "right"},
    {"margin-block-start", "margin-top"},
    {"margin-block-end", "margin-bottom"},
    {"margin-inline-start", "margin-left"},
    {"margin-inline-end", "margin-right"},
    {"padding-block-start", "padding-top"},
    {"padding-block-end", "padding-bottom"},
    {"padding-inline-start", "padding-left"},
    {"padding-inline-end", "padding-right"},
    {"border-block-start-width", "border-top-width"},
    {"border-block-end-width", "border-bottom-width"},
    {"border-block-start-style", "border-top-style"},
    {"border-block-end-style", "border-bottom-style"},
    {"border-block-start-color", "border-top-color"},
    {"border-block-end-color", "border-bottom-color"},
    {"border-inline-start-width", "border-left-width"},
    {"border-inline-end-width", "border-right-width"},
    {"border-inline-start-style", "border-left-style"},
    {"border-inline-end-style", "border-right-style"},
    {"border-inline-start-color", "border-left-color"},
    {"border-inline-end-color", "border-right-color"},
    {"border-start-start-radius", "border-top-left-radius"},
    {"border-start-end-radius", "border-top-right-radius"},
    {"border-end-start-radius", "border-bottom-left-radius"},
    {"border-end-end-radius", "border-bottom-right-radius"},
    {"grid-row-gap", "row-gap"},
    {"grid-column-gap", "column-gap"},
    {"word-wrap", "overflow-wrap"},
}));
static_assert(PHYSICAL.size() == 39);

// Tells a flex factor from a basis, and a numeric font weight from a size.
bool is_number(std::string_view token) { return parse_decimal(token).has_value(); }

// The comparison is exact, so the caller has to lower the token first and the keywords have to be
// in lower case.
bool is_one_of(std::string_view lower, std::initializer_list<std::string_view> keywords) {
    for (std::string_view k : keywords) {
        if (lower == k) return true;
    }
    return false;
}

// `empty` stands in when there are no parts at all; callers pass the longhand's initial value
// there. Parts "underline" and "overline" with a space give "underline overline".
std::string join(const std::vector<std::string>& parts, std::string_view separator, std::string_view empty) {
    if (parts.empty()) return std::string(empty);
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) out.append(separator).append(parts[i]);
    return out;
}

// Puts one space between tokens whatever whitespace the source had, since the tokens no longer
// carry it.
std::string join_tokens(std::span<const std::string_view> tokens) {
    std::string out;
    for (std::string_view t : tokens) {
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// Pairs names and values by position. `values` must be at least as long as `names`; the callers
// here pass four of each.
Expansion spread(std::span<const std::string_view> names, std::span<const std::string_view> values) {
    Expansion out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i], std::string(values[i]));
    return out;
}

// Fails on an empty value and on more than four tokens, the cases `four` rejects.
std::optional<Expansion> four_sides(const Shorthand& s, const Tokens& tokens) {
    auto sides = four(tokens);
    if (!sides) return std::nullopt;
    return spread(s.longhands, *sides);
}

// border-radius: the horizontal radii, then after a "/" the vertical ones, each list over the four corners;
// a corner whose two radii differ keeps both ("10px 20px").
std::optional<Expansion> radii(const Shorthand& s, std::string_view value) {
    const std::size_t slash = value.find('/');
    // One "/" separates the two lists; a second makes the value invalid.
    if (slash != std::string_view::npos && value.find('/', slash + 1) != std::string_view::npos) return std::nullopt;
    // Without a slash the position is npos, and `substr` then returns the whole value, so this
    // line serves both forms.
    auto across = four(split_ws(value.substr(0, slash)));
    if (!across) return std::nullopt;
    // A single list means round corners: each corner gets one value, used for both of its radii.
    if (slash == std::string_view::npos) return spread(s.longhands, *across);
    auto down = four(split_ws(value.substr(slash + 1)));
    if (!down) return std::nullopt;
    Expansion out;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string corner((*across)[i]);
        // For "10px 20px / 10px" the horizontal radii are 10, 20, 10, 20 and the vertical ones all
        // 10, so the corners become "10px", "20px 10px", "10px", "20px 10px". The comparison is by
        // text, so "0" and "0px" count as different and both are kept.
        if ((*down)[i] != (*across)[i]) corner += " " + std::string((*down)[i]);
        out.push_back({s.longhands[i], std::move(corner)});
    }
    return out;
}

// With one token `back()` is that same token, so "8px" for gap sets both row-gap and column-gap to
// 8px, while "8px 4px" sets them apart.
std::optional<Expansion> pair(const Shorthand& s, const Tokens& tokens) {
    if (tokens.empty() || tokens.size() > 2) return std::nullopt;
    return Expansion{{s.longhands[0], std::string(tokens[0])}, {s.longhands[1], std::string(tokens.back())}};
}

// Step 9 of the border grammar: a style keyword, else a length, else a colour; the last of each wins.
BorderParts border_parts_of(const Tokens& tokens) {
    // Parts the value does not mention keep the defaults of `BorderParts`.
    BorderParts parts;
    // The order of tokens is free: "1px solid red" and "red 1px solid" give the same parts.
    for (std::string_view token : tokens) {
        std::string lower = ascii_lower(token);
        if (is_one_of(lower, {"none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset",
                              "outset"})) {
            // The style is stored in lower case; width and colour keep the spelling of the source.
            parts.style = std::move(lower);
        } else if (is_length_like(token)) {
            parts.width = token;
        } else {
            parts.color = token;
        }
    }
    return parts;
}

// Writes all three longhands for each side, also those the value leaves out, because a shorthand
// resets what it does not mention. "2px dashed" on border-inline gives six entries, the left
// side's three first.
Expansion border_sides(const Shorthand& s, const Tokens& tokens) {
    BorderParts parts = border_parts_of(tokens);
    Expansion out;
    for (std::uint8_t i = 0; i < s.side_count; ++i) {
        const auto& names = BORDER_SIDE_LONGHANDS[s.sides[i]];
        out.emplace_back(names[0], parts.width);
        out.emplace_back(names[1], parts.style);
        out.emplace_back(names[2], parts.color);
    }
    return out;
}

// css-flexbox-1 §7.1.1: the keyword forms, then one to three components.
std::optional<Expansion> flex(const Shorthand& s, std::string_view value, const Tokens& tokens) {
    // Gives the three results their names in row order, so that each form below states just
    // growth, shrink and basis.
    auto triple = [&](std::string_view grow, std::string_view shrink, std::string_view basis) {
        return Expansion{{s.longhands[0], std::string(grow)},
                         {s.longhands[1], std::string(shrink)},
                         {s.longhands[2], std::string(basis)}};
    };
    // The whole value is compared, so these keywords count when they stand alone; "1 1 auto" goes
    // on to the component forms.
    std::string keyword = ascii_lower(trim_ws(value));
    if (keyword == "initial") return triple("0", "1", "auto");
    if (keyword == "none") return triple("0", "0", "auto");
    if (keyword == "auto") return triple("1", "1", "auto");
    switch (tokens.size()) {
        // A lone number is the growth factor and the basis becomes 0%: "2" gives 2 1 0%. Any other
        // lone token is the basis: "content" gives 1 1 content.
        case 1: return is_number(tokens[0]) ? triple(tokens[0], "1", "0%") : triple("1", "1", tokens[0]);
        // The second token decides: "2 3" gives 2 3 0%, and "2 auto" gives 2 1 auto.
        case 2: return is_number(tokens[1]) ? triple(tokens[0], tokens[1], "0%") : triple(tokens[0], "1", tokens[1]);
        case 3: return triple(tokens[0], tokens[1], tokens[2]);
        default: return std::nullopt;
    }
}

// Accepts the two parts in either order and starts from the initial values, so "wrap" alone gives
// row and wrap. If a kind is repeated, the last one stays.
Expansion flex_flow(const Shorthand& s, const Tokens& tokens) {
    std::string_view direction = "row", wrap = "nowrap";
    for (std::string_view token : tokens) {
        // NOTE: case-sensitive, so "Column" is taken for a wrap value.
        if (token == "row" || token == "column" || token == "row-reverse" || token == "column-reverse") {
            direction = token;
        } else {
            wrap = token;
        }
    }
    return {{s.longhands[0], std::string(direction)}, {s.longhands[1], std::string(wrap)}};
}

// css-grid-2 §8.4: row-start / column-start / row-end / column-end.
Expansion grid_area(const Shorthand& s, std::string_view value) {
    // Places the value does not reach stay "auto".
    std::array<std::string_view, 4> parts = {"auto", "auto", "auto", "auto"};
    std::size_t start = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::size_t slash = value.find('/', start);
        // `substr` takes a length, hence the subtraction; npos takes the rest of the value. Works
        // on the raw text, so "1/2" and "1 / 2" read alike.
        parts[i] = trim_ws(value.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    auto lines = [](std::string_view first, std::string_view second) {
        return std::string(first).append(" / ").append(second);
    };
    // The source lists both starts before both ends, so the row takes parts 0 and 2 and the column
    // parts 1 and 3. "1 / 2 / 3" gives grid-row "1 / 3" and grid-column "2 / auto".
    return {{s.longhands[0], lines(parts[0], parts[2])}, {s.longhands[1], lines(parts[1], parts[3])}};
}

// css-lists-3 §3.1: "none" sets the type unless the value names one.
Expansion list_style(const Shorthand& s, const Tokens& tokens) {
    std::string type = "disc", position = "outside", image = "none";
    bool none = false;
    for (std::string_view token : tokens) {
        std::string lower = ascii_lower(token);
        if (lower == "outside" || lower == "inside") {
            position = std::move(lower);
        } else if (lower.starts_with("url(") || lower.find("gradient(") != std::string::npos) {
            // Takes the original token, not the lowered one, because the address inside `url()`
            // can be case-sensitive.
            image = token;
        } else if (lower == "none") {
            // Just noted here, as a later token may still name a type: "none square" ends with the
            // type square, "none" alone with the type none.
            none = true;
        } else {
            type = token;
        }
    }
    if (none && type == "disc") type = "none";
    return {{s.longhands[0], std::move(type)}, {s.longhands[1], std::move(position)}, {s.longhands[2], std::move(image)}};
}

// css-text-decor-3 §2.4: lines, style, thickness, and anything else as the colour.
Expansion text_decoration(const Shorthand& s, const Tokens& tokens) {
    // Several line keywords can apply together, so they are collected, while style, colour and
    // thickness hold one value each.
    std::vector<std::string> lines;
    std::string style = "solid", color = "currentcolor", thickness = "auto";
    for (std::string_view token : tokens) {
        std::string lower = ascii_lower(token);
        // "underline wavy red 2px" sorts into the line underline, the style wavy, the colour red
        // and the thickness 2px, in whatever order the tokens come.
        if (is_one_of(lower, {"none", "blink", "overline", "underline", "line-through"})) {
            lines.emplace_back(token);
        } else if (is_one_of(lower, {"wavy", "solid", "double", "dotted", "dashed"})) {
            style = token;
        } else if (is_length_like(token) || lower == "auto" || lower == "from-font") {
            thickness = token;
        } else {
            color = token;
        }
    }
    // Without a line keyword the line becomes "none", so a value such as "red" removes an earlier
    // underline.
    return {{s.longhands[0], join(lines, " ", "none")},
            {s.longhands[1], std::move(style)},
            {s.longhands[2], std::move(color)},
            {s.longhands[3], std::move(thickness)}};
}

// Reads the tokens in three stages: leading keywords, then size and line height, then the family.
// Size and family are required; without either the result is nullopt. The rest fall back to
// "normal", which resets values set by earlier declarations.
std::optional<Expansion> font_of(const Tokens& tokens) {
    std::string_view style = "normal", variant = "normal", weight = "normal";
    // css-fonts-4 §2.8: style, variant, weight and stretch in any order, then the size.
    std::size_t size_at = 0;
    for (; size_at < tokens.size(); ++size_at) {
        std::string_view token = tokens[size_at];
        std::string lower = ascii_lower(token);
        if (lower == "bold" || lower == "bolder" || lower == "lighter") {
            weight = token;
        } else if (lower == "italic" || lower == "oblique") {
            style = token;
        } else if (lower == "small-caps") {
            variant = token;
        } else if (is_number(token) && size_at + 1 < tokens.size()) {
            // In "700 16px Arial" the 700 is a weight. A number in last place is not taken as one,
            // since nothing would follow it to be the size.
            weight = token;
        } else if (!is_one_of(lower, {"normal", "expanded", "condensed", "semi-expanded", "semi-condensed",
                                      "ultra-condensed"})) {
            // The first token that is none of the leading keywords is taken as the size. "normal"
            // and the stretch keywords are passed over without a result, as there is no longhand
            // for stretch here.
            break;
        }
    }
    // The value held nothing but leading keywords, so it has no size.
    if (size_at == tokens.size()) return std::nullopt;

    // Then "/ line-height", written against the size, against the line height, or apart.
    std::string_view size = tokens[size_at], line_height = "normal";
    std::size_t family_at = size_at + 1;
    if (std::size_t slash = size.find('/'); slash != std::string_view::npos) {
        // "16px/1.5" is one token and is cut at the slash into the size 16px and the line height
        // 1.5.
        line_height = size.substr(slash + 1);
        size = size.substr(0, slash);
        if (line_height.empty()) {
            if (family_at >= tokens.size()) return std::nullopt;
            // In "16px/ 1.5 Arial" the slash ends the size token, so the line height is the next
            // token and the family starts one later.
            line_height = tokens[family_at++];
        }
    } else if (family_at < tokens.size() && tokens[family_at] == "/") {
        // In "16px / 1.5 Arial" the slash is a token of its own and has to be followed by a line
        // height. Then both are skipped to reach the family.
        if (family_at + 1 >= tokens.size()) return std::nullopt;
        line_height = tokens[family_at + 1];
        family_at += 2;
    }
    if (family_at >= tokens.size()) return std::nullopt;
    // Everything left is the family list, which may hold several words and commas: "Open Sans,
    // serif" stays whole.
    std::string family = join_tokens(std::span(tokens).subspan(family_at));
    return Expansion{{FONT_LONGHANDS[0], std::string(style)},   {FONT_LONGHANDS[1], std::string(variant)},
                     {FONT_LONGHANDS[2], std::string(weight)},  {FONT_LONGHANDS[3], std::string(size)},
                     {FONT_LONGHANDS[4], std::string(line_height)}, {FONT_LONGHANDS[5], std::move(family)}};
}

bool ends_with_percent(std::string_view token) { return token.ends_with('%'); }

// The first "/" of a token outside parentheses. NOTE: a slash inside a function, such as the alpha of
// rgb(0 0 0 / 50%), separates no position from a size.
std::size_t slash_outside_parentheses(std::string_view token) {
    // Counts open parentheses. An unmatched ")" leaves the depth at zero instead of going below
    // it, so a later "/" is still found.
    int depth = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '(') ++depth;
        else if (token[i] == ')') depth = depth > 0 ? depth - 1 : 0;
        else if (token[i] == '/' && depth == 0) return i;
    }
    return std::string_view::npos;
}

}  // namespace

// The CSS rule for one to four values in the order top, right, bottom, left: a missing bottom
// copies the top and a missing left copies the right. "1px 2px 3px" gives 1px, 2px, 3px, 2px. The
// results are views of the caller's text and live no longer than it does.
std::optional<std::array<std::string_view, 4>> four(std::span<const std::string_view> t) {
    switch (t.size()) {
        case 1: return std::array{t[0], t[0], t[0], t[0]};
        case 2: return std::array{t[0], t[1], t[0], t[1]};
        case 3: return std::array{t[0], t[1], t[2], t[1]};
        case 4: return std::array{t[0], t[1], t[2], t[3]};
        default: return std::nullopt;
    }
}

BorderParts border_parts(std::string_view value) { return border_parts_of(split_ws(value)); }

// Gives the same result as `expand` for the property "font", without the table lookup.
std::optional<Expansion> expand_font(std::string_view value) { return font_of(split_ws(value)); }

// Cuts the value into layers at the commas, sorts each layer's tokens by kind, then writes every
// longhand as a list with one entry per layer. The colour is the exception: the whole value has
// one, taken from the last layer.
std::optional<Expansion> expand_background(std::string_view value) {
    struct Layer {
        // The four fields without a default are filled once the layer's tokens are read.
        std::string image = "none", position, size, repeat, clip;
    };
    std::string color = "transparent";
    std::vector<std::string_view> pieces = split_commas(value);
    // Guarantees at least one layer, so an empty value still yields the initial value of each
    // longhand.
    if (pieces.empty()) pieces.push_back({});
    std::vector<Layer> layers;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const bool last = index + 1 == pieces.size();
        Layer layer;
        std::vector<std::string> positions, sizes, repeats, boxes;
        // Positions and sizes look alike; what tells them apart is whether a "/" has been seen in
        // this layer. It starts anew for each layer.
        bool size_mode = false;
        for (std::string_view token : split_ws(trim_ws(pieces[index]))) {
            std::string lower = ascii_lower(token);
            // Images are tested first, because their arguments can hold slashes that the later
            // test for a position and size separator would otherwise have to deal with.
            if (lower.starts_with("url(") || lower.starts_with("image-set(") ||
                lower.find("gradient(") != std::string::npos || lower == "none") {
                layer.image = token;
            } else if (is_one_of(lower, {"border-box", "padding-box", "content-box", "text"})) {
                // Of two boxes the first is the origin and the second the clip area. Just the clip
                // has a longhand here, so the last box is used further down, which also serves a
                // single box.
                boxes.push_back(std::move(lower));
            } else if (lower == "/") {
                size_mode = true;
            } else if (is_one_of(lower, {"space", "round", "repeat", "repeat-x", "repeat-y", "no-repeat"})) {
                repeats.push_back(std::move(lower));
            } else if (is_one_of(lower, {"fixed", "local", "scroll"})) {
                // AD-HOC: background-attachment is not imported.
            } else if (std::size_t slash = slash_outside_parentheses(token); slash != std::string_view::npos) {
                // Handles a slash written against its neighbours: "center/cover" gives the
                // position center and the size cover. Either side may be empty, as in "center/"
                // followed by a separate "cover".
                if (slash > 0) positions.emplace_back(token.substr(0, slash));
                size_mode = true;
                if (slash + 1 < token.size()) sizes.emplace_back(token.substr(slash + 1));
            } else if (size_mode && (is_length_like(token) || ends_with_percent(token) ||
                                     is_one_of(lower, {"auto", "cover", "contain"}))) {
                // Reached after a slash, so "0 0 / 50% auto" has the position "0 0" and the size
                // "50% auto".
                sizes.emplace_back(token);
            } else if (is_length_like(token) || ends_with_percent(token) ||
                       is_one_of(lower, {"top", "left", "right", "center", "bottom"})) {
                positions.emplace_back(token);
            } else {
                // css-backgrounds-3 §3.10: only the final layer may hold a colour.
                if (!last) return std::nullopt;
                // What no other test has claimed is the colour, so "url(a.png), red" is accepted
                // while "red, url(a.png)" is rejected as a whole.
                color = token;
            }
        }
        // Each layer gets a value for every field, even when it names none, so that the lists
        // built below have equal length and their entries stay matched by position.
        layer.position = join(positions, " ", "0% 0%");
        layer.size = join(sizes, " ", "auto");
        layer.repeat = join(repeats, " ", "repeat");
        layer.clip = boxes.empty() ? "border-box" : boxes.back();
        layers.push_back(std::move(layer));
    }

    // Collects one field from all layers by a pointer to member: two layers with the sizes cover
    // and auto give "cover, auto".
    auto joined = [&](std::string Layer::*field) {
        std::vector<std::string> values;
        for (const Layer& layer : layers) values.push_back(layer.*field);
        return join(values, ", ", "");
    };
    // When no layer has an image the list shrinks to a single "none". With one image among them
    // all entries stay: "url(a.png), red" gives the images "url(a.png), none".
    bool no_image = true;
    for (const Layer& layer : layers) no_image = no_image && layer.image == "none";
    return Expansion{{BACKGROUND_LONGHANDS[0], std::move(color)},
                     {BACKGROUND_LONGHANDS[1], no_image ? std::string("none") : joined(&Layer::image)},
                     {BACKGROUND_LONGHANDS[2], joined(&Layer::position)},
                     {BACKGROUND_LONGHANDS[3], joined(&Layer::size)},
                     {BACKGROUND_LONGHANDS[4], joined(&Layer::repeat)},
                     {BACKGROUND_LONGHANDS[5], joined(&Layer::clip)}};
}

// A nullopt result has two meanings the caller cannot tell apart here: the property is not in the
// table, or its value does not fit the grammar.
std::optional<Expansion> expand(std::string_view property, std::string_view value) {
    const NameRow<Shorthand>* row = find_row(SHORTHANDS, property);
    if (!row) return std::nullopt;
    const Shorthand& s = row->value;
    // Views into `value`. Radius, grid-area and background take the raw value instead, because
    // their separators need no spaces around them; flex uses both.
    const Tokens tokens = split_ws(value);
    switch (s.grammar) {
        case Grammar::Four: return four_sides(s, tokens);
        case Grammar::Radius: return radii(s, value);
        case Grammar::Pair: return pair(s, tokens);
        case Grammar::Border: return border_sides(s, tokens);
        // Reads the value as a border does, but the names come from the row, since an outline has
        // no separate sides.
        case Grammar::Outline: {
            BorderParts parts = border_parts_of(tokens);
            return Expansion{{s.longhands[0], std::move(parts.width)},
                             {s.longhands[1], std::move(parts.style)},
                             {s.longhands[2], std::move(parts.color)}};
        }
        case Grammar::Flex: return flex(s, value, tokens);
        case Grammar::FlexFlow: return flex_flow(s, tokens);
        case Grammar::GridArea: return grid_area(s, value);
        case Grammar::ListStyle: return list_style(s, tokens);
        case Grammar::TextDecoration: return text_decoration(s, tokens);
        case Grammar::Font: return font_of(tokens);
        case Grammar::Background: return expand_background(value);
        // Uses the name stored in the table rather than the caller's `property`, so the result
        // does not depend on how long that text lives.
        case Grammar::Whole: return Expansion{{row->name, std::string(value)}};
    }
    return std::nullopt;
}

// Lists the longhands in the order `expand` writes them: "gap" gives row-gap and column-gap. A
// shorthand that is recognised but not split gives its own name, and an unknown property gives an
// empty list.
std::vector<std::string_view> longhands_of(std::string_view property) {
    // A sample value that fits each grammar, so that only the names matter.
    std::string_view sample = property == "font"         ? "x 1px x"
                              : property == "flex"       ? "1"
                              : property == "background" ? "red"
                              : property == "grid-area"  ? "a"
                                                         : "x";
    // The font sample needs more than one token, because a single one would be taken as the size
    // and leave no family. A grammar that rejected its sample would show up here as an empty list.
    std::vector<std::string_view> names;
    if (auto expansion = expand(property, sample)) {
        for (const auto& [name, value] : *expansion) names.push_back(name);
    }
    return names;
}

// "margin-inline-start" gives "margin-left". The mapping is fixed and does not consult the
// element's direction. A name that is not in the table, including one that is physical already
// such as "width", gives nullopt.
std::optional<std::string_view> physical(std::string_view name) {
    const NameRow<std::string_view>* row = find_row(PHYSICAL, name);
    return row ? std::optional(row->value) : std::nullopt;
}

}  // namespace design_core::import
