/*
 * Turns a path into the generated markup, viewBox and CSS size of an svg node, and reads the path
 * back from them. write_path does all the writing: create and set_path_in_box measure bounds and
 * padding and hand them to it, while path_in_box is the reverse. restyle and bake_size are round
 * trips through that pair. The padding is never stored but worked out from the node's attributes,
 * so a path has to be read before an attribute that affects padding changes and written after it.
 */
#include "design-core/vector/vector_node.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "design-core/css/value.h"

namespace design_core::vector_node {

namespace {

// Only the presence of this attribute counts; create stores it with an empty value.
constexpr std::string_view kVectorMark = "data-vector";


// "12.5px" → 12.5: a px length as the size and inset operations write them.
std::optional<float> px_number(std::string_view text) {
    std::string_view t = trim_ws(text);
    // The length test refuses a bare "px". Other units and keywords give none, and callers then
    // leave that property alone.
    if (t.size() <= 1 || !t.ends_with("px")) return std::nullopt;
    auto v = parse_decimal(t.substr(0, t.size() - 2));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Rounds before formatting, so repeated edits store hundredths: 10.004 is written as 10.
std::string px_text(float v) {
    return fmt_num(round_hundredths(v)) + "px";
}

bool has_attr(const Node& node, std::string_view name) {
    return node.attr(name).has_value();
}

bool attr_is(const Node& node, std::string_view name, std::string_view value) {
    auto v = node.attr(name);
    return v && *v == value;
}

bool has_arrow(const Node& node) {
    return attr_is(node, "data-start", "arrow") || attr_is(node, "data-end", "arrow");
}

// A missing, unreadable or non-finite width counts as 1, the initial value of stroke-width in SVG.
// "4px" and "4" both read as 4.
float stroke_width_of(const Node& node) {
    auto attr = node.attr("stroke-width");
    if (!attr) return 1.0f;
    std::string_view t = trim_ws(*attr);
    while (t.ends_with("px")) t.remove_suffix(2);
    auto v = parse_decimal(t);
    if (!v || !std::isfinite(*v)) return 1.0f;
    return *v;
}

float padding_of(const Node& node) {
    float half = stroke_width_of(node) / 2.0f;
    return has_arrow(node) ? half * 3.0f : half;
}

// The axis-aligned rectangle of the flattened polyline; (0, 0, 0, 0) for an empty path.
Rect bounds_of(const VectorPath& path) {
    // Measures the sampled curve and not the handles, which may lie far outside the drawing.
    auto points = path.flatten();
    if (points.empty()) return Rect{};
    // Starts from the first point instead of zero, so a path far from the origin does not get a
    // box reaching back to it.
    float left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (Point p : points) {
        left = std::fmin(left, p.x);
        right = std::fmax(right, p.x);
        top = std::fmin(top, p.y);
        bottom = std::fmax(bottom, p.y);
    }
    return Rect{left, top, right - left, bottom - top};
}

// HTML-escapes a paint for an attribute value between double quotes.
std::string escape_attr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&nbsp;";
            // The two bytes are one UTF-8 character, so the second is passed over; copied on its
            // own it would leave a stray byte after the entity.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Writes the value as it stands. Text that may hold quotes or ampersands has to go through
// escape_attr first, as markup does with the colour.
void append_attr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// The triangle's tip is at (10, 5) but the reference point is (7, 5), so the tip reaches past the
// path's end and covers the end of the stroke. Marker sizes count in stroke widths by default, so
// arrowheads grow with the stroke.
std::string marker(std::string_view id, std::string_view orient, std::string_view colour) {
    std::string out = "<marker";
    append_attr(out, "id", id);
    append_attr(out, "viewBox", "0 0 10 10");
    append_attr(out, "refX", "7");
    append_attr(out, "refY", "5");
    append_attr(out, "markerWidth", "3");
    append_attr(out, "markerHeight", "3");
    append_attr(out, "orient", orient);
    out += "><path";
    append_attr(out, "d", "M0 0 L10 5 L0 10 Z");
    append_attr(out, "fill", colour);
    append_attr(out, "stroke", "none");
    out += "/></marker>";
    return out;
}

// The inner markup of a vector node: its path with dash and marker references, then the markers.
std::string markup(const Node& node, std::string_view d) {
    float width = stroke_width_of(node);
    bool start = attr_is(node, "data-start", "arrow");
    bool end = attr_is(node, "data-end", "arrow");
    // References such as url(#...) are looked up across the whole page, so the node id keeps the
    // markers of two vector nodes apart.
    std::string id = "arrow-" + node.id.to_string() + "-";

    std::string out = "<path";
    append_attr(out, "d", d);
    if (attr_is(node, "data-dash", "dashed")) {
        // Dashes scale with the stroke: width 2 gives dashes of 8 and gaps of 6.
        append_attr(out, "stroke-dasharray", fmt_num(4.0f * width) + " " + fmt_num(3.0f * width));
    } else if (attr_is(node, "data-dash", "dotted")) {
        // Dashes of length zero show up as dots only because create sets round line caps.
        append_attr(out, "stroke-dasharray", "0 " + fmt_num(2.0f * width));
    }
    if (start) append_attr(out, "marker-start", "url(#" + id + "start)");
    if (end) append_attr(out, "marker-end", "url(#" + id + "end)");
    out += "/>";
    if (start || end) {
        // Markers carry their own copy of the stroke colour, so changing the stroke of a node with
        // arrows means generating this markup again. Without a visible stroke they are black.
        auto stroke = node.attr("stroke");
        std::string colour =
            escape_attr(!stroke || *stroke == "none" ? std::string_view("#000000") : *stroke);
        out += "<defs>";
        // This orientation turns the marker around at the start, so one triangle serves both ends.
        if (start) out += marker(id + "start", "auto-start-reverse", colour);
        if (end) out += marker(id + "end", "auto", colour);
        out += "</defs>";
    }
    return out;
}

// The path data between the first ` d="` and the next double quote.
std::optional<std::string_view> stored_d(std::string_view markup) {
    // The leading space keeps the search from matching the end of "id=". The path comes before the
    // markers in the generated markup, so the first match is its data and not a triangle's.
    auto at = markup.find(" d=\"");
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t start = at + 4;
    auto end = markup.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return markup.substr(start, end - start);
}

struct ViewBox {
    float x, y, w, h;
};

// Needs exactly four finite numbers, separated by spaces or commas; pieces that give no finite
// number are passed over.
std::optional<ViewBox> view_box(const Node& node) {
    auto attr = node.attr("viewBox");
    if (!attr) return std::nullopt;
    float v[4];
    std::size_t count = 0;
    std::string_view rest = *attr;
    while (!rest.empty()) {
        auto cut = rest.find_first_of(" ,");
        std::string_view piece = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        auto n = parse_decimal(piece);
        if (!n || !std::isfinite(*n)) continue;
        // Tested before the store, because the array has room for four.
        if (count == 4) return std::nullopt;
        v[count++] = *n;
    }
    if (count != 4) return std::nullopt;
    return ViewBox{v[0], v[1], v[2], v[3]};
}

// Null stands for both a missing id and a node without the mark, so callers need a single check.
const Node* vector_of(const Document& doc, NodeId id) {
    const Node* node = doc.get(id);
    return node && has_attr(*node, kVectorMark) ? node : nullptr;
}

}  // namespace

// A line from (10, 20) to (110, 20) with stroke width 2 has padding 1: the node is 102 by 2 and
// its returned corner is (9, 19).
std::pair<NodeId, Point> create(Document& doc, const VectorPath& path, std::string_view stroke,
                                std::optional<std::string_view> fill, float stroke_width) {
    NodeId id = doc.create("svg", Style{}, Content::svg(""));
    Node* node = doc.node_mut(id);
    OLVIK_CHECK(node != nullptr, "vector node missing right after its creation");
    // Set before padding_of below, which reads the stroke width from here. Turning off the aspect
    // ratio lets the drawing stretch separately on each axis, as path_in_box assumes.
    node->attributes = {
        {"data-vector", ""},
        {"fill", std::string(fill.value_or("none"))},
        {"stroke", std::string(stroke)},
        {"stroke-width", fmt_num(stroke_width)},
        {"stroke-linecap", "round"},
        {"stroke-linejoin", "round"},
        {"preserveAspectRatio", "none"},
    };
    bool line = !path.closed && path.points.size() == 2 &&
                std::none_of(path.points.begin(), path.points.end(),
                             [](const Anchor& a) { return a.in_handle || a.out_handle; });
    node->name = line ? "Line" : "Vector";

    float p = padding_of(*node);
    Rect bounds = bounds_of(path);
    write_path(doc, id, path, bounds, p);
    return {id, Point{bounds.x - p, bounds.y - p}};
}

bool is_vector(const Document& doc, NodeId id) {
    return vector_of(doc, id) != nullptr;
}

float padding(const Document& doc, NodeId id) {
    const Node* node = doc.get(id);
    // For a missing node this is half the default stroke width of 1.
    return node ? padding_of(*node) : 0.5f;
}

// Trusts the caller for bounds and padding. The padding must match the node's current attributes,
// since path_in_box works it out again from them. Bounds of 100 by 50 with padding 2 give the
// viewBox -2 -2 104 54 and a CSS size of 104 by 54.
void write_path(Document& doc, NodeId id, const VectorPath& path, Rect bounds, float p) {
    Node* node = doc.node_mut(id);
    if (!node) return;
    std::string d = path.to_d(Point{bounds.x, bounds.y});
    node->content = Content::svg(markup(*node, d));

    float w = bounds.w + 2.0f * p;
    float h = bounds.h + 2.0f * p;
    // SVG draws nothing for a viewBox of zero width or height, which a flat path with stroke width
    // 0 would otherwise get.
    std::string box = fmt_num(-p) + " " + fmt_num(-p) + " " + fmt_num(std::max(w, 0.01f)) + " " +
                      fmt_num(std::max(h, 0.01f));
    std::erase_if(node->attributes, [](const auto& a) { return a.first == "viewBox"; });
    node->attributes.emplace_back("viewBox", std::move(box));
    (void)node->style.set("width", px_text(w));
    (void)node->style.set("height", px_text(h));
}

std::optional<VectorPath> path_in_box(const Document& doc, NodeId id, float width, float height) {
    const Node* node = vector_of(doc, id);
    if (!node) return std::nullopt;
    const auto* svg = std::get_if<Content::Svg>(&node->content.payload);
    if (!svg) return std::nullopt;
    auto d = stored_d(svg->markup);
    if (!d) return std::nullopt;
    auto path = parse_d(*d);
    if (!path) return std::nullopt;
    auto vb = view_box(*node);
    if (!vb) return std::nullopt;

    float p = padding_of(*node);
    // The padding is taken off both sizes before scaling. With padding 2, a viewBox 104 wide shown
    // at 204 scales by 200 / 100 = 2, so a stored x of 50 lands at 50 * 2 + 2 = 102.
    float inner_w = vb->w - 2.0f * p;
    float inner_h = vb->h - 2.0f * p;
    // A flat path has no extent on one axis; scale 1 there avoids dividing by nearly zero.
    float sx = inner_w > 0.01f ? (width - 2.0f * p) / inner_w : 1.0f;
    float sy = inner_h > 0.01f ? (height - 2.0f * p) / inner_h : 1.0f;
    path->map([&](Point q) { return Point{(q.x - vb->x - p) * sx + p, (q.y - vb->y - p) * sy + p}; });
    return path;
}

// If an edit puts the left edge at x = -8 with padding 2, the offset is -10 and a node at left 30
// moves to 20. The edge stays at canvas x 22, because it now lies 2 inside the box.
std::optional<Point> set_path_in_box(Document& doc, NodeId id, const VectorPath& path) {
    const Node* node = vector_of(doc, id);
    if (!node || path.points.empty()) return std::nullopt;
    float p = padding_of(*node);
    Rect bounds = bounds_of(path);
    write_path(doc, id, path, bounds, p);

    Point offset{bounds.x - p, bounds.y - p};
    // The path has been written by now, so a zero offset is still a result; none means that
    // nothing was written.
    if (offset.x == 0.0f && offset.y == 0.0f) return offset;

    // Move the node by the offset, so the drawing stays where it was on the canvas.
    node = doc.get(id);
    if (node->parent) {
        auto left = node->style.get("left");
        auto top = node->style.get("top");
        auto left_px = left ? px_number(*left) : std::nullopt;
        auto top_px = top ? px_number(*top) : std::nullopt;
        // Each axis moves only if it has a px value, so a child placed by its layout keeps its
        // style.
        if (left_px || top_px) {
            Node* m = doc.node_mut(id);
            if (left_px) (void)m->style.set("left", px_text(*left_px + offset.x));
            if (top_px) (void)m->style.set("top", px_text(*top_px + offset.y));
        }
    } else if (std::find(doc.roots().begin(), doc.roots().end(), id) != doc.roots().end()) {
        // A root's position is kept by the document and not in its style. A node that is neither a
        // child nor a root is not moved; the caller gets the offset.
        Point at = doc.root_position(id);
        doc.set_root_position(id,
                              Point{round_hundredths(at.x + offset.x), round_hundredths(at.y + offset.y)});
    }
    return offset;
}

std::optional<float> box_size(const Node& node, std::string_view name) {
    auto v = node.style.get(name);
    if (!v) return std::nullopt;
    return px_number(*v);
}

// Writing the path at its displayed size makes the viewBox as large as the CSS size again, so one
// path unit is one px and nothing is stretched.
void bake_size(Document& doc, NodeId id) {
    const Node* node = doc.get(id);
    if (!node) return;
    auto w = box_size(*node, "width");
    auto h = box_size(*node, "height");
    if (!w || !h) return;
    if (auto path = path_in_box(doc, id, *w, *h)) set_path_in_box(doc, id, *path);
}

void restyle(Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value) {
    const Node* node = vector_of(doc, id);
    if (!node) return;
    // An attribute that already holds the value changes nothing: the path is not written again, so
    // the step around it stays empty and is dropped.
    if (value ? attr_is(*node, name, *value) : !has_attr(*node, name)) return;
    // Read with the padding before the change, write back with the one after it.
    std::optional<VectorPath> path;
    // Without px sizes the box is unknown: the attribute still changes, but the path and markup
    // stay as they are.
    auto w = box_size(*node, "width");
    auto h = box_size(*node, "height");
    if (w && h) path = path_in_box(doc, id, *w, *h);
    // Going from stroke width 2 to 6 raises the padding from 1 to 3, so the write below widens the
    // box by 4 and shifts the node by -2 on both axes.
    set_attr(doc, id, name, value);
    if (path) set_path_in_box(doc, id, *path);
}

void set_paint(Document& doc, NodeId id, std::string_view name, std::string_view value) {
    const Node* node = doc.get(id);
    if (!node) return;
    std::string_view v = trim_ws(value);
    if (v.empty()) v = "none";
    if (attr_is(*node, name, v)) return;
    // Arrowheads repeat the stroke colour inside the markup, so it has to be rebuilt; other paints
    // are inherited from the svg element and need only the attribute.
    if (name == "stroke" && has_arrow(*node)) {
        restyle(doc, id, name, v);
    } else if (has_attr(*node, kVectorMark)) {
        set_attr(doc, id, name, v);
    }
}

void set_attr(Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value) {
    const Node* node = doc.get(id);
    if (!node) return;
    auto current = node->attr(name);
    if (value ? (current && *current == *value) : !current) return;
    Node* m = doc.node_mut(id);
    // Removes every entry of that name, so at most one is left after the append.
    std::erase_if(m->attributes, [&](const auto& a) { return a.first == name; });
    if (value) m->attributes.emplace_back(std::string(name), std::string(*value));
}

}  // namespace design_core::vector_node
