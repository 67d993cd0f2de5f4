#include "design-core/import/convert.h"

#include <algorithm>
#include <cctype>

#include <utility>

#include "design-core/base/check.h"
#include "design-core/compute/text_extras.h"
#include "design-core/css/value.h"
#include "design-core/html/vector_markup.h"
#include "design-core/html/writer.h"
#include "design-core/import/adjust.h"
#include "design-core/import/emit.h"
#include "design-core/import/options.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

namespace {

constexpr std::string_view DROPPED_TAGS[] = {"head",  "meta",   "link",     "base",    "style",
                                             "title", "script", "template", "noscript"};
constexpr std::string_view NOT_ATOMIC_TAGS[] = {"br",   "hr",    "head",   "meta",    "link",
                                                "style", "title", "script", "template"};

template <std::size_t N>
bool one_of(std::string_view tag, const std::string_view (&tags)[N]) {
    for (std::string_view t : tags) {
        if (t == tag) return true;
    }
    return false;
}

std::optional<std::string_view> value_of(const Resolved& r, std::string_view property) {
    auto it = r.props.find(property);
    if (it == r.props.end()) return std::nullopt;
    return std::string_view(it->second);
}

// A resolved keyword value as it compares: trimmed and ASCII lower-cased.
std::string keyword_of(const Resolved& r, std::string_view property) {
    auto v = value_of(r, property);
    return v ? ascii_lower(trim_ws(*v)) : std::string();
}

// Out of the inline flow: positioned absolutely or fixed, or floated.
bool out_of_flow(const Resolved& r) {
    const std::string position = keyword_of(r, "position");
    if (position == "absolute" || position == "fixed") return true;
    const std::string floated = keyword_of(r, "float");
    return !floated.empty() && floated != "none";
}

bool is_container(std::string_view display) {
    return display == "flex" || display == "grid" || display == "inline-flex" || display == "inline-grid";
}

// Layout clamps a text by its line clamp alone; the legacy vertical box that browsers clamp in is the
// writer's to add.
void drop_clamp_box(Style& style) {
    if (!line_clamp_of(style)) return;
    const std::optional<std::string> display = style.get("display");
    const std::optional<std::string> orient = style.get("-webkit-box-orient");
    if (display && trim_ws(*display) == "-webkit-box" && orient && trim_ws(*orient) == "vertical") {
        style.remove("display");
        style.remove("-webkit-box-orient");
    }
}

// The element's attributes in order without the ones named.
Attributes kept_attrs(const DNode& node, std::initializer_list<std::string_view> without) {
    Attributes out;
    out.reserve(node.attrs.size());
    for (const auto& [name, value] : node.attrs) {
        bool drop = false;
        for (std::string_view w : without) drop = drop || name == w;
        if (!drop) out.emplace_back(name.str(), value.str());
    }
    return out;
}

std::uint64_t memo_key(NodeIndex element, std::optional<PseudoElement> pseudo) {
    std::uint64_t code = 0;
    if (pseudo) {
        switch (*pseudo) {
            case PseudoElement::Before: code = 1; break;
            case PseudoElement::After: code = 2; break;
            case PseudoElement::Placeholder: code = 3; break;
            default: OLVIK_CHECK(false, "the converter resolves only before, after and placeholder");
        }
    }
    return (static_cast<std::uint64_t>(element) << 2) | code;
}

bool has_attr(const DNode& node, std::string_view name) {
    for (const auto& [n, v] : node.attrs) {
        if (n == name) return true;
    }
    return false;
}

}  // namespace

bool white_space_preserves(const PropertyValues& values) {
    auto it = values.find("white-space");
    if (it == values.end()) return false;
    const std::string v = ascii_lower(trim_ws(it->second));
    return v == "pre" || v == "pre-wrap" || v == "pre-line" || v == "break-spaces";
}

std::vector<NodeIndex> descendants(const Dom& dom, NodeIndex element) {
    std::vector<NodeIndex> out;
    std::vector<NodeIndex> stack{element};
    while (!stack.empty()) {
        NodeIndex at = stack.back();
        stack.pop_back();
        out.push_back(at);
        const auto& children = dom[at].children;
        for (auto it = children.end(); it != children.begin();) stack.push_back(*--it);
    }
    return out;
}

