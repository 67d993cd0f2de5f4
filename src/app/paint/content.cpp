/*
 * Draws what lies inside a node's box: its picture or vector, its text, a drop-down's arrow and
 * its list marker. The free functions only compute rectangles, sizes, points or strings, and the
 * Painter methods feed their results to the scene. paint_content works out the content box, then
 * fits, positions and crops a picture, or hands a vector to paint_vector. That method resolves
 * theme tokens, hashes everything that affects the pixels and looks for a texture under the hash
 * and raster size, rendering one or asking for it when none is held. Pictures and vectors share
 * the same placeholder colour while their pixels are pending.
 */
#include "app/paint/content.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "app/paint/painter.h"
#include "design-core/base/hash.h"
#include "design-core/css/length.h"
#include "design-core/html/writer.h"
#include "images/image_store.h"
#include "images/svg.h"
#include "images/svg_size.h"

namespace olvik::paint {

namespace content {

namespace {

// Uses std::to_chars because it ignores the locale and writes the shortest text that reads back as
// the same float: 24 gives "24" and 0.5 gives "0.5". A decimal comma from a locale would break the
// viewBox and opacity values built from it.
std::string number(float value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

}  // namespace

// Scales the natural size by one factor and centres the result. For a 200 by 100 box and a 100 by
// 100 picture, contain takes k = min(2, 1) = 1 and starts 50 in from the left; cover takes k = 2,
// giving 200 by 200 starting 50 above the box. The result may therefore be larger than the box,
// and the caller crops it.
Rect picture_rect(ObjectFit fit, Rect box, images::NaturalSize natural) {
    const float w = natural.width, h = natural.height;
    // Written as a negated test so that zero, negative and NaN sizes all return the box before
    // anything is divided by them.
    if (fit == ObjectFit::Fill || !(w > 0 && h > 0)) return box;
    float k = 1;
    switch (fit) {
        case ObjectFit::Contain: k = std::min(box.w / w, box.h / h); break;
        case ObjectFit::Cover: k = std::max(box.w / w, box.h / h); break;
        // Contain with a ceiling of 1, so a small picture is never enlarged.
        case ObjectFit::ScaleDown: k = std::min({box.w / w, box.h / h, 1.0f}); break;
        // Any other fit leaves k at 1, the natural size.
        default: break;
    }
    const float pw = w * k, ph = h * k;
    return Rect{box.x + (box.w - pw) / 2, box.y + (box.h - ph) / 2, pw, ph};
}

namespace {

// One value of a position: a share of the free room (0 to 1 for the keywords and percentages) or a
// length from the start.
struct Offset {
    // The defaults mean centred, which is what an axis gets when the position does not mention it.
    bool share = true;
    float value = 0.5f;
};

// The axis a word commits to. Percentages, lengths and "center" fit both, so their place in the
// list decides.
enum class Side : std::uint8_t { Either, Horizontal, Vertical };

// Turns "25%" into a share of 0.25 and "10px" into a length of 10. A word that does not parse, or
// parses to another kind of dimension, gives nullopt, on which the callers leave the picture where
// it was.
std::optional<std::pair<Offset, Side>> offset_of(std::string_view word) {
    if (word == "left") return std::pair{Offset{true, 0}, Side::Horizontal};
    if (word == "right") return std::pair{Offset{true, 1}, Side::Horizontal};
    if (word == "top") return std::pair{Offset{true, 0}, Side::Vertical};
    if (word == "bottom") return std::pair{Offset{true, 1}, Side::Vertical};
    if (word == "center") return std::pair{Offset{}, Side::Either};
    auto dim = design_core::Dim::parse_css(word);
    if (!dim) return std::nullopt;
    if (dim.value().is(design_core::Dim::Kind::Pct)) return std::pair{Offset{true, dim.value().number() / 100}, Side::Either};
    if (dim.value().is(design_core::Dim::Kind::Px)) return std::pair{Offset{false, dim.value().number()}, Side::Either};
    return std::nullopt;
}

// The three- and four-value forms: each edge keyword with an offset from it ("right 10px bottom 20%",
// "center top 5px"); the picture as it was for anything else.
Rect positioned_from_edges(Rect picture, Rect box, const std::vector<std::string_view>& words) {
    struct Edge {
        Side side;
        bool far = false;       // right or bottom: the offset counts back from the end
        bool centre = false;
        // Empty until a length or percentage follows the keyword; place reads an empty one as 0,
        // flush with the edge.
        std::optional<Offset> offset;
    };
    std::vector<Edge> edges;
    for (std::string_view word : words) {
        if (word == "left" || word == "right") {
            edges.push_back({Side::Horizontal, word == "right"});
        } else if (word == "top" || word == "bottom") {
            edges.push_back({Side::Vertical, word == "bottom"});
        } else if (word == "center") {
            edges.push_back({Side::Either, false, true});
        } else {
            auto offset = offset_of(word);
            // An offset belongs to the edge keyword just before it. This refuses one that comes
            // first ("10px left 5px"), one after a centre ("center 5px top") and a second one for
            // the same edge.
            if (!offset || offset->second != Side::Either || edges.empty() || edges.back().centre || edges.back().offset)
                return picture;
            edges.back().offset = offset->first;
        }
    }
    // Three or four words can also name three edges, as in "left top center", or just one; neither
    // fixes exactly two axes.
    if (edges.size() != 2) return picture;
    // A centre takes the axis the other edge leaves.
    for (int i = 0; i < 2; ++i)
        if (edges[i].centre) edges[i].side = edges[1 - i].side == Side::Vertical ? Side::Horizontal : Side::Vertical;
    // Two keywords on one axis, such as "left 5px right", leave the other axis without a position.
    if (edges[0].side == edges[1].side || edges[0].side == Side::Either) return picture;
    const Edge& h = edges[0].side == Side::Horizontal ? edges[0] : edges[1];
    const Edge& v = edges[0].side == Side::Horizontal ? edges[1] : edges[0];
    // Room is the box's size less the picture's. With a room of 60, "right 10px" starts the
    // picture at 50; with a room of 50, "bottom 20%" starts it at 40. A picture larger than the
    // box has negative room, and the same sums then move it out past the start.
    const auto place = [](const Edge& edge, float start, float room) {
        if (edge.centre) return start + room / 2;
        const Offset offset = edge.offset.value_or(Offset{true, 0});
        const float from_edge = offset.share ? room * offset.value : offset.value;
        return start + (edge.far ? room - from_edge : from_edge);
    };
    return Rect{place(h, box.x, box.w - picture.w), place(v, box.y, box.h - picture.h), picture.w, picture.h};
}

}  // namespace

// Splits the position on whitespace and picks the form by the number of words: one or two are
// handled here, three or four by positioned_from_edges. Input it cannot use returns the picture
// unchanged, which after picture_rect means centred or filling the box.
Rect positioned(Rect picture, Rect box, std::string_view position) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < position.size();) {
        const std::size_t start = position.find_first_not_of(" \t\n\r\f", at);
        if (start == std::string_view::npos) break;
        // The last word has no whitespace after it, so find_first_of returns npos; the cap turns
        // that into the end of the text and lets the loop finish.
        const std::size_t end = std::min(position.find_first_of(" \t\n\r\f", start), position.size());
        words.push_back(position.substr(start, end - start));
        at = end;
    }
    if (words.size() == 3 || words.size() == 4) return positioned_from_edges(picture, box, words);
    if (words.empty() || words.size() > 2) return picture;
    std::vector<std::pair<Offset, Side>> offsets;
    for (std::string_view word : words) {
        auto offset = offset_of(word);
        if (!offset) return picture;
        offsets.push_back(*offset);
    }
    // Both axes start centred, so a single word moves just one: "top" sets y and keeps x in the
    // middle, while "20%" or "left" sets x and keeps y there.
    Offset x, y;
    if (offsets.size() == 1) {
        (offsets[0].second == Side::Vertical ? y : x) = offsets[0].first;
    } else {
        // Horizontal first, unless the words say otherwise ("top left").
        const bool swapped = offsets[0].second == Side::Vertical || offsets[1].second == Side::Horizontal;
        const auto& [h, v] = swapped ? std::pair{offsets[1], offsets[0]} : std::pair{offsets[0], offsets[1]};
        // After the swap each value must suit its axis. "left right" is swapped because its second
        // word is horizontal, which leaves "left" in the vertical place, so it is refused here;
        // "top bottom" fails on the horizontal one.
        if (h.second == Side::Vertical || v.second == Side::Horizontal) return picture;
        x = h.first;
        y = v.first;
    }
    // A share moves the picture by part of the free room, not of the box: 25% of a room of 80 is
    // 20. With a room of -50, 100% starts it 50 before the box, so the two ends line up.
    const auto place = [](const Offset& offset, float start, float room) {
        return start + (offset.share ? room * offset.value : offset.value);
    };
    return Rect{place(x, box.x, box.w - picture.w), place(y, box.y, box.h - picture.h), picture.w, picture.h};
}

// Rounds the longer side up to a power of two from 8 to 4096 and scales the other side by the same
// factor. For 100 by 50, log2(100) is about 6.64, so the longer side becomes 128, k is 1.28 and
// the result is 128 by 64. A box zoomed to 120 by 60 gets the same size and so can reuse the same
// texture.
std::pair<std::uint32_t, std::uint32_t> raster_size(float device_width, float device_height) {
    // The floor of 1 keeps the logarithm from going negative and the division by d away from zero.
    const float d = std::max({device_width, device_height, 1.0f});
    const float l = std::clamp(std::exp2(std::ceil(std::log2(std::ceil(d)))), 8.0f, 4096.0f);
    const float k = l / d;
    // A very thin side could round to 0, so it is held to at least one pixel.
    auto side = [&](float v) { return std::uint32_t(std::clamp(std::round(k * v), 1.0f, 4096.0f)); };
    return {side(device_width), side(device_height)};
}

// Builds a standalone SVG document around the node's markup: the root tag is rebuilt from the
// attributes, with the raster's size in place of their own width and height. The markup goes in as
// it is, while attribute values are escaped again because they are written back between quotes.
std::string svg_text(const design_core::Attributes& attributes, std::string_view markup,
                     std::pair<float, float> view, std::string_view color, std::uint32_t opacity_milli,
                     std::uint32_t width, std::uint32_t height) {
    std::string pieces;
    bool has_view_box = false, has_namespace = false;
    for (const auto& [name, value] : attributes) {
        // Width and height are written again at the end, and a repeated attribute would make the
        // document malformed.
        if (name == "width" || name == "height" || name == "style" || name == "class") continue;
        has_view_box = has_view_box || name == "viewBox";
        has_namespace = has_namespace || name == "xmlns";
        pieces += " " + name + "=\"" + design_core::html::escape_attr(value) + "\"";
    }
    // Without a viewBox the drawing would keep its own units and not scale to the raster. A
    // natural size of 24 by 24 gives "0 0 24 24".
    if (!has_view_box) pieces += " viewBox=\"0 0 " + number(view.first) + " " + number(view.second) + "\"";
    // As a document of its own, the text needs the namespace for its elements to count as SVG.
    if (!has_namespace) pieces += " xmlns=\"http://www.w3.org/2000/svg\"";
    std::string body(markup);
    // Opacity goes on a group around the whole body, so overlapping shapes fade as one instead of
    // showing through each other. 500 thousandths are written as "0.5"; full opacity needs no
    // group.
    if (opacity_milli < 1000) body = "<g opacity=\"" + number(float(opacity_milli) / 1000) + "\">" + body + "</g>";
    // The color attribute is what currentColor resolves to inside the markup.
    return "<svg" + pieces + " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" color=\"" + std::string(color) + "\">" + body + "</svg>";
}

// Decides whether paint_vector may render during painting even when vectors are deferred: at most
// 4096 bytes of markup and 512 by 512 pixels, with none of the listed features.
bool quick_to_draw(std::string_view markup, std::uint32_t width, std::uint32_t height) {
    if (markup.size() > 4096 || std::uint64_t(width) * height > 512u * 512u) return false;
    // A plain text search, so a match inside an id or a comment also counts. That errs towards
    // deferring, which delays the drawing but does not change it.
    for (std::string_view costly : {"filter", "<use", "pattern", "mask", "<image", "<text"})
        if (markup.find(costly) != std::string_view::npos) return false;
    return true;
}

}  // namespace content

