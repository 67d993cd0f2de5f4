#include "design-core/import/page_frame.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "design-core/css/font.h"
#include "design-core/css/value.h"
#include "design-core/import/adjust.h"
#include "design-core/import/cascade.h"
#include "design-core/import/emit.h"

namespace design_core::import {

namespace {

constexpr std::array<std::string_view, 14> LAYOUT_PROPERTIES = {
    "flex-direction",        "flex-wrap",          "justify-content",       "align-items",
    "align-content",         "justify-items",      "row-gap",               "column-gap",
    "grid-template-columns", "grid-template-rows", "grid-template-areas",   "grid-auto-columns",
    "grid-auto-rows",        "grid-auto-flow"};
constexpr std::array<std::string_view, 5> OTHER_FOLDABLE = {"display", "min-height", "box-sizing", "margin", "padding"};
constexpr std::array<std::string_view, 4> SIDES = {"top", "right", "bottom", "left"};

const std::string* find(const PropertyValues& values, std::string_view name) {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

// Whether the values paint a background of their own.
bool has_background(const PropertyValues& values) {
    if (values.empty()) return false;
    if (const std::string* c = find(values, "background-color")) {
        if (*c != "initial" && *c != "inherit" && *c != "rgba(0, 0, 0, 0)" && *c != "transparent") return true;
    }
    if (const std::string* i = find(values, "background-image")) return *i != "initial" && *i != "none";
    return false;
}

// A length in pixels, against the frame font size (em) and the root font size (rem); unset is 0.
std::optional<float> side_pixels(const Dim* d, float em, float rem) {
    if (!d) return 0.0f;
    switch (d->kind()) {
        case Dim::Kind::Px: return d->number();
        case Dim::Kind::Em: return d->number() * em;
        case Dim::Kind::Rem: return d->number() * rem;
        default: return std::nullopt;
    }
}

const Dim* dim_of(const Style& s, Longhand l) {
    const LonghandValue* v = s.value(l);
    return v ? std::get_if<Dim>(v) : nullptr;
}

constexpr Longhand MARGINS[] = {Longhand::MarginTop, Longhand::MarginRight, Longhand::MarginBottom, Longhand::MarginLeft};
constexpr Longhand PADDINGS[] = {Longhand::PaddingTop, Longhand::PaddingRight, Longhand::PaddingBottom,
                                 Longhand::PaddingLeft};

}  // namespace

bool fold_body(Style& frame, const Style& body, const std::vector<ParsedNode>& nodes, float root_font_size,
               const MediaEnv& media) {
    // Nothing but foldable properties, and some content.
    Style rest = body;
    for (std::string_view p : LAYOUT_PROPERTIES) rest.remove(p);
    for (std::string_view p : OTHER_FOLDABLE) rest.remove(p);
    if (!rest.is_empty() || nodes.empty()) return false;
    // The frame has no padding of its own.
    for (Longhand l : PADDINGS) {
        const Dim* d = dim_of(frame, l);
        if (d && !(d->is(Dim::Kind::Px) && d->number() == 0)) return false;
    }
    // The frame's font size.
    float font_size = root_font_size;
    if (const Dim* size = frame.font_size()) {
        switch (size->kind()) {
            case Dim::Kind::Px: font_size = size->number(); break;
            case Dim::Kind::Pct: font_size = size->number() / 100 * root_font_size; break;
            case Dim::Kind::Em:
            case Dim::Kind::Rem: font_size = size->number() * root_font_size; break;
            default: break;
        }
    }
    // Margins and paddings in pixels.
    std::array<float, 4> margin{}, padding{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto m = side_pixels(dim_of(body, MARGINS[i]), font_size, root_font_size);
        auto p = side_pixels(dim_of(body, PADDINGS[i]), font_size, root_font_size);
        if (!m || !p || *m < 0 || *p < 0) return false;
        margin[i] = *m;
        padding[i] = *p;
    }
    // By display.
    const Display display = body.display() ? *body.display() : Display(Display::Block);
    std::optional<float> minimum;
    if (display == Display::Block) {
        if (body.min_height()) return false;
        // CSS 2.1 §8.3.1: the body's margin collapses with its first and last child's.
        for (auto [edge, side] : {std::pair{Edge::Top, 0}, std::pair{Edge::Bottom, 2}}) {
            if (padding[side] > 0) continue;
            auto m = collapsing_margin(nodes, edge, font_size, root_font_size);
            if (!m) return false;
            margin[side] = std::max(0.0f, margin[side] - *m);
        }
    } else if (display == Display::Flex || display == Display::Grid || display == Display::FlowRoot) {
        if (const Dim* min = body.min_height()) {
            float h = 0;
            if (min->is(Dim::Kind::Px)) {
                h = min->number();
            } else if (min->is(Dim::Kind::Vh)) {
                h = min->number() / 100 * media.height;
            } else {
                return false;
            }
            h += margin[0] + margin[2];
            if (const BoxSizing* b = body.box_sizing(); b && *b == BoxSizing::ContentBox) h += padding[0] + padding[2];
            minimum = h;
        }
    } else {
        return false;
    }
    // Margins and paddings become the frame's padding.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string property = "padding-" + std::string(SIDES[i]);
        auto token = body.token(property);
        if (margin[i] == 0 && token) {
            frame.set_resolved(property, *token, fmt_num(padding[i]) + "px");
        } else if (margin[i] + padding[i] > 0) {
            frame.set(property, fmt_num(margin[i] + padding[i]) + "px");
        }
    }
    // Display and layout.
    if (display != Display::Block) frame.set("display", display.to_css());
    for (std::string_view p : LAYOUT_PROPERTIES) {
        auto value = body.get(p);
        if (!value) continue;
        if (auto token = body.token(p)) {
            frame.set_resolved(p, *token, *value);
        } else {
            frame.set(p, *value);
        }
    }
    // The minimum height.
    if (minimum && !std::isnan(*minimum)) {
        float h = *minimum;
        if (const Dim* own = frame.min_height(); own && own->is(Dim::Kind::Px)) h = std::max(h, own->number());
        frame.set("min-height", fmt_num(h) + "px");
    }
    return true;
}

float root_font_size(const PropertyValues& root, const MediaEnv& media) {
    constexpr float initial = 16;
    const std::string* text = find(root, "font-size");
    if (!text) return initial;
    auto parsed = FontSize::parse_css(*text);
    if (!parsed) return initial;
    // The root's parent is the initial style: em, percentages and rem all take 16px (css-values-4 §6.1.1).
    const LengthContext context{media.width, media.height, initial, initial};
    const std::optional<float> px = parsed->size.resolve(context, initial);
    return px && std::isfinite(*px) && *px > 0 ? *px : initial;
}

ParsedNode page_node(PageInput in) {
    PropertyValues& H = in.root;
    PropertyValues& B = in.body;
    // A frame that fits its content drops the body's margins.
    if (in.fit_content) {
        for (std::string_view side : SIDES) B.erase(std::string("margin-") + std::string(side));
    }
    // The canvas background comes from the body when the root has none (css-backgrounds-3 §2.11.2).
    if (!has_background(H) && has_background(B)) {
        for (std::string_view p : {"background-color", "background-image", "background-position", "background-size",
                                   "background-repeat", "background-clip"}) {
            auto it = B.find(p);
            if (it == B.end()) continue;
            H.insert_or_assign(std::string(p), std::move(it->second));
            B.erase(it);
        }
    }
    // A root without a background gets the page's: dark or white.
    const bool dark = dark_page(H, B, in.media.dark);
    if (!has_background(H)) H.insert_or_assign("background-color", dark ? "#121212" : "#FFFFFF");
    // The frame takes the root's style and the body's inherited values, at the page's width. The design
    // keeps the root's font size as its own and the frame inherits it: a relative size of the root's
    // stands in pixels, or it would apply twice.
    const float root_size = root_font_size(H, in.media);
    Style frame = emit("div", H, true);
    if (const std::string* size = find(H, "font-size"); size && frame.get("font-size")) {
        if (auto parsed = FontSize::parse_css(*size); !parsed || !parsed->size.is(Dim::Kind::Px))
            frame.set("font-size", fmt_num(root_size) + "px");
    }
    // The frame's children are the body's, and they inherit from the body: where the body sets an
    // inherited property its value wins over the root's (a Tailwind base layer sets the root's
    // font-family, a body class the page's), the root's stands where the body leaves it to inheritance.
    for (const auto& [property, value] : in.inherited) {
        const std::string* own = find(B, property);
        if ((own != nullptr && *own == value) || !frame.get(property)) frame.set(property, value);
    }
    frame.set("width", fmt_num(in.media.width) + "px");
    if (!in.fit_content) frame.set("min-height", fmt_num(in.media.height) + "px");
    // The body's links to tokens are kept, so that a padding written with a token keeps it.
    Resolved body_values;
    body_values.props = std::move(B);
    body_values.links = std::move(in.body_links);
    Style body = emit_linked("body", body_values, true);
    for (const auto& [property, value] : in.inherited) body.remove(property);

    Attributes attributes;
    for (auto& [name, value] : in.body_attributes) {
        if (name != "style" && name != "data-inline") attributes.emplace_back(std::move(name), std::move(value));
    }

    ParsedNode out = ParsedNode::frame("div");
    out.name = in.title && !in.title->empty() ? *in.title : std::string("Page");
    // The body folds into the frame when it can; otherwise it stays as a frame of its own inside.
    if (body.is_empty()) {
        out.content.payload = ParsedContent::Children{std::move(in.nodes)};
    } else if (fold_body(frame, body, in.nodes, root_size, in.media)) {
        out.content.payload = ParsedContent::Children{std::move(in.nodes)};
        out.attributes = std::move(attributes);
    } else {
        ParsedNode inner = ParsedNode::frame("div", std::move(in.nodes));
        inner.style = std::move(body);
        inner.attributes = std::move(attributes);
        inner.name = "Body";
        std::vector<ParsedNode> children;
        children.push_back(std::move(inner));
        out.content.payload = ParsedContent::Children{std::move(children)};
    }
    order_extras(frame);
    out.style = std::move(frame);
    return out;
}

}  // namespace design_core::import