std::string text_of(const Dom& dom, NodeIndex element) {
    std::string out;
    for (NodeIndex at : descendants(dom, element)) {
        if (dom[at].is_text()) out.append(dom[at].text.view());
    }
    return out;
}

namespace {

int pseudo_slot(PseudoElement pseudo) {
    switch (pseudo) {
        case PseudoElement::Before: return 0;
        case PseudoElement::After: return 1;
        case PseudoElement::Placeholder: return 2;
        default: return -1;
    }
}

}  // namespace

Converter::Converter(const Cascade& cascade, bool keep_authored_inline)
    : cascade_(cascade), dom_(*cascade.dom), keep_authored_inline_(keep_authored_inline),
      inline_level_(cascade.dom->size(), -1) {
    const auto file = [&](const RuleIndex& index, const std::vector<Rule>& rules) {
        for (const auto& [key, refs] : index) {
            for (const auto& [rule, selector] : refs) {
                const auto& target = rules[rule].selectors.selectors[selector].pseudo_element;
                if (!target) continue;
                if (int slot = pseudo_slot(*target); slot >= 0) pseudo_keys_[slot].insert(key);
            }
        }
    };
    file(cascade.ua_index, cascade.ua.rules);
    file(cascade.sheet_index, cascade.sheets.rules);
}

bool Converter::may_have(NodeIndex element, PseudoElement pseudo) const {
    const int slot = pseudo_slot(pseudo);
    if (slot < 0) return true;
    const auto& keys = pseudo_keys_[slot];
    if (keys.empty()) return false;
    for (const SelectorKey& key : element_keys(dom_[element])) {
        if (keys.count(key)) return true;
    }
    return false;
}

std::shared_ptr<const Resolved> Converter::resolve(NodeIndex element, std::optional<PseudoElement> pseudo,
                                                   const Inherit& parent) {
    auto [it, fresh] = memo_.try_emplace(memo_key(element, pseudo));
    if (fresh) {
        it->second = std::make_shared<const Resolved>(
            cascade_.resolve(element, pseudo, parent, cascade_.sheets.properties, &style_attributes_));
    }
    return it->second;
}

std::string Converter::display(NodeIndex element, const Resolved& values) const {
    return display_of(dom_[element].tag.view(), values.props, page_import());
}