namespace content {

// Returns four triangles in document units, ready for paint_triangles. With the box's right edge
// at 100 and a border of 1, r is 99 and the arrow's centre line spans x from 87 to 95.
std::vector<Point> select_arrow(Rect box, float right_border) {
    const float r = box.x + box.w - std::max(right_border, 0.0f), c = box.y + box.h / 2;
    // The outline of the stroke: each arm a band one unit either side of its centre line, which runs from
    // (r - 12, c - 2) down to (r - 8, c + 2) and up to (r - 4, c - 2); q is that unit across a 45° arm.
    const float q = float(M_SQRT1_2);
    // b and e are the inner and outer points of the tip, where the two arms' edges meet. They lie
    // 2q, about 1.41, above and below the centre line, the length of a mitre for a right angle
    // with one unit on either side.
    const Point a{r - 12 + q, c - 2 - q}, b{r - 8, c + 2 - 2 * q}, e{r - 8, c + 2 + 2 * q}, f{r - 12 - q, c - 2 + q};
    const Point g{r - 4 - q, c - 2 - q}, d{r - 4 + q, c - 2 + q};
    // Two triangles for each arm; both arms share the edge from b to e, so there is no gap or
    // overlap at the tip.
    return {a, b, e, a, e, f, b, g, d, b, d, e};
}

// Either property set to none is enough. Blanks are dropped and letters lowered before the
// comparison, so " None " matches as well.
bool appearance_none(const design_core::Node& node) {
    for (const char* name : {"appearance", "-webkit-appearance"}) {
        if (std::optional<std::string> value = node.style.get(name)) {
            std::string word;
            for (char ch : *value) {
                if (ch != ' ' && ch != '\t' && ch != '\n') word += char(std::tolower(static_cast<unsigned char>(ch)));
            }
            if (word == "none") return true;
        }
    }
    return false;
}

}  // namespace content

