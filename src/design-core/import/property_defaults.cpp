/*
 * Answers questions about CSS properties and tags from tables that are sorted at compile time and
 * searched by exact name, plus the engine's user-agent style for a tag. The plain lookups (initial
 * value, inheritance, replaced tags) each read one table. The engine's own value for a property
 * goes through three sources in turn: the display mapping, the short list of baseline rows, then
 * the user-agent style. The display lookup is shared with the function that settles an element's
 * display keyword, so both see the same mapping. No state is kept between calls, so they can come
 * in any order.
 */
#include "design-core/import/property_defaults.h"

#include <array>
#include <cstdint>

#include "design-core/compute/ua_style.h"
#include "design-core/css/keywords.h"
#include "design-core/css/value.h"
#include "design-core/import/name_table.h"

namespace design_core::import {

namespace {

using Row = NameRow<std::string_view>;

// css-cascade-5 §7.1: the initial value of each property, as the import writes it out.
constexpr auto INITIAL_VALUES = sorted_rows(std::to_array<Row>({
    {"top", "auto"}, {"left", "auto"}, {"right", "auto"}, {"bottom", "auto"}, {"width", "auto"},
    {"height", "auto"}, {"min-width", "auto"}, {"min-height", "auto"}, {"flex-basis", "auto"},
    {"z-index", "auto"},
    {"float", "none"}, {"clear", "none"}, {"filter", "none"}, {"transform", "none"}, {"max-width", "none"},
    {"max-height", "none"}, {"box-shadow", "none"}, {"text-shadow", "none"}, {"outline-style", "none"},
    {"text-transform", "none"}, {"background-image", "none"}, {"list-style-image", "none"},
    {"border-top-style", "none"}, {"border-right-style", "none"}, {"border-bottom-style", "none"},
    {"border-left-style", "none"}, {"text-decoration-line", "none"},
    {"font-style", "normal"}, {"line-height", "normal"}, {"white-space", "normal"}, {"font-variant", "normal"},
    {"word-spacing", "normal"}, {"letter-spacing", "normal"}, {"align-self", "normal"},
    {"align-items", "normal"}, {"align-content", "normal"}, {"justify-items", "normal"},
    {"justify-self", "normal"}, {"justify-content", "normal"},
    {"visibility", "visible"}, {"overflow-x", "visible"}, {"overflow-y", "visible"},
    {"border-top-width", "medium"}, {"border-right-width", "medium"}, {"border-bottom-width", "medium"},
    {"border-left-width", "medium"},
    {"order", "0"}, {"flex-grow", "0"},
    {"opacity", "1"}, {"flex-shrink", "1"},
    {"color", "#000000"},
    {"display", "inline"},
    {"position", "static"},
    {"font-size", "16px"},
    {"font-family", "Times"},
    {"font-weight", "400"},
    {"flex-wrap", "nowrap"},
    {"flex-direction", "row"},
    {"box-sizing", "content-box"},
    {"text-align", "start"},
    {"object-fit", "fill"},
    {"text-overflow", "clip"},
    {"vertical-align", "baseline"},
    {"list-style-type", "disc"},
    {"list-style-position", "outside"},
    {"background-color", "transparent"},
    {"border-top-color", "currentcolor"}, {"border-right-color", "currentcolor"},
    {"border-bottom-color", "currentcolor"}, {"border-left-color", "currentcolor"},
    {"text-decoration-color", "currentcolor"},
    {"border-collapse", "separate"},
}));

// css-cascade-5 §7.2: the inherited properties (custom properties aside).
constexpr auto INHERITED = sorted_names(std::to_array<std::string_view>({
    "color", "cursor", "quotes", "direction", "visibility", "pointer-events", "user-select", "caret-color",
    "accent-color", "font-family", "font-size", "font-style", "font-weight", "font-variant", "font-stretch",
    "font-feature-settings", "font-variation-settings", "-webkit-font-smoothing", "line-height",
    "letter-spacing", "word-spacing", "text-align", "text-indent", "text-transform", "text-shadow",
    "text-rendering", "text-wrap", "text-wrap-mode", "white-space", "white-space-collapse", "word-break",
    "word-wrap", "overflow-wrap", "hyphens", "tab-size", "list-style-type", "list-style-image",
    "list-style-position", "border-collapse", "border-spacing", "fill", "stroke", "stroke-width",
    "-webkit-text-stroke", "-webkit-text-fill-color",
}));
// The header states this count too, so adding or removing a name means changing the list, this
// number and that comment together.
static_assert(INHERITED.size() == 45);

// Wider than the replaced elements of CSS: form controls, "br" and "hr" are here too, because
// inline formatting must not break them up. Names are in lower case, as the lookup compares
// exactly.
constexpr auto REPLACED = sorted_names(std::to_array<std::string_view>({
    "br", "hr", "img", "svg", "video", "embed", "input", "meter", "canvas", "iframe", "object", "select",
    "button", "textarea", "progress",
}));

// What the engine does by itself beyond its user-agent styles: the border-box and solid-border
// defaults of every element, the properties that headings, links and form controls take from their
// parent instead of from their own defaults, and the list and table resets.
enum class Tags : std::uint8_t { Every, FormControls, HeadingsAndFormControls, LinkRuleAndFormControls, Link, Lists, Table };

// One engine default: `value` holds for `property` on every tag of the group. The text "inherit"
// is handed to the caller as it stands; the parent's value is not looked up here.
struct Baseline {
    std::string_view property;
    Tags tags;
    std::string_view value;
};

// Scanned from the top, and the first row whose property and group both match wins. Each property
// has one row today; if a second is added with an overlapping group, the earlier one hides it.
constexpr Baseline ENGINE_BASELINES[] = {
    {"box-sizing", Tags::Every, "border-box"},
    {"border-top-style", Tags::Every, "solid"},
    {"border-right-style", Tags::Every, "solid"},
    {"border-bottom-style", Tags::Every, "solid"},
    {"border-left-style", Tags::Every, "solid"},
    {"color", Tags::LinkRuleAndFormControls, "inherit"},
    {"font-size", Tags::HeadingsAndFormControls, "inherit"},
    {"font-weight", Tags::HeadingsAndFormControls, "inherit"},
    {"font-style", Tags::FormControls, "inherit"},
    {"font-family", Tags::FormControls, "inherit"},
    {"line-height", Tags::FormControls, "inherit"},
    {"letter-spacing", Tags::FormControls, "inherit"},
    {"text-decoration-line", Tags::Link, "inherit"},
    {"list-style-type", Tags::Lists, "none"},
    {"border-collapse", Tags::Table, "collapse"},
};

bool is_form_control(std::string_view tag) {
    return tag == "input" || tag == "button" || tag == "select" || tag == "textarea";
}

// The length test comes first so that both characters exist, and it keeps out "h" and "h10". "hr"
// has the right length but fails on its second character, as 'r' lies past '6'.
bool is_heading(std::string_view tag) {
    return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

// The switch has no default, so a compiler can warn when a new group lacks its case.
bool in_group(Tags tags, std::string_view tag) {
    switch (tags) {
        case Tags::Every: return true;
        case Tags::FormControls: return is_form_control(tag);
        case Tags::HeadingsAndFormControls: return is_heading(tag) || is_form_control(tag);
        case Tags::LinkRuleAndFormControls: return tag == "a" || tag == "hr" || is_form_control(tag);
        case Tags::Link: return tag == "a";
        case Tags::Lists: return tag == "ul" || tag == "ol";
        case Tags::Table: return tag == "table";
    }
    // Reached only by a value without a case above; such a row would match no tag.
    return false;
}

// The display of the engine's user-agent style for the tag, as the keyword layout sees: "flow-root" and
// "contents" lay out as blocks here. Nothing when that style sets no display.
std::optional<std::string_view> engine_display(std::string_view tag) {
    const Display* display = ua_style(tag).display();
    if (!display) return std::nullopt;
    if (display->value == Display::FlowRoot || display->value == Display::Contents) return "block";
    return display->keyword();
}

}  // namespace

// The returned view points at a string literal, so it stays valid for the whole run. An unlisted
// name cannot be told from a true zero: "padding-top" gives "0px", and so does a misspelled
// property.
std::string_view initial_value(std::string_view property) {
    const Row* row = find_row(INITIAL_VALUES, property);
    return row ? row->value : "0px";
}

// Custom properties are told by their prefix, since their names are open-ended and no table could
// list them.
bool inherits(std::string_view property) {
    return property.starts_with("--") || contains_name(INHERITED, property);
}

std::optional<std::string> engine_baseline(std::string_view tag, std::string_view property) {
    // Display returns here in both cases. Falling through would read the user-agent style directly
    // and skip the mapping of "flow-root" and "contents" to "block".
    if (property == "display") {
        auto display = engine_display(tag);
        return display ? std::optional<std::string>(*display) : std::nullopt;
    }
    // These rows go before the user-agent style and override it: for "h2" and "font-weight" the
    // answer is "inherit", whatever weight that style declares.
    for (const Baseline& row : ENGINE_BASELINES) {
        if (row.property == property && in_group(row.tags, tag)) return std::string(row.value);
    }
    // The rest are the declarations of the engine's user-agent style for the tag, by exact name.
    const Style& ua = ua_style(tag);
    LonghandRead read = ua.get_longhand(property);
    if (read.state == LonghandRead::State::Set) return read.text;
    return ua.extra_value(property);
}

std::string display_of(std::string_view tag, std::optional<std::string_view> declared, bool page_import) {
    // Must come before the next test, which would return the word "initial" itself as if it were a
    // display keyword.
    if (declared && *declared == "initial") return "inline";
    if (declared && *declared != "inherit") return ascii_lower(*declared);
    if (page_import) return "inline";
    return std::string(engine_display(tag).value_or("inline"));
}

bool is_replaced(std::string_view tag) { return contains_name(REPLACED, tag); }

bool is_length_like(std::string_view token) {
    if (token.empty()) return false;
    std::string lower = ascii_lower(token);
    // The three words are border width keywords. In "thin solid red" only "thin" passes, which
    // lets a shorthand reader pick out the width.
    if (lower == "0" || lower == "thin" || lower == "medium" || lower == "thick") return true;
    for (std::string_view function : {"calc(", "min(", "max(", "clamp("}) {
        if (std::string_view(lower).starts_with(function)) return true;
    }
    // A number after any signs; a letter first (an identifier, a var() call) is no length.
    std::size_t i = 0;
    while (i < lower.size() && (lower[i] == '+' || lower[i] == '-')) ++i;
    // The bound matters for a token of signs alone: "+" runs to the end and is no length. "-.5em"
    // stops at the dot and passes; "-webkit-box" stops at 'w' and fails.
    return i < lower.size() && (lower[i] == '.' || (lower[i] >= '0' && lower[i] <= '9'));
}

}  // namespace design_core::import