std::vector<ParsedNode> Converter::element(NodeIndex element, const Inherit& parent, bool blockify,
                                           bool preserve) {
    const DNode& node = dom_[element];
    const std::string_view tag = node.tag;
    // Elements that are never drawn, and display none.
    if (one_of(tag, DROPPED_TAGS)) return {};
    const std::shared_ptr<const Resolved> own = resolve(element, std::nullopt, parent);
    const std::string shown = display(element, *own);
    if (shown == "none") return {};
    // White space kept as written below `pre` and the preserving white-space values; an `xmp`, whose
    // text is raw, keeps it too, so that the stored form reads back as it was written.
    preserve = preserve || tag == "pre" || tag == "xmp" || white_space_preserves(own->props);
    // Css-display-3 §2.5: `contents` leaves its children in its place, with what it hands down.
    if (shown == "contents") {
        std::vector<ParsedNode> nodes = children(element, *own, shown, preserve);
        for (ParsedNode& child : nodes) inherit_onto(child.style, *own);
        return nodes;
    }
    // Tables of whole pages become grids.
    if (page_import() && tag == "table" && (shown == "table" || shown == "inline-table")) {
        if (auto grid = table(element, *own)) {
            std::vector<ParsedNode> out;
            out.push_back(std::move(*grid));
            return out;
        }
    }
    // Css-display-3 §2.7: flex and grid items, cells and captions are blockified.
    ParsedNode out;
    out.tag = std::string(tag);
    out.style = emitted_.emit_linked(tag, *own, page_import());
    if (blockify && page_import() && (shown == "inline" || shown == "inline-block")) out.style.set("display", "block");
    drop_clamp_box(out.style);
    // Layer name and attributes.
    for (const auto& [name, value] : node.attrs) {
        if (name == "data-name") {
            out.name = value.str();
            break;
        }
    }
    if (tag == "img") {
        out.attributes = kept_attrs(node, {"data-inline", "data-name", "style", "src"});
    } else {
        out.attributes = kept_attrs(node, {"data-inline", "data-name", "style"});
        // The writer's bare markers, not a page's own attributes of those names with a value.
        std::erase_if(out.attributes, [](const auto& a) {
            return (a.first == html::FRAME_ATTRIBUTE || a.first == html::LAYER_ATTRIBUTE) && a.second.empty();
        });
    }
    // Content by tag.
    if (tag == "textarea" || tag == "select" || tag == "input") {
        if (auto content = form_control(element, *own, out.style)) {
            if (tag == "select") keep_options(element, *content, out.attributes);
            out.content = std::move(*content);
            std::vector<ParsedNode> result;
            result.push_back(std::move(out));
            return result;
        }
    }
    // The stored form keeps in `data-text` a text that holds the element's own end tag, and a text of
    // white space only, which reading the content would collapse away.
    const auto blank_text = [&] {
        const auto text = El(dom_, element).attr("data-text");
        if (!text || text->empty() || !trim_white_space(*text).empty()) return false;
        return std::all_of(node.children.begin(), node.children.end(), [&](NodeIndex child) {
                   return dom_[child].is_text();
               }) &&
               trim_white_space(text_of(dom_, element)).empty();
    };
    if ((tag == "xmp" && text_of(dom_, element).empty()) || (tag != "xmp" && blank_text())) {
        if (auto text = El(dom_, element).attr("data-text")) {
            out.content.payload = ParsedContent::Text{std::string(*text)};
            std::erase_if(out.attributes, [](const auto& a) { return a.first == "data-text"; });
            std::vector<ParsedNode> result;
            result.push_back(std::move(out));
            return result;
        }
    }
    if (tag == "img") {
        auto src = El(dom_, element).attr("src");
        out.content.payload = ParsedContent::Image{std::string(src.value_or(""))};
    } else if (tag == "svg") {
        out.content.payload = ParsedContent::Vector{html::vector_markup(node.markup.value_or(""))};
    } else {
        ordinary_content(element, *own, shown, preserve, out);
    }
    std::vector<ParsedNode> result;
    result.push_back(std::move(out));
    return result;
}

// A select's options, every one, whatever the page's attribute of that name held; a select whose one
// plain option is the text it shows needs none, the writer writes that option from the text.
void Converter::keep_options(NodeIndex element, const ParsedContent& content, Attributes& attributes) const {
    std::erase_if(attributes, [](const auto& a) { return a.first == OPTIONS_ATTRIBUTE; });
    std::string options = options_markup(dom_, element);
    const auto* shown = std::get_if<ParsedContent::Text>(&content.payload);
    const std::string text = shown ? html::escape_text(shown->text) : std::string();
    if (options.empty() || options == "<option>" + text + "</option>" || options == "<option selected>" + text + "</option>")
        return;
    attributes.emplace_back(std::string(OPTIONS_ATTRIBUTE), std::move(options));
}

void Converter::ordinary_content(NodeIndex element, const Resolved& own, std::string_view shown,
                                 bool preserve, ParsedNode& out) {
    const DNode& node = dom_[element];
    const bool container = is_container(shown);
    // All inline: every child joins one run, and no pseudo-element is a node of its own. A frame that
    // was written holding text layers keeps them.
    const std::optional<std::string_view> frame = El(dom_, element).attr(html::FRAME_ATTRIBUTE);
    bool all_inline = !node.children.empty() && !(frame && frame->empty());
    for (NodeIndex child : node.children) {
        if (!all_inline) break;
        all_inline = container ? dom_[child].is_text() : inline_level(child, own.inherit);
    }
    if (all_inline) {
        all_inline = !pseudo(element, PseudoElement::Before, own).is_node() &&
                     !pseudo(element, PseudoElement::After, own).is_node();
    }
    if (all_inline) {
        // One run for the whole content.
        TextRun run;
        pseudo_inline(element, PseudoElement::Before, own, preserve, run);
        for (NodeIndex child : node.children) inline_into(child, own.inherit, preserve, run);
        pseudo_inline(element, PseudoElement::After, own, preserve, run);
        if (!run.objects.empty()) {
            out.content.payload = ParsedContent::Children{run.into_layers(preserve)};
            return;
        }
        if (!trim_white_space(run.text).empty() || run.text.find('\n') != std::string::npos) {
            RunText done = run.finish(preserve);
            out.content.payload = ParsedContent::Text{std::move(done.text)};
            out.spans = std::move(done.spans);
            return;
        }
    }
    // Block children and runs of inline content.
    out.content.payload = ParsedContent::Children{children(element, own, shown, preserve)};
}