// Expects radii that belong to the border box and derives the content box's from them. Drawing
// order is stacking order: the picture or vector goes down first, and text, arrow and marker are
// painted over it.
void Painter::paint_content(NodeId id, const LayoutBox& box, const std::array<float, 4>& radii, const Color& color,
                            design_core::ObjectFit fit, float opacity) {
    // The content box, its radii and what of it the ancestors' clips leave.
    const Rect content_box = inset(box.padding_box(), box.padding);
    const Rect& b = box.rect;
    // How far the content box lies inside the border box on each side, border and padding
    // together.
    const float il = content_box.x - b.x, it = content_box.y - b.y;
    const float ir = (b.x + b.w) - (content_box.x + content_box.w), ib = (b.y + b.h) - (content_box.y + content_box.h);
    // Each corner loses the larger of the two insets beside it: a radius of 12 with 4 on the left
    // and 6 on top leaves 6. It stops at 0, a square corner.
    const std::array<float, 4> content_radii = {
        std::max(0.0f, radii[0] - std::max(il, it)), std::max(0.0f, radii[1] - std::max(ir, it)),
        std::max(0.0f, radii[2] - std::max(ir, ib)), std::max(0.0f, radii[3] - std::max(il, ib))};
    auto [shown_rect, shown_radii] = shown(box, content_box, content_radii);
    // The node's picture or vector, once the picture store is there.
    const design_core::Node* node = node_of(id);
    if (node != nullptr && images != nullptr) {
        if (const std::string* source = node->content.image_src()) {
            // An image node by object-fit, or the placeholder while it loads.
            auto raster = images->raster(*source);
            if (raster) {
                Rect picture = content::picture_rect(fit.value, content_box, raster->second);
                if (const std::optional<std::string> position = node->style.get("object-position"))
                    picture = content::positioned(picture, content_box, *position);
                // Chromium draws a fitted picture over its destination snapped as a box is, to whole
                // device pixels (whole CSS pixels under one), so a fractional edge leaves the box's colour
                // in the last row instead of a blend.
                if (fit.value != content::ObjectFit::Fill) picture = snapped(picture);
                // A covering picture reaches past the content box and a contained one falls short
                // of it, so both limits are needed besides the ancestors' clip.
                Rect visible = intersect(intersect(picture, content_box), shown_rect);
                if (visible.w > 0 && visible.h > 0) {
                    // Coordinates that went through different sums may differ by rounding, so
                    // edges within 0.01 units count as the same.
                    auto near = [](float a, float c) { return std::abs(a - c) < 0.01f; };
                    bool l = near(visible.x, shown_rect.x), t = near(visible.y, shown_rect.y);
                    bool r = near(visible.x + visible.w, shown_rect.x + shown_rect.w);
                    bool bt = near(visible.y + visible.h, shown_rect.y + shown_rect.h);
                    // A corner is rounded only where the visible part reaches that corner of the
                    // shown rectangle. A contained picture with empty bands at its left and right
                    // touches neither side, so all its corners stay square.
                    std::array<float, 4> corners = {l && t ? shown_radii[0] * zoom : 0, r && t ? shown_radii[1] * zoom : 0,
                                                    r && bt ? shown_radii[2] * zoom : 0, l && bt ? shown_radii[3] * zoom : 0};
                    scene.image(to_window(picture), corners, raster->first, to_window(visible));
                }
            } else if (shown_rect.w > 0 && shown_rect.h > 0) {
                Quad quad;
                quad.bounds = to_window(shown_rect);
                for (int k = 0; k < 4; ++k) quad.radii[k] = shown_radii[k] * zoom;
                quad.background = Hsla{content::placeholder_hue, content::placeholder_saturation,
                                       content::placeholder_lightness, opacity};
                scene.quad(quad);
            }
        } else if (const auto* vector = std::get_if<design_core::Content::Svg>(&node->content.payload)) {
            paint_vector(id, *node, vector->markup, content_box, color, opacity);
        }
    }
    // The node's text, inside its padding box when it clips.
    if (box.text) {
        std::optional<TextFill> fill = text_fill(id, box);
        const design_core::Computed* computed = computed_of(id);
        std::optional<Rect> padding;
        if (computed != nullptr && computed->paint.clips) padding = to_window(box.padding_box());
        with_mask(scene, padding, [&] { paint_text(*box.text, fill, opacity); });
    }
    // A drop-down box's arrow, in its text colour, unless its own look is turned off.
    if (node != nullptr && node->tag == "select" && !content::appearance_none(*node)) {
        const std::vector<Point> arrow = content::select_arrow(b, box.border[1]);
        paint_triangles(arrow, color, opacity);
    }
    // List markers: a text, or a shape.
    if (box.marker) {
        // A marker's text is given no fill, so the one worked out for the node's own text does not
        // carry over to it.
        if (const design_core::TextBox* marker = box.marker->text()) paint_text(*marker, std::nullopt, opacity);
        if (const design_core::ListMarker::Bullet* bullet = box.marker->bullet()) {
            const Rect& r = bullet->rect;
            // Half the width makes a disc, 3 for a 6 by 6 bullet. The outer minimum keeps the
            // radius within half the shorter side when the rectangle is not square.
            const float radius = std::min(bullet->shape == design_core::BulletShape::Square ? 0.0f : r.w / 2,
                                          std::min(r.w, r.h) / 2);
            Quad quad;
            quad.bounds = to_window(r);
            quad.radii = {radius * zoom, radius * zoom, radius * zoom, radius * zoom};
            // A circle is only an outline, half a unit wide; other shapes are filled.
            if (bullet->shape == design_core::BulletShape::Circle) {
                quad.border_widths = {0.5f * zoom, 0.5f * zoom, 0.5f * zoom, 0.5f * zoom};
                quad.border_color = hsla(bullet->color, opacity);
            } else {
                quad.background = hsla(bullet->color, opacity);
            }
            scene.quad(quad);
        }
    }
}

