/*
 * Turns a node's computed style, text spans and own declarations into the values the Text section
 * displays, and turns a choice made there into CSS pairs for the selected nodes. Reading goes
 * through read_text_state, which takes computed values first and lets uniform span values replace
 * some of them. The functions that build changes follow the selection's order, skip ids the
 * document has no node for, and leave applying the result to the caller. Nothing is kept between
 * calls, and an empty string as a value stands for removing that declaration.
 */
#include "app/inspector/typography/model.h"

#include "design-core/ops/style.h"

namespace olvik::inspector::typography {

using design_core::Align;
using design_core::Computed;
using design_core::Display;
using design_core::FlexDirection;
using design_core::NodeId;

namespace {

// Null when the editor holds no layout, so callers cover that case and a node without a computed
// style with one check.
const Computed* computed_of(const Editor& editor, NodeId id) {
    return editor.layout ? editor.layout->computed(id) : nullptr;
}

bool is_flex(Display display) { return display == Display::Flex || display == Display::InlineFlex; }
bool is_grid(Display display) { return display == Display::Grid || display == Display::InlineGrid; }
bool is_column(FlexDirection direction) {
    return direction == FlexDirection::Column || direction == FlexDirection::ColumnReverse;
}

// Folds the alignment keywords into three positions. The space-around and space-evenly keywords
// count as Middle because a lone item gets equal room on both sides; a keyword not listed, normal
// included, reads as Top.
TextVAlign valign_of(Align keyword) {
    switch (keyword.value) {
        case Align::End:
        case Align::FlexEnd:
        case Align::Right:
        case Align::SelfEnd:
            return TextVAlign::Bottom;
        case Align::Center:
        case Align::SpaceAround:
        case Align::SpaceEvenly:
            return TextVAlign::Middle;
        default:
            return TextVAlign::Top;
    }
}

// An absent declaration and an empty one both come back as "", so callers can compare or search
// the text directly.
std::string declared(const design_core::Node& node, const char* property) {
    return node.style.get(property).value_or("");
}

// The span value of a text property when the spans set one that parses, else none.
template <typename Type>
std::optional<Type> uniform(const design_core::Node& node, const char* property) {
    const design_core::ops::SpanValue span = design_core::ops::span_value(node, property);
    if (span.kind != design_core::ops::SpanValue::Kind::Uniform) return std::nullopt;
    // Text that does not parse gives none, just as spans without a uniform value do, and
    // read_text_state then keeps the computed value it already has.
    auto parsed = Type::parse_css(span.value);
    if (!parsed) return std::nullopt;
    return parsed.value();
}

// Takes surrounding whitespace and one leading plus: " +3 " gives 3, while "", "+", "-1", "2.5"
// and "none" give none.
std::optional<std::uint32_t> unsigned_decimal(std::string_view text) {
    text = design_core::trim_ws(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The sum is 64 bits wide and checked after each digit, so it cannot wrap: at most
        // 4294967295 enters the next step, which makes 42949672959 at worst. 4294967296 is refused
        // rather than cut down to 0.
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

}  // namespace

TextVAlign text_valign_shown(const Computed* computed) {
    if (computed == nullptr) return TextVAlign::Top;
    // The property depends on which axis is vertical: the main axis in a column, the cross axis in
    // a row. A row with align-items: center therefore shows Middle whatever its justify-content
    // says.
    if (is_flex(computed->display))
        return valign_of(is_column(computed->flex_direction) ? computed->justify_content : computed->align_items);
    if (is_grid(computed->display)) return valign_of(computed->align_items);
    // Has to come before the general mapping, which would read normal as Top although the layout
    // centres this content. An explicit align-content skips this test.
    if (computed->align_content == Align::Normal && computed->centre_content) return TextVAlign::Middle;
    return valign_of(computed->align_content);
}

std::optional<std::pair<std::string, std::string>> text_valign_writes(const Computed* computed, TextVAlign valign) {
    if (computed == nullptr) return std::nullopt;
    const auto pick = [valign](const char* top, const char* middle, const char* bottom) {
        return std::string(valign == TextVAlign::Top ? top : valign == TextVAlign::Middle ? middle : bottom);
    };
    // Must choose the property as text_valign_shown does, or the segments would not follow a
    // click. Middle gives align-items: center on a row and justify-content: center on a column.
    if (is_flex(computed->display)) {
        const char* property = is_column(computed->flex_direction) ? "justify-content" : "align-items";
        return std::pair{std::string(property), pick("flex-start", "center", "flex-end")};
    }
    if (is_grid(computed->display)) return std::pair{std::string("align-items"), pick("start", "center", "end")};
    // Where content is centred by default, removing the declaration would bring back normal and so
    // Middle; that is why Top is then written out as start.
    return std::pair{std::string("align-content"), pick(computed->centre_content ? "start" : "", "center", "end")};
}

EachPairs text_valign_changes(const Editor& editor, TextVAlign valign) {
    EachPairs changes;
    for (NodeId id : editor.selection) {
        if (editor.document.get(id) == nullptr) continue;
        if (auto pair = text_valign_writes(computed_of(editor, id), valign)) changes.push_back({id, {*pair}});
    }
    return changes;
}

std::uint32_t truncate_count(const design_core::Style& style) {
    // A clamp that reads as a number wins over text-overflow, even when it is 0. A clamp of 3
    // beside an ellipsis gives 3, while a clamp of "none" falls through to the ellipsis test.
    if (auto clamp = style.get("-webkit-line-clamp"))
        if (auto n = unsigned_decimal(*clamp)) return *n;
    return style.get("text-overflow") == std::optional<std::string>("ellipsis") ? 1 : 0;
}

Pairs truncate_writes(std::uint32_t lines) {
    if (lines == 0)
        return {{"text-overflow", ""}, {"-webkit-line-clamp", ""}, {"line-clamp", ""}, {"-webkit-box-orient", ""},
                {"overflow", ""}};
    // The clamp has to go here because truncate_count reads it first: a leftover 3 would still
    // show as three lines.
    if (lines == 1)
        return {{"-webkit-line-clamp", ""}, {"line-clamp", ""}, {"white-space", "nowrap"}, {"overflow", "hidden"},
                {"text-overflow", "ellipsis"}};
    return {{"text-overflow", ""}, {"-webkit-line-clamp", std::to_string(lines)}, {"-webkit-box-orient", "vertical"},
            {"overflow", "hidden"}};
}

EachPairs truncate_changes(const Editor& editor, std::uint32_t lines) {
    const Pairs pairs = truncate_writes(lines);
    EachPairs changes;
    for (NodeId id : editor.selection) {
        const design_core::Node* node = editor.document.get(id);
        if (node == nullptr) continue;
        // Copied for each node because the extra removal depends on the node's own declaration:
        // with three lines chosen for two nodes, only the one that declares nowrap gets the
        // white-space pair.
        Pairs own = pairs;
        if (lines != 1 && design_core::trim_ws(declared(*node, "white-space")) == "nowrap") own.push_back({"white-space", ""});
        changes.push_back({id, std::move(own)});
    }
    return changes;
}

EachPairs direction_changes(const Editor& editor, bool rtl) {
    EachPairs changes;
    for (NodeId id : editor.selection) {
        const design_core::Node* node = editor.document.get(id);
        if (node == nullptr) continue;
        std::string value = rtl ? "rtl" : "";
        if (!rtl && node->parent) {
            // Looks at the parent's computed text, so an rtl that the parent itself inherits
            // counts too. A parent without a computed style leaves the plain removal in place.
            const Computed* parent = computed_of(editor, *node->parent);
            if (parent != nullptr && parent->text.text_extras().rtl) value = "ltr";
        }
        changes.push_back({id, {{"direction", value}}});
    }
    return changes;
}

TextState read_text_state(const Editor& editor, NodeId id) {
    TextState state;
    const design_core::Node* node = editor.document.get(id);
    if (node == nullptr) return state;
    // Without a computed style these fields keep the defaults of TextState; the spans and
    // declarations below are read all the same.
    if (const Computed* computed = computed_of(editor, id)) {
        state.align = computed->text.text_align;
        state.font_style = computed->text.font_style;
        state.line = computed->text.decoration_line;
        state.transform = computed->text.text_transform;
        state.white_space = computed->text.white_space;
        state.valign = text_valign_shown(computed);
    }
    // Runs after the computed values so that the spans win: a node computed as normal whose spans
    // are uniformly italic shows as italic.
    if (auto style = uniform<design_core::FontStyle>(*node, "font-style")) state.font_style = *style;
    if (auto line = uniform<design_core::TextDecorationLine>(*node, "text-decoration-line")) state.line = *line;
    if (auto transform = uniform<design_core::TextTransform>(*node, "text-transform")) state.transform = *transform;
    state.truncate = truncate_count(node->style);
    const std::string line_style = declared(*node, "text-decoration-style");
    // An absent or unlisted style leaves the default, solid.
    for (const char* option : {"solid", "double", "dotted", "dashed", "wavy"})
        if (line_style == option) state.line_style = option;
    // Searched rather than compared, since the property can hold several keywords, as in
    // "tabular-nums slashed-zero". The caps search below also matches all-small-caps.
    state.tabular = declared(*node, "font-variant-numeric").find("tabular-nums") != std::string::npos;
    state.small_caps = declared(*node, "font-variant-caps").find("small-caps") != std::string::npos;
    state.rtl = declared(*node, "direction") == "rtl";
    return state;
}

// The digit is an index into the keyword list of the section's text-align callback, so both must
// keep the same order. A computed end shows as "2", and picking that segment writes right.
std::string align_segment(design_core::TextAlign align) {
    switch (align.value) {
        case design_core::TextAlign::Center:
            return "1";
        case design_core::TextAlign::Right:
        case design_core::TextAlign::End:
            return "2";
        case design_core::TextAlign::Justify:
            return "3";
        default:
            return "0";
    }
}

}  // namespace olvik::inspector::typography