std::vector<ParsedNode> Converter::children(NodeIndex element, const Resolved& own, std::string_view shown,
                                            bool preserve) {
    std::vector<ParsedNode> list;
    TextRun run;
    const auto flush = [&] {
        for (ParsedNode& layer : run.into_layers(preserve)) list.push_back(std::move(layer));
    };
    const auto append = [&](std::vector<ParsedNode> nodes) {
        for (ParsedNode& n : nodes) list.push_back(std::move(n));
    };
    const bool container = is_container(shown);

    // `::before`.
    Pseudo before = pseudo(element, PseudoElement::Before, own);
    if (auto* n = std::get_if<Pseudo::Node>(&before.outcome)) {
        list.push_back(std::move(n->node));
    } else {
        pseudo_inline(element, PseudoElement::Before, own, preserve, run);
    }
    // The children: every text of a flex or grid container is an item of its own (css-flexbox-1 §4).
    for (NodeIndex child : dom_[element].children) {
        if (container) {
            if (dom_[child].is_text()) {
                run.push_text(dom_[child].text, preserve);
                flush();
            } else {
                flush();
                append(this->element(child, own.inherit, true, preserve));
            }
        } else if (inline_level(child, own.inherit)) {
            inline_into(child, own.inherit, preserve, run);
        } else if (std::optional<std::string> side = clearing_break(child, own.inherit)) {
            // The break ends the run's last line, or is a line of its own when it ends no text, then an
            // empty block clears the floats, as the line after the break does.
            run.push_break();
            flush();
            ParsedNode clearing = ParsedNode::frame("div");
            clearing.style.set("clear", *side);
            list.push_back(std::move(clearing));
        } else {
            flush();
            append(this->element(child, own.inherit, false, preserve));
        }
    }
    // `::after`.
    Pseudo after = pseudo(element, PseudoElement::After, own);
    if (auto* n = std::get_if<Pseudo::Node>(&after.outcome)) {
        flush();
        list.push_back(std::move(n->node));
    } else {
        pseudo_inline(element, PseudoElement::After, own, preserve, run);
    }
    // The run still open ends the list.
    flush();
    return list;
}

// The side a `br` clears (css2 §9.5.2; HTML's clear attribute, "all" meaning both), or nothing.
std::optional<std::string> Converter::clearing_break(NodeIndex at, const Inherit& parent) {
    if (dom_[at].tag != "br") return std::nullopt;
    const std::shared_ptr<const Resolved> own = resolve(at, std::nullopt, parent);
    if (auto it = own->props.find("clear"); it != own->props.end()) {
        const std::string& v = it->second;
        if (v == "left" || v == "right" || v == "both" || v == "inline-start" || v == "inline-end") return v;
        if (v == "none") return std::nullopt;
    }
    const std::optional<std::string_view> attr = El(dom_, at).attr("clear");
    if (!attr) return std::nullopt;
    std::string v(*attr);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (v == "all" || v == "both") return std::string("both");
    if (v == "left" || v == "right") return v;
    return std::nullopt;
}