// Draws a vector through a texture cached by content and size, so an unchanged vector is not
// rendered again while its texture is held. Colour and opacity are part of the pixels, because the
// SVG text carries both.
void Painter::paint_vector(NodeId id, const design_core::Node& node, const std::string& markup, Rect content_box,
                           const Color& color, float opacity) {
    // Only for a content box of at least one device pixel each way.
    const float device_w = content_box.w * px(), device_h = content_box.h * px();
    if (!(device_w >= 1 && device_h >= 1)) return;
    // Known tokens of the node's mode substituted.
    const design_core::Theme theme = document.theme().in_mode(document.mode_of(id).value_or(""));
    // A copy, because the node must keep its var() references to be resolved again under another
    // theme or mode.
    design_core::Attributes attributes = node.attributes;
    for (auto& [name, value] : attributes) {
        if (value.find("var(") != std::string::npos) value = theme.resolve_known(value);
    }
    // Resolved before hashing, so a changed token value leads to a different key rather than to
    // the old pixels.
    const std::string body = markup.find("var(") != std::string::npos ? theme.resolve_known(markup) : markup;
    // The key of the vector's pixels: attributes, markup, colour and opacity.
    const std::uint32_t milli = std::uint32_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 1000));
    const std::string colour = color.to_css();
    design_core::SipHasher13 hasher;
    // The count and the marks after each name and value keep the boundaries in the hash: name "ab"
    // with value "c" feeds it different input from name "a" with value "bc".
    hasher.write_u64(attributes.size());
    for (const auto& [name, value] : attributes) {
        hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        hasher.write_u64(0xFF);
        hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
        hasher.write_u64(0xFF);
    }
    hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(colour.data()), colour.size()));
    hasher.write_u64(milli);
    const std::uint64_t hash = hasher.finish();
    // The raster's size, and the texture held under that key.
    auto [width, height] = content::raster_size(device_w, device_h);
    // The hash leaves out the size, so one vector at several sizes shares a hash but has separate
    // keys. The search for a substitute below relies on this.
    const images::TextureKey key{hash, width, height};
    // Registered before the lookup, so that the search below can go through the keys held for this
    // node.
    images->vector_textures.own(images::OwnerKey{id.value, 0}, hash, key);
    images::SharedImage raster = images->vector_textures.get(key);
    if (!raster) {
        // A missing texture is rendered from the vector's SVG document and kept.
        auto document_text = [&] {
            // With no natural size the viewBox takes the box's device size, so one SVG unit covers
            // one device pixel of the box.
            std::optional<images::NaturalSize> natural = images::svg_natural_size(document, id);
            std::pair<float, float> view =
                natural ? std::pair{natural->width, natural->height} : std::pair{device_w, device_h};
            return content::svg_text(attributes, body, view, colour, milli, width, height);
        };
        if (defer_vectors && !content::quick_to_draw(body, width, height)) {
            // Rendered away from painting: meanwhile the same vector at another size when one is kept,
            // else the picture placeholder; nothing once it failed.
            if (images->vector_failed(key)) return;
            // The text builder refers to local variables of this call, so it can run only until
            // the call returns.
            images->want_vector(key, document_text);
            if (const images::TextureCache<images::TextureKey>::Owner* owner =
                    images->vector_textures.owner(images::OwnerKey{id.value, 0})) {
                for (const images::TextureKey& other : owner->keys) {
                    // The same hash means the same drawing, colour and opacity at another
                    // resolution. A key with another hash could show outdated content.
                    if (other == key || other.hash != hash) continue;
                    if (images::SharedImage kept = images->vector_textures.get(other)) {
                        // Stretched over the content box, so it may look soft or coarse until the
                        // right size arrives.
                        scene.image(to_window(content_box), {0, 0, 0, 0}, kept, to_window(content_box));
                        return;
                    }
                }
            }
            Quad quad;
            quad.bounds = to_window(content_box);
            quad.background = Hsla{content::placeholder_hue, content::placeholder_saturation,
                                   content::placeholder_lightness, opacity};
            scene.quad(quad);
            return;
        }
        // On failure nothing is drawn or stored, so the next paint that comes this way tries
        // again.
        auto texture = images::vector_texture(document_text(), width, height);
        if (!texture.ok()) return;
        raster = std::move(texture).value();
        images->vector_textures.insert(key, raster);
    }
    // The raster over the content box.
    scene.image(to_window(content_box), {0, 0, 0, 0}, raster, to_window(content_box));
}

}  // namespace olvik::paint
