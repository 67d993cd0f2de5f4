/*
 * Turns the inspector's field keys into text to show and typed text into CSS to write. Reading
 * goes from a key to its spec, then to a plan that is applied to each selected node, and values
 * that disagree come out as "Mixed". Writing goes the other way: the typed text becomes a CSS
 * value by the kind of its spec, is tried against the property's parser, and is returned as writes
 * for each node. Nothing here changes the document; the caller gets the writes or a refusal
 * message. Token lookups use the same mapping from keys to properties.
 */
#include "app/inspector/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "design-core/base/check.h"
#include "design-core/color/color.h"
#include "design-core/css/declarations.h"
#include "design-core/css/property.h"
#include "design-core/css/value.h"
#include "design-core/style/theme.h"
#include "design-core/ops/style.h"
#include "design-core/vector/vector_node.h"

namespace olvik::inspector {

using design_core::NodeId;

// The array size must match the number of rows. With fewer rows the rest would be default-made
// entries that `find_spec` also walks through, and with more the code does not compile. A trailing
// `true` sets `non_negative`, which stops a scrub or step at 0; margins, offsets and the letter,
// word and indent spacings leave it out because they may go below zero.
const std::array<FieldSpec, 61> FIELD_SPECS = {{
    {"name", "", Kind::Text},
    {"x", "", Kind::Length},
    {"y", "", Kind::Length},
    {"w", "", Kind::Length, true},
    {"h", "", Kind::Length, true},
    {"font-size", "", Kind::Length, true},
    {"fill", "", Kind::Color},
    {"stroke", "", Kind::Color},
    {"outline-color", "", Kind::Color},
    {"text-color", "", Kind::Color},
    {"rotate", "0°", Kind::Angle},
    {"z-index", "Auto", Kind::Number},
    {"top", "Auto", Kind::Length},
    {"right", "Auto", Kind::Length},
    {"bottom", "Auto", Kind::Length},
    {"left", "Auto", Kind::Length},
    {"aspect-ratio", "Auto", Kind::Text},
    {"line-height", "Auto", Kind::Number},
    {"grid-column", "Auto", Kind::Text},
    {"grid-row", "Auto", Kind::Text},
    {"min-width", "None", Kind::Length, true},
    {"max-width", "None", Kind::Length, true},
    {"min-height", "None", Kind::Length, true},
    {"max-height", "None", Kind::Length, true},
    {"grid-template-columns", "None", Kind::Text},
    {"grid-template-rows", "None", Kind::Text},
    {"vector-stroke", "None", Kind::Color},
    {"vector-fill", "None", Kind::Color},
    {"opacity", "100%", Kind::Percent},
    {"flex-shrink", "1", Kind::Number, true},
    {"gap", "0", Kind::Length, true},
    {"row-gap", "0", Kind::Length, true},
    {"column-gap", "0", Kind::Length, true},
    {"pad-x", "0", Kind::Length, true},
    {"pad-y", "0", Kind::Length, true},
    {"padding-top", "0", Kind::Length, true},
    {"padding-right", "0", Kind::Length, true},
    {"padding-bottom", "0", Kind::Length, true},
    {"padding-left", "0", Kind::Length, true},
    {"margin-top", "0", Kind::Length},
    {"margin-right", "0", Kind::Length},
    {"margin-bottom", "0", Kind::Length},
    {"margin-left", "0", Kind::Length},
    {"radius", "0", Kind::Length, true},
    {"border-top-left-radius", "0", Kind::Length, true},
    {"border-top-right-radius", "0", Kind::Length, true},
    {"border-bottom-right-radius", "0", Kind::Length, true},
    {"border-bottom-left-radius", "0", Kind::Length, true},
    {"border-width", "0", Kind::Length, true},
    {"border-top-width", "0", Kind::Length, true},
    {"border-right-width", "0", Kind::Length, true},
    {"border-bottom-width", "0", Kind::Length, true},
    {"border-left-width", "0", Kind::Length, true},
    {"outline-width", "0", Kind::Length, true},
    {"outline-offset", "0", Kind::Length},
    {"letter-spacing", "0", Kind::Length},
    {"word-spacing", "0", Kind::Length},
    {"text-indent", "0", Kind::Length},
    {"flex-grow", "0", Kind::Number, true},
    {"order", "0", Kind::Number},
    {"vector-stroke-width", "0", Kind::Length, true},
}};

// A linear search that hands out a pointer into `FIELD_SPECS`, so the result stays valid for the
// whole run and may be kept, as `ReadPlan` does. An unknown key gives null.
const FieldSpec* find_spec(std::string_view key) {
    for (const FieldSpec& spec : FIELD_SPECS)
        if (spec.key == key) return &spec;
    return nullptr;
}

// For callers that need the key to be in the table: `plan_of` and `writes_of` both come through
// here, so a new key needs its row before it can be read or written.
const FieldSpec& spec_of(std::string_view key) {
    const FieldSpec* spec = find_spec(key);
    OLVIK_CHECK(spec != nullptr, "no entry found for key");
    return *spec;
}

namespace {

std::string_view trim(std::string_view text) { return design_core::trim_ws(text); }

bool is_number_start(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

// The parts a key reads and writes as one value, in the order `border-width` reads its sides.
struct Parts {
    // Only the first `count` names are filled; the rest are empty views, so loops must stop at
    // `count` and not at the array's size.
    std::array<std::string_view, 4> names;
    std::size_t count = 0;
    std::string_view written;  // the property a commit writes (a shorthand), or empty to write each part
};

// Reading goes over the single sides, while a commit may use one shorthand. "radius" reads four
// corners but writes `border-radius`; "pad-x" has an empty `written`, so `key_pairs` writes
// `padding-left` and `padding-right` separately.
std::optional<Parts> parts_of(std::string_view key) {
    if (key == "pad-x") return Parts{{"padding-left", "padding-right"}, 2, ""};
    if (key == "pad-y") return Parts{{"padding-top", "padding-bottom"}, 2, ""};
    if (key == "radius")
        return Parts{{"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
                      "border-bottom-left-radius"},
                     4,
                     "border-radius"};
    if (key == "border-width")
        return Parts{{"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"},
                     4,
                     "border-width"};
    return std::nullopt;
}

// The property a plain key reads and writes.
std::string_view property_of(std::string_view key) {
    if (key == "w") return "width";
    if (key == "h") return "height";
    if (key == "fill") return "background-color";
    // Reading takes the top side's colour to stand for the whole border; `key_pairs` writes
    // `border-color` instead, so that a commit reaches all four sides.
    if (key == "stroke") return "border-top-color";
    if (key == "text-color") return "color";
    return key;
}

bool is_text_key(std::string_view key) {
    return key == "font-size" || key == "line-height" || key == "letter-spacing" || key == "word-spacing" ||
           key == "text-indent" || key == "text-color";
}

bool is_vector_key(std::string_view key) {
    return key == "vector-stroke" || key == "vector-fill" || key == "vector-stroke-width";
}

// The last return serves "vector-stroke-width" and would also catch any other key, so call this
// only after `is_vector_key` has said yes.
std::string_view vector_attribute(std::string_view key) {
    if (key == "vector-stroke") return "stroke";
    if (key == "vector-fill") return "fill";
    return "stroke-width";
}

// A plain px length shows its bare number; so does each of a list of them ("8px 16px": "8 16").
std::optional<std::string> bare_px(std::string_view t) {
    if (!t.ends_with("px")) return std::nullopt;
    const std::string_view number = t.substr(0, t.size() - 2);
    float value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole text before "px" must be the number: "1 2px" stops early and is turned down. The
    // look at the first character is there because `from_chars` also reads words such as "inf",
    // and the empty test must come before `front()`.
    if (ec != std::errc() || end != number.data() + number.size() || number.empty() || !is_number_start(number.front()))
        return std::nullopt;
    return design_core::fmt_num(value);
}

// All or nothing: one part that is not a plain px length brings back the whole trimmed text. "8px
// 16px" shows "8 16", but "8px 1em" stays as it is, since a bare 8 beside a unit would be unclear.
std::string shown_length(std::string_view css) {
    const std::string_view t = trim(css);
    std::string out;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t end = t.find(' ', i);
        if (end == std::string_view::npos) end = t.size();
        // Two blanks in a row give an empty part, which is skipped, so the parts come out with one
        // blank between them.
        if (end > i) {
            auto bare = bare_px(t.substr(i, end - i));
            if (!bare) return std::string(t);
            out += (out.empty() ? "" : " ") + *bare;
        }
        i = end + 1;
    }
    return out.empty() ? std::string(t) : out;
}

// The inverse of `value_of` for the kinds that change their look. A stored opacity of "0.5" shows
// "50%" and a rotation of "45deg" shows "45°"; text that does not fit the pattern, such as
// "0.5turn", is shown trimmed but otherwise untouched.
std::string shown(const FieldSpec& spec, std::string_view css) {
    switch (spec.kind) {
        case Kind::Length:
            return shown_length(css);
        case Kind::Percent: {
            auto number = leading_number(css);
            if (number && number->second.empty()) return design_core::fmt_num(number->first * 100) + "%";
            if (number && number->second == "%") return design_core::fmt_num(number->first) + "%";
            return std::string(trim(css));
        }
        case Kind::Angle: {
            auto number = leading_number(css);
            if (number && (number->second == "deg" || number->second.empty()))
                return design_core::fmt_num(number->first) + "°";
            return std::string(trim(css));
        }
        default:
            return std::string(trim(css));
    }
}

}  // namespace

// Splits text into a number and what follows it, both trimmed: "12 px" gives 12 and "px", "-3"
// gives -3 and an empty rest. An exponent is not read as one, so "2em" gives 2 and "em", and "1e3"
// gives 1 and "e3". Text without a digit in front, such as "Auto" or "-", gives none.
std::optional<std::pair<float, std::string>> leading_number(std::string_view text) {
    const std::string_view t = trim(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const std::size_t digits_from = i;
    bool digits = false;
    bool point = false;
    while (i < t.size()) {
        if (t[i] >= '0' && t[i] <= '9') {
            digits = true;
        } else if (t[i] == '.' && !point) {
            // Only the first point belongs to the number; a second one ends it, so "1.2.3" gives
            // 1.2 with ".3" as the rest.
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits) return std::nullopt;
    // from_chars takes no "+"; the number is read from after it.
    const std::size_t from = t[0] == '+' ? digits_from : 0;
    float value = 0;
    auto [end, ec] = std::from_chars(t.data() + from, t.data() + i, value);
    // NOTE: a number out of the float range is none, not the 0 that from_chars leaves behind: the text
    // goes to the property's own parser, which refuses it.
    if (ec != std::errc()) return std::nullopt;
    if (end != t.data() + i) return std::nullopt;
    return std::pair{value, std::string(trim(t.substr(i)))};
}

// The size of one step in the value's own unit: "1.5" in `line-height` moves by 0.1, "1.5rem" also
// by 0.1, "12px" by 1. An opacity has the kind Percent, so it moves by whole percents even when
// its text has no unit.
float step_of(const FieldSpec& spec, std::string_view unit) {
    if (unit == "em" || unit == "rem") return 0.1f;
    if (unit.empty() && spec.kind == Kind::Number) return 0.1f;
    return 1.0f;
}

// Adds `delta`, already scaled by the caller, and puts the unit back: "12px" moved by 1 gives
// "13px". The result is text as a user would type it, not CSS. Text without a leading number, such
// as "Auto" or "Mixed", gives none, and the caller needs another text to start from.
std::optional<std::string> moved_text(const FieldSpec& spec, std::string_view shown_text, float delta) {
    auto number = leading_number(shown_text);
    if (!number) return std::nullopt;
    float value = number->first + delta;
    // Steps of a tenth print without float noise: rounded to the step's decimals.
    value = std::round(value * 1000.0f) / 1000.0f;
    // The limits come after the rounding, so the result is never past them: "98%" moved by 5 stops
    // at "100%", and a `gap` of 2 moved by -5 stops at 0.
    if (spec.kind == Kind::Percent) value = std::clamp(value, 0.0f, 100.0f);
    if (spec.non_negative) value = std::max(value, 0.0f);
    // Whole-number keys stay whole.
    if (spec.key == "z-index" || spec.key == "order") value = std::round(value);
    return design_core::fmt_num(value) + number->second;
}

// Finds out whether a property takes a value by writing it to a scratch style, so the real node is
// untouched. None means accepted; otherwise the answer is the message to show. An empty value is
// accepted at once, as there is nothing to parse.
std::optional<std::string> refusal(std::string_view property, std::string_view value) {
    const std::string name = design_core::normalize_property_name(property);
    const std::string_view v = trim(value);
    if (v.empty() || design_core::find_var(v) || name.starts_with("--")) return std::nullopt;
    if (!design_core::is_contained_value(v))
        return "`" + name + ": " + std::string(v) + "` could end the declaration it is written into";
    design_core::Style scratch;
    auto shorthand = scratch.set_shorthand(name, v);
    if (shorthand) return std::nullopt;
    // The shorthand writer is asked first, and this one kind of error only means that the name is
    // no shorthand, so the longhand is tried next. Any other error is a real refusal of the value.
    // The test compares the text of `kind`, so it must change along with that text.
    if (std::strcmp(shorthand.error().kind, "not a shorthand") != 0) return shorthand.error().message();
    auto longhand = scratch.set_longhand(name, v);
    if (!longhand) return longhand.error().message();
    // A longhand write can succeed without the value being stored as parsed. Such a value still
    // passes when the property is one that is rendered as an extra.
    if (longhand.value() == design_core::LonghandWrite::Stored) return std::nullopt;
    if (design_core::is_rendered_extra(name)) return std::nullopt;
    return "`" + name + ": " + std::string(v) + "` is preserved for export but not rendered";
}

namespace {

// What reading a key takes, worked out once per read of the selection rather than once per node.
struct ReadPlan {
    // `Nothing` reads no value at all; `Box` takes the laid-out size, `Vector` a node attribute,
    // `Parts` several properties as one value, and `Declared` a single property.
    enum class What : std::uint8_t { Nothing, Box, Vector, Parts, Declared };
    const FieldSpec* spec = nullptr;
    What what = What::Nothing;
    bool text = false;  // spans first, then the declared value, then (font-size, text-color) the computed
    // How many of `names` and `longhands` are in use; it goes above 1 only for `Parts`.
    std::size_t count = 1;
    std::array<std::string, 4> names;
    std::array<std::optional<design_core::Longhand>, 4> longhands;
};

// Settles everything that depends on the key alone, so that `read_selection` does the key
// comparisons and longhand lookups once, however many nodes are selected.
ReadPlan plan_of(std::string_view key) {
    ReadPlan plan;
    plan.spec = &spec_of(key);
    // These keys get a plan of `Nothing`: `read_node` then gives none and `read_selection` an
    // empty text. `writes_of` has the same three keys in its own test, and the two lists must
    // agree.
    if (key == "name" || key == "x" || key == "y") return plan;
    if (key == "w" || key == "h") {
        plan.what = ReadPlan::What::Box;
        return plan;
    }
    if (is_vector_key(key)) {
        plan.what = ReadPlan::What::Vector;
        plan.names[0] = std::string(vector_attribute(key));
        return plan;
    }
    if (auto parts = parts_of(key)) {
        plan.what = ReadPlan::What::Parts;
        plan.count = parts->count;
        for (std::size_t i = 0; i < parts->count; ++i) plan.names[i] = std::string(parts->names[i]);
    } else {
        plan.what = ReadPlan::What::Declared;
        plan.names[0] = std::string(property_of(key));
        plan.text = is_text_key(key);
    }
    // Reached only by `Parts` and `Declared`; the box and vector plans have returned, as they do
    // not read the style. A name with no longhand leaves its entry empty, and `declared_fast` then
    // looks it up by name.
    for (std::size_t i = 0; i < plan.count; ++i) plan.longhands[i] = design_core::longhand_of(plan.names[i]);
    return plan;
}

// `Style::get` without its name normalisation, for a name known to be normal.
std::optional<std::string> declared_fast(const design_core::Style& style, const std::string& name,
                                         std::optional<design_core::Longhand> longhand) {
    // Quickest answer first: a longhand that is set gives its text. If it is not set and there are
    // no extras, the value cannot be anywhere else, so the search by name is skipped.
    if (longhand) {
        if (style.has(*longhand)) return style.get_longhand(name).text;
        // A value the longhand could not parse is kept under its name.
        if (style.extras.empty()) return std::nullopt;
    }
    return style.get(name);
}

// Gives the text one node shows for the plan, or none when the node has no such value. `node` must
// be the node of `id`: the style comes from the one, the layout from the other.
std::optional<std::string> read_planned(const Editor& editor, const ReadPlan& plan, NodeId id,
                                        const design_core::Node& node) {
    const FieldSpec& spec = *plan.spec;
    switch (plan.what) {
        case ReadPlan::What::Nothing:
            return std::nullopt;
        case ReadPlan::What::Box: {
            const design_core::LayoutBox* box = editor.layout ? editor.layout->get(id) : nullptr;
            if (box == nullptr) return std::nullopt;
            const float size = spec.key == "w" ? box->rect.w : box->rect.h;
            // Rounded to hundredths, so 123.456 shows as 123.46. Before the first layout there is
            // no box and the size reads as none.
            return design_core::fmt_num(std::round(size * 100.0f) / 100.0f);
        }
        case ReadPlan::What::Vector: {
            // `read_selection` has already passed over nodes that are not vectors, but `read_node`
            // comes here directly and needs the test.
            if (!design_core::vector_node::is_vector(editor.document, id)) return std::nullopt;
            auto value = node.attr(plan.names[0]);
            if (!value) return std::nullopt;
            return shown(spec, *value);
        }
        case ReadPlan::What::Parts: {
            std::optional<std::string> common;
            bool any = false;
            for (std::size_t i = 0; i < plan.count; ++i) {
                const std::optional<std::string> side = declared_fast(node.style, plan.names[i], plan.longhands[i]);
                // A side that is not declared counts as empty text. With `padding-left` at 8px and
                // `padding-right` missing, "8" meets "" and the key reads "Mixed".
                const std::string text = side ? shown(spec, *side) : std::string();
                any = any || side.has_value();
                if (i == 0) {
                    common = text;
                } else if (*common != text) {
                    common = "Mixed";
                }
            }
            // `any` is needed because `common` is an empty text, not none, when no side is
            // declared.
            if (!any) return std::nullopt;
            return common;
        }
        case ReadPlan::What::Declared:
            break;
    }
    const std::string& property = plan.names[0];
    // Spans come before the node's own style because they can override it for their text. Neither
    // `Uniform` nor `Mixed` means the spans do not decide, and the declared value is read below.
    if (plan.text && node.content.text_value() != nullptr) {
        const design_core::ops::SpanValue span = design_core::ops::span_value(node, property);
        if (span.kind == design_core::ops::SpanValue::Kind::Uniform) return shown(spec, span.value);
        if (span.kind == design_core::ops::SpanValue::Kind::Mixed) return std::string("Mixed");
    }
    if (auto value = declared_fast(node.style, property, plan.longhands[0])) return shown(spec, *value);
    // These two keys fall back to the computed value, so the field shows the size or colour in
    // effect even when the node declares none. Without a layout there is nothing computed to show.
    if (spec.key == "font-size" || spec.key == "text-color") {
        const design_core::Computed* computed = editor.layout ? editor.layout->computed(id) : nullptr;
        if (computed == nullptr) return std::nullopt;
        if (spec.key == "font-size") return design_core::fmt_num(computed->text.font_size);
        return computed->paint.color.to_css();
    }
    return std::nullopt;
}

}  // namespace

// Works out a new plan on every call. To read many nodes for one key, `read_selection` does it
// once.
std::optional<std::string> read_node(const Editor& editor, std::string_view key, NodeId id) {
    const design_core::Node* node = editor.document.get(id);
    if (node == nullptr) return std::nullopt;
    return read_planned(editor, plan_of(key), id, *node);
}

// Skips ids that the document no longer holds. The entries point at the document's own nodes, so
// use the list before the document changes. One list can serve the reads of many keys.
SelectedNodes selected_nodes(const Editor& editor) {
    SelectedNodes nodes;
    nodes.reserve(editor.selection.size());
    for (NodeId id : editor.selection)
        if (const design_core::Node* node = editor.document.get(id)) nodes.push_back({id, node});
    return nodes;
}

std::string read_selection(const Editor& editor, std::string_view key) {
    return read_selection(editor, key, selected_nodes(editor));
}

// A node without a value counts as empty text, so one node with a `gap` and one without read
// "Mixed". No nodes, or no vectors for a vector key, gives an empty text. `common` is optional to
// tell "no node read yet" from a first node that read empty.
std::string read_selection(const Editor& editor, std::string_view key, const SelectedNodes& nodes) {
    const ReadPlan plan = plan_of(key);
    if (plan.what == ReadPlan::What::Nothing) return std::string();
    std::optional<std::string> common;
    for (const auto& [id, node] : nodes) {
        // The vector keys read the selected vectors only.
        if (plan.what == ReadPlan::What::Vector && !design_core::vector_node::is_vector(editor.document, id)) continue;
        std::string text = read_planned(editor, plan, id, *node).value_or("");
        if (!common) {
            common = std::move(text);
        } else if (*common != text) {
            return "Mixed";
        }
    }
    return common.value_or("");
}

namespace {

using WriteResult = design_core::Result<Writes, std::string>;

// Bare numbers separated by blanks ("12", "8 16" for the two gaps) as px lengths; none when any part is
// not a bare number.
std::optional<std::string> bare_lengths(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        auto number = leading_number(text.substr(i, end - i));
        // One part with a unit turns the whole text down: "8 16" becomes "8px 16px", but "8 1em"
        // gives none, and `value_of` then passes it on as typed.
        if (!number || !number->second.empty()) return std::nullopt;
        out += (out.empty() ? "" : " ") + design_core::fmt_num(number->first) + "px";
        i = end;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// A text of digits alone that reads as a whole number from 1 up; none otherwise.
std::optional<int> track_count(std::string_view t) {
    // The digit test keeps out signs and blanks. A count too large for an int fails in
    // `from_chars` and gives none, so the text is then treated as ordinary track text.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size() || n < 1) return std::nullopt;
    return n;
}

// The CSS value a typed text stands for, or the reason it stands for none.
design_core::Result<std::string, std::string> value_of(const FieldSpec& spec, std::string_view typed) {
    const std::string_view t = trim(typed);
    // Clearing the field is a success with an empty value, not an error; `writes_of` carries the
    // empty value on to the properties.
    if (t.empty()) return std::string();
    auto number = leading_number(t);
    switch (spec.kind) {
        case Kind::Length:
            if (auto lengths = bare_lengths(t)) return *lengths;
            return std::string(t);
        case Kind::Percent:
            // Typed percents are stored as a fraction: "50" and "50%" both give "0.5", and "150"
            // is held to 100 and gives "1". This undoes the multiplication in `shown`.
            if (number && (number->second.empty() || number->second == "%"))
                return design_core::fmt_num(std::clamp(number->first, 0.0f, 100.0f) / 100.0f);
            return design_core::err("invalid opacity value `" + std::string(t) + "`");
        case Kind::Angle: {
            if (number && (number->second.empty() || number->second == "°" || number->second == "deg"))
                return design_core::fmt_num(number->first) + "deg";
            // Another angle unit, a function or a token passes; any other text is no angle.
            static constexpr std::string_view kUnits[] = {"rad", "grad", "turn"};
            const bool unit = number && std::find(std::begin(kUnits), std::end(kUnits), number->second) != std::end(kUnits);
            // Lets a function through by its closing bracket and an angle unit somewhere inside,
            // as in "calc(45deg + 10deg)". It is only a rough filter; `refusal` still puts the
            // value to the property's parser.
            const bool angle_math = t.ends_with(')') && (t.find("deg") != std::string_view::npos ||
                                                         t.find("rad") != std::string_view::npos ||
                                                         t.find("turn") != std::string_view::npos);
            if (unit || t == "none" || angle_math || design_core::find_var(t)) return std::string(t);
            return design_core::err("invalid " + std::string(property_of(spec.key)) + " value `" + std::string(t) + "`");
        }
        case Kind::Color: {
            if (t == "none" || design_core::find_var(t)) return std::string(t);
            auto color = design_core::Color::parse(t);
            if (!color) return design_core::err(color.error().message());
            // The parsed colour is written in the form `to_css` gives, so different spellings of
            // one colour end up as the same text and do not read "Mixed".
            return color.value().to_css();
        }
        case Kind::Number:
            return std::string(t);
        case Kind::Text:
            // A whole number of columns or rows stands for that many equal tracks.
            if (spec.key == "grid-template-columns" || spec.key == "grid-template-rows") {
                // "3" becomes "repeat(3, 1fr)". A "0" or a full track list is no count and goes on
                // as typed.
                if (auto count = track_count(t)) return "repeat(" + std::to_string(*count) + ", 1fr)";
            }
            return std::string(t);
    }
    return std::string(t);
}

// Refused when any written value is refused.
std::optional<std::string> first_refusal(const Pairs& pairs) {
    for (const auto& [property, value] : pairs)
        if (auto message = refusal(property, value)) return message;
    return std::nullopt;
}

}  // namespace

// Works out what a commit would write to the selected nodes, without writing it. An error carries
// the message for the field; the keys that are not written here give empty writes, which is not a
// refusal.
WriteResult writes_of(const Editor& editor, std::string_view key, std::string_view text) {
    const FieldSpec& spec = spec_of(key);
    Writes writes;
    if (key == "name" || key == "x" || key == "y") return writes;
    auto value = value_of(spec, text);
    if (!value) return design_core::err(value.error());
    const std::string& v = value.value();

    if (is_vector_key(key)) {
        writes.vector_paint = true;
        writes.vector_property = std::string(vector_attribute(key));
        // The stroke width takes the typed text instead of `v`, because `value_of` has added a
        // unit: "2" would be "2px" there, and the attribute is to get "2".
        writes.vector_value = key == "vector-stroke-width" ? std::string(trim(text)) : v;
        return writes;
    }

    // W and H are typed as the laid-out border box; a content-box node takes its padding and border off.
    if ((key == "w" || key == "h") && !v.empty()) {
        auto number = leading_number(v);
        const bool px = number && number->second == "px";
        const std::string property(property_of(key));
        // Tested once on the typed size, before the loop: the nodes' values differ from it only in
        // the number of pixels.
        if (auto message = refusal(property, v)) return design_core::err(*message);
        for (NodeId id : editor.selection) {
            if (!editor.document.contains(id)) continue;
            std::string written = v;
            const design_core::Computed* computed = editor.layout ? editor.layout->computed(id) : nullptr;
            const design_core::LayoutBox* box = editor.layout ? editor.layout->get(id) : nullptr;
            // Only px can be corrected, since the padding and border come from the layout in
            // pixels; "50%" is written as typed. So is every size while there is no layout.
            if (px && computed && box && computed->layout.box_sizing == box_layout::BoxSizing::ContentBox) {
                const bool across = key == "w";
                // The box sides run top, right, bottom, left, so 1 and 3 lie across and 0 and 2
                // down. Typing 200 for a width with 10 of padding and 1 of border on each side
                // writes 200 - 22 = 178px. More padding than size stops at 0.
                const float less = across ? box->padding[1] + box->padding[3] + box->border[1] + box->border[3]
                                          : box->padding[0] + box->padding[2] + box->border[0] + box->border[2];
                written = design_core::fmt_num(std::max(0.0f, number->first - less)) + "px";
            }
            writes.each.push_back({id, {{property, written}}});
        }
        return writes;
    }

    Pairs pairs = key_pairs(key, v);
    // A width with no style draws nothing: the first width gives the border a solid style.
    const bool border_width = key == "border-width" || (key.starts_with("border-") && key.ends_with("-width"));
    // Clearing the width adds no style, since an empty `v` draws no border that would need one.
    if (border_width && !v.empty()) {
        const bool styled = std::any_of(editor.selection.begin(), editor.selection.end(), [&](NodeId id) {
            const design_core::Node* node = editor.document.get(id);
            return node != nullptr && node->style.get("border-top-style").has_value();
        });
        if (!styled) pairs.push_back({"border-style", "solid"});
    }
    // This comes after the style pair has been added, so that pair is tested too, and before the
    // loop, so a refusal never leaves half of the nodes with writes.
    if (auto message = first_refusal(pairs)) return design_core::err(*message);
    for (NodeId id : editor.selection)
        if (editor.document.contains(id)) writes.each.push_back({id, pairs});
    return writes;
}

// ---- Design tokens ----

std::optional<design_core::TokenKind> token_kind(std::string_view key) {
    using design_core::TokenKind;
    if (key == "stroke" || key == "outline-color" || key == "text-color") return TokenKind::Color;
    if (key == "w" || key == "h" || key == "min-width" || key == "max-width" || key == "min-height" ||
        key == "max-height")
        return TokenKind::Size;
    if (key == "gap" || key == "row-gap" || key == "column-gap" || key == "pad-x" || key == "pad-y" ||
        key.starts_with("padding-") || key.starts_with("margin-") || key == "top" || key == "right" ||
        key == "bottom" || key == "left")
        return TokenKind::Spacing;
    // The prefix alone would not do: `border-top-width` also starts with "border-" and has no
    // token kind, so the ending is tested as well.
    if (key == "radius" || (key.starts_with("border-") && key.ends_with("-radius"))) return TokenKind::Radius;
    if (key == "font-size") return TokenKind::FontSize;
    if (key == "line-height") return TokenKind::LineHeight;
    if (key == "letter-spacing") return TokenKind::LetterSpacing;
    if (key == "opacity") return TokenKind::Opacity;
    return std::nullopt;
}

// The properties a key is read from, which can differ from those `key_pairs` writes: "radius"
// gives the four corners here and `border-radius` there.
std::vector<std::string> key_properties(std::string_view key) {
    std::vector<std::string> names;
    if (auto parts = parts_of(key)) {
        for (std::size_t i = 0; i < parts->count; ++i) names.emplace_back(parts->names[i]);
    } else {
        names.emplace_back(property_of(key));
    }
    return names;
}

Pairs key_pairs(std::string_view key, std::string_view value) {
    Pairs pairs;
    const std::string v(value);
    if (auto parts = parts_of(key)) {
        // An empty `written` repeats the value for every part: "pad-y" with "8px" gives
        // `padding-top` and `padding-bottom`, both "8px". Otherwise one shorthand pair carries it
        // to all sides.
        if (parts->written.empty()) {
            for (std::size_t i = 0; i < parts->count; ++i) pairs.push_back({std::string(parts->names[i]), v});
        } else {
            pairs.push_back({std::string(parts->written), v});
        }
    } else if (key == "stroke") {
        pairs.push_back({"border-color", v});
    } else {
        pairs.push_back({std::string(property_of(key)), v});
    }
    return pairs;
}

// Tells whether the nodes take this key from one design token. A node counts as linked only when
// all the key's properties name the same token; with "pad-x", a token on `padding-left` alone
// leaves it unlinked.
TokenLink token_link(std::string_view key, const SelectedNodes& nodes) {
    const std::vector<std::string> properties = key_properties(key);
    TokenLink link;
    bool unlinked = false;
    for (const auto& [id, node] : nodes) {
        std::optional<std::string> common;
        bool whole = true;
        for (const std::string& property : properties) {
            const std::optional<std::string> name = node->style.token_for(property);
            if (!name || (common && *common != *name)) {
                whole = false;
                break;
            }
            common = name;
        }
        if (!whole || !common) {
            unlinked = true;
        } else if (link.state == TokenLink::State::None) {
            // The first linked node gives the name, and later ones are compared with it. The name
            // stays that of the first even when the state turns to `Mixed`.
            link = {TokenLink::State::One, *common};
        } else if (link.name != *common) {
            link.state = TokenLink::State::Mixed;
        }
    }
    // Done after the loop because an unlinked node may come before the first linked one, when
    // there is no link yet to mark. If no node is linked, the state stays `None`.
    if (link.state == TokenLink::State::One && unlinked) link.state = TokenLink::State::Mixed;
    return link;
}

}  // namespace olvik::inspector