bool Converter::inline_level(NodeIndex at, const Inherit& parent) {
    std::int8_t& known = inline_level_[at];
    if (known >= 0) return known != 0;
    const auto answer = [&]() -> bool {
        const DNode& node = dom_[at];
        // The stored form's artboard rule makes every artboard a block of its own, whatever its tag.
        if (!node.is_text() && node.parent && dom_[*node.parent].tag == "body" && has_attr(node, "data-canvas-x")) return false;
        // An inline element the writer marks as a layer of its own stays one.
        if (El(dom_, at).attr(html::LAYER_ATTRIBUTE) == std::optional<std::string_view>("")) return false;
        // A clearing line break ends its run: the text after it starts below the floats it clears.
        if (node.tag == "br") return !clearing_break(at, parent);
        if (node.is_text() || atomic_inline(at, parent)) return true;
        if (is_replaced(node.tag) || node.tag == "head") return false;
        const std::shared_ptr<const Resolved> own = resolve(at, std::nullopt, parent);
        const std::string shown = display(at, *own);
        if (shown == "none") return true;
        if (shown == "inline" || shown == "contents") {
            if (out_of_flow(*own)) return false;
            for (NodeIndex child : node.children) {
                if (!inline_level(child, own->inherit)) return false;
            }
            return true;
        }
        return false;
    }();
    known = answer ? 1 : 0;
    return answer;
}

bool Converter::atomic_inline(NodeIndex at, const Inherit& parent) {
    const DNode& node = dom_[at];
    // Text and elements that are never atomic inlines are not.
    if (node.is_text() || one_of(node.tag, NOT_ATOMIC_TAGS)) return false;
    const std::shared_ptr<const Resolved> own = resolve(at, std::nullopt, parent);
    // Outside whole pages only elements marked or authored inline qualify.
    if (!page_import() && !has_attr(node, "data-inline") && !authored_inline(at, *own)) return false;
    // Out-of-flow elements are not.
    if (out_of_flow(*own)) return false;
    // By display.
    const std::string shown = display(at, *own);
    const bool replaced = is_replaced(node.tag);
    if (shown == "inline") return replaced;
    if (shown == "inline-flex" || shown == "inline-grid" || shown == "inline-table") return true;
    // An inline-block is one box on the line, text alone inside it too (css-display-3 §2.4): its own
    // lines, shrink-to-fit, placed by its last baseline.
    return shown == "inline-block";
}

bool Converter::authored_inline(NodeIndex at, const Resolved& values) const {
    if (!keep_authored_inline_ || is_replaced(dom_[at].tag) || values.props.empty()) return false;
    const std::string shown = keyword_of(values, "display");
    return shown == "inline-flex" || shown == "inline-grid" || shown == "inline-block";
}

void Converter::inline_into(NodeIndex at, const Inherit& parent, bool preserve, TextRun& run) {
    const DNode& node = dom_[at];
    // Text.
    if (node.is_text()) {
        run.push_text(node.text, preserve);
        return;
    }
    // An inline object keeps its place in the text as U+FFFC.
    if (atomic_inline(at, parent)) {
        std::vector<ParsedNode> objects = element(at, parent, false, preserve);
        const std::shared_ptr<const Resolved> own = resolve(at, std::nullopt, parent);
        for (ParsedNode& object : objects) {
            if (run.depth > 0) inherit_onto(object.style, *own);
            run.push_object(std::move(object));
        }
        return;
    }
    // A line break.
    if (node.tag == "br") {
        run.push_break();
        return;
    }
    // An inline element: a span over everything it adds, its generated text included.
    const std::shared_ptr<const Resolved> own = resolve(at, std::nullopt, parent);
    const std::string shown = display(at, *own);
    if (shown == "none") return;
    const bool own_preserve = preserve || white_space_preserves(own->props);
    std::optional<std::size_t> span;
    if (shown != "contents") {
        span = run.spans.size();
        run.spans.push_back(Span{node.tag.str(), kept_attrs(node, {"data-inline", "style"}),
                                 emitted_.emit_linked(node.tag.view(), *own, page_import()), run.text.size(),
                                 run.text.size()});
    }
    pseudo_inline(at, PseudoElement::Before, *own, own_preserve, run);
    ++run.depth;
    for (NodeIndex child : node.children) inline_into(child, own->inherit, own_preserve, run);
    --run.depth;
    pseudo_inline(at, PseudoElement::After, *own, own_preserve, run);
    if (span) run.spans[*span].end = run.text.size();
}

}  // namespace design_core::import
