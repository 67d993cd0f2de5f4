/*
 * Parses SVG text with librsvg, works out its natural size in CSS pixels and draws it through
 * cairo into tightly packed BGRA bytes. `svg_tree` screens the entity declarations before the
 * parser sees them, then stores the parsed handle, the size and whether there is anything to draw;
 * `render` uses all three and returns premultiplied pixels. `vector_texture` chains both steps and
 * makes the alpha straight. Parsing and drawing each first bring the calling thread's font map up
 * to date with the installed configuration, the one piece of state shared between threads.
 */
#include "images/svg.h"

#include <cairo.h>
#include <glib.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

namespace olvik::images {

namespace {

using design_core::err;

// Holds a function, not a configuration: it is called at each use, so a thread notices when the
// function returns a different configuration. While it is null, or returns null, the thread's font
// map is left alone.
std::atomic<SvgFontConfig> installed_font_config{nullptr};

// librsvg lays text out with the calling thread's default Pango font map: each thread that draws SVG
// gets, once, a map over the installed SVG font configuration, so generic families resolve as they do
// in browsers' SVG.
void use_svg_fonts() {
    // Remembers the configuration this thread's map was built for, so repeated calls cost only a
    // lookup and a comparison. A different pointer leads to a new map.
    thread_local FcConfig* in_use = nullptr;
    const SvgFontConfig installed = installed_font_config.load(std::memory_order_acquire);
    FcConfig* config = installed != nullptr ? installed() : nullptr;
    if (config == nullptr || config == in_use) return;
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Returning before `in_use` is set means that the next call tries again.
    if (map == nullptr) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));  // the thread's default keeps a reference
    g_object_unref(map);
    in_use = config;
}

// Unicode White_Space characters (UCD PropList.txt) at the start of the text, and how many bytes they take.
std::size_t leading_white_space(std::span<const std::uint8_t> b) {
    std::size_t at = 0;
    while (at < b.size()) {
        const std::uint8_t c = b[at];
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        std::size_t length = 0;
        if (c == 0xC2 && at + 1 < b.size()) {
            // After the lead byte 0xC2 the second byte equals the code point, so it can be
            // compared directly.
            code = b[at + 1], length = 2;  // U+0085, U+00A0
            if (code != 0x85 && code != 0xA0) break;
        } else if ((c == 0xE1 || c == 0xE2 || c == 0xE3) && at + 2 < b.size()) {
            // Joins the payload bits of three bytes: E2 80 83 gives 0x2000 | 0 | 3 = U+2003.
            code = (c & 0x0F) << 12 | (b[at + 1] & 0x3F) << 6 | (b[at + 2] & 0x3F), length = 3;
            const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
                               code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
            // The joining above drops the top two bits of the trailing bytes, so they are tested
            // here; otherwise malformed bytes could pass as a space.
            if (!space || (b[at + 1] & 0xC0) != 0x80 || (b[at + 2] & 0xC0) != 0x80) break;
        } else {
            break;
        }
        at += length;
    }
    return at;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Converts at 96 pixels to the inch, with a fixed 16-pixel em and 8-pixel ex because no
// surrounding font is known here. A negative result tells `svg_tree` to treat the side as not
// given.
double to_px(const RsvgLength& length) {
    switch (length.unit) {
        case RSVG_UNIT_PX:
            return length.length;
        case RSVG_UNIT_IN:
            return length.length * 96.0;
        case RSVG_UNIT_CM:
            return length.length * 96.0 / 2.54;
        case RSVG_UNIT_MM:
            return length.length * 96.0 / 25.4;
        case RSVG_UNIT_PT:
            return length.length * 96.0 / 72.0;
        case RSVG_UNIT_PC:
            return length.length * 16.0;
        case RSVG_UNIT_EM:
            return length.length * 16.0;
        case RSVG_UNIT_EX:
            return length.length * 8.0;
        default:
            return -1;  // a percentage has no size of its own
    }
}

// Why the entities a document declares in its internal subset would cost more than the text they come in:
// an entity whose text refers to another (the nesting of "billion laughs"), a parameter entity, or all
// references together expanding past 16 MiB. Nothing when they do not (older editors declare namespace
// entities). A tree is parsed with no base file, so an external subset or entity is never read.
std::optional<std::string> costly_entities(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t doctype = text.find("<!DOCTYPE");
    if (doctype == std::string_view::npos) return std::nullopt;
    const std::size_t element = text.find("<svg");
    // A DOCTYPE after the first `<svg` is not a prolog, so there are no declarations to weigh.
    if (element != std::string_view::npos && element < doctype) return std::nullopt;
    // Declarations are looked for only before the root element. Without a root, the whole text
    // counts as the head and the reference scan below finds nothing.
    const std::string_view head = text.substr(0, element == std::string_view::npos ? text.size() : element);
    std::vector<std::pair<std::string_view, std::size_t>> entities;  // name, length of its text
    for (std::size_t at = head.find("<!ENTITY", doctype); at != std::string_view::npos;
         at = head.find("<!ENTITY", at + 8)) {
        std::size_t name = at + 8;
        while (name < head.size() && std::isspace(static_cast<unsigned char>(head[name]))) ++name;
        if (name < head.size() && head[name] == '%') return "parameter entities are not read";
        std::size_t name_end = name;
        while (name_end < head.size() && !std::isspace(static_cast<unsigned char>(head[name_end])) &&
               head[name_end] != '"' && head[name_end] != '\'' && head[name_end] != '>')
            ++name_end;
        const std::size_t open = head.find_first_of("\"'>", name_end);
        if (open == std::string_view::npos || head[open] == '>') continue;  // an external entity: never read
        // The text ends at the same kind of quote that opened it, so the other kind may occur
        // inside.
        const std::size_t close = head.find(head[open], open + 1);
        if (close == std::string_view::npos) return "an entity declaration is not closed";
        const std::string_view value = head.substr(open + 1, close - open - 1);
        // Numeric references such as `&#38;` may stay. Refusing named ones keeps expansion one
        // level deep, which is why the sum below can simply add text lengths.
        for (std::size_t amp = value.find('&'); amp != std::string_view::npos; amp = value.find('&', amp + 1))
            if (amp + 1 < value.size() && value[amp + 1] != '#') return "an entity refers to another entity";
        entities.emplace_back(head.substr(name, name_end - name), value.size());
        // This limit also bounds the work below, where each reference is compared with the list of
        // entities.
        if (entities.size() > 1000) return "it declares more than 1,000 entities";
    }
    if (entities.empty()) return std::nullopt;
    constexpr std::size_t limit = 16u << 20;
    std::size_t expanded = 0;
    for (std::size_t amp = text.find('&', head.size()); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        for (const auto& [name, length] : entities) {
            // The semicolon must follow directly, so that `&ab;` is not counted as a use of an
            // entity named `a`.
            if (text.compare(amp + 1, name.size(), name) == 0 && amp + 1 + name.size() < text.size() &&
                text[amp + 1 + name.size()] == ';') {
                expanded += length;
                // An entity with 1 MiB of text may be used 16 times, which reaches the limit
                // exactly; the 17th use is refused.
                if (expanded > limit) return "its entities expand past 16 MiB";
                break;
            }
        }
    }
    return std::nullopt;
}

// Premultiplied BGRA made straight in place.
void unpremultiply_bgra(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        // Opaque pixels are the same in both forms, and zero alpha would divide by zero.
        if (a == 0 || a == 255) continue;
        // Rounds to nearest: a channel of 64 at alpha 128 becomes (16320 + 64) / 128 = 128. The
        // cap at 255 covers a channel larger than its alpha, which would not fit the byte.
        for (int c = 0; c < 3; ++c) pixels[i + c] = std::uint8_t(std::min((pixels[i + c] * 255u + a / 2) / a, 255u));
    }
}

}  // namespace

// The release store pairs with the acquire load in `use_svg_fonts`, so a thread that sees the
// function also sees what was set up before it was installed.
void install_svg_font_config(SvgFontConfig config) { installed_font_config.store(config, std::memory_order_release); }

// Owns one reference to the librsvg object and drops it on destruction, so the parsed document
// lives as long as some holder of the shared pointer.
struct SvgTree::Handle {
    RsvgHandle* rsvg = nullptr;
    // Nothing to draw: librsvg is never asked to render it.
    bool empty = false;
    ~Handle() {
        if (rsvg != nullptr) g_object_unref(rsvg);
    }
};

bool looks_like_svg(std::span<const std::uint8_t> bytes) {
    // Only the first 512 bytes are examined, leading white space included, so the cost does not
    // grow with the file.
    const auto head = bytes.first(std::min<std::size_t>(bytes.size(), 512));
    const auto rest = head.subspan(leading_white_space(head));
    if (rest.size() < 4) return false;
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    // A leading comment is accepted without proof of an `<svg` element, whereas an XML declaration
    // needs one within the examined bytes.
    if (text.starts_with("<svg") || text.starts_with("<!--")) return true;
    return text.starts_with("<?xml") && contains(text, "<svg");
}

bool is_utf8(std::span<const std::uint8_t> bytes) {
    // The variant with an explicit length also rejects text that contains a zero byte.
    return g_utf8_validate_len(reinterpret_cast<const char*>(bytes.data()), bytes.size(), nullptr);
}

// Builds the tree in a fixed order: entity check, font map, parsing, then size. Failures in
// checking or parsing come back as a message; a document with nothing to draw is a success that is
// marked empty.
design_core::Result<SvgTree, std::string> svg_tree(std::span<const std::uint8_t> bytes) {
    if (std::optional<std::string> costly = costly_entities(bytes)) return err("invalid SVG: " + *costly);
    use_svg_fonts();
    GError* error = nullptr;
    RsvgHandle* rsvg = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
    if (rsvg == nullptr) {
        std::string message = "invalid SVG: " + std::string(error != nullptr ? error->message : "unreadable");
        if (error != nullptr) g_error_free(error);
        return err(std::move(message));
    }
    // From here the handle owns the librsvg object and releases it on every path.
    auto handle = std::make_shared<SvgTree::Handle>();
    handle->rsvg = rsvg;
    // The same 96 dots per inch that `to_px` assumes, so drawn lengths agree with the natural
    // size.
    rsvg_handle_set_dpi(rsvg, 96.0);

    gboolean has_width = false, has_height = false, has_view_box = false;
    RsvgLength width{}, height{};
    RsvgRectangle view_box{};
    rsvg_handle_get_intrinsic_dimensions(rsvg, &has_width, &width, &has_height, &height, &has_view_box,
                                         &view_box);
    std::optional<double> w, h;
    // A percentage or a negative length leaves the side unset, and the choices below fill it in.
    if (has_width && to_px(width) >= 0) w = to_px(width);
    if (has_height && to_px(height) >= 0) h = to_px(height);
    // Guards the divisions below against a zero side.
    const bool ratio = has_view_box && view_box.width > 0 && view_box.height > 0;
    NaturalSize size{300, 150};
    if (w && h) {
        size = {float(*w), float(*h)};
    } else if (w) {
        // The missing side follows the viewBox: width 200 with a viewBox of 100 by 50 gives height
        // 100. Without a usable ratio it falls back to the default 150, or 300 for a missing
        // width.
        size = {float(*w), ratio ? float(*w * view_box.height / view_box.width) : 150.0f};
    } else if (h) {
        size = {ratio ? float(*h * view_box.width / view_box.height) : 300.0f, float(*h)};
    } else if (has_view_box) {
        size = {float(view_box.width), float(view_box.height)};
    }
    // SVG 2 §8.6: a viewBox with a zero or negative side disables rendering, and so does a zero-sized
    // viewport. librsvg panics on some of these (a zero-height viewBox under a filter), and a panic
    // cannot unwind into C: the process would abort.
    const bool degenerate_view_box = has_view_box && !(view_box.width > 0 && view_box.height > 0);
    // Written as negated "greater than zero" tests so that a NaN also counts as empty.
    handle->empty = degenerate_view_box || !(size.width > 0 && size.height > 0);
    return SvgTree(std::move(handle), size);
}

design_core::Result<std::vector<std::uint8_t>, std::string> SvgTree::render(std::uint32_t width,
                                                                            std::uint32_t height,
                                                                            double scale) const {
    return render(width, height, scale, scale);
}

// Draws into a canvas of the given pixel size and returns premultiplied rows without padding. The
// scales stretch the natural size and do not change the canvas, so content beyond it is cut off.
design_core::Result<std::vector<std::uint8_t>, std::string> SvgTree::render(std::uint32_t width,
                                                                            std::uint32_t height,
                                                                            double scale_x,
                                                                            double scale_y) const {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    // Cairo reports failure through the surface's status, not a null pointer, and the failed
    // surface may still be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return err(std::string("SVG is too large"));
    }
    // Nothing to draw gives a fully transparent picture, not an error. The test comes after the
    // surface is created, so an impossible canvas size is still reported.
    if (handle_->empty || !(size_.width > 0 && size_.height > 0) || !(scale_x > 0 && scale_y > 0)) {
        cairo_surface_destroy(surface);
        return std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0);
    }
    // Repeated here because the drawing thread may not be the one that parsed the tree, and the
    // font map belongs to the thread.
    use_svg_fonts();
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale_x, scale_y);
    const RsvgRectangle viewport{0, 0, size_.width, size_.height};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle_->rsvg, cr, &viewport, &error);
    cairo_destroy(cr);
    std::string message;
    if (!drawn) {
        message = "invalid SVG: " + std::string(error != nullptr ? error->message : "could not render");
        if (error != nullptr) g_error_free(error);
    }
    // Pending drawing must reach the memory before the bytes are read directly.
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    // Cairo chooses its own row length, so rows are copied one at a time into the packed buffer.
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint8_t* data = cairo_image_surface_get_data(surface);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(&pixels[std::size_t(y) * width * 4], data + std::size_t(y) * stride,
                    std::size_t(width) * 4);
    }
    cairo_surface_destroy(surface);
    // The error is returned only after the surface has been released; whatever was partly drawn is
    // discarded.
    if (!drawn) return err(std::move(message));
    return pixels;
}

design_core::Result<SharedImage, std::string> vector_texture(std::string_view svg, std::uint32_t width,
                                                             std::uint32_t height) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return err(std::string("SVG is too large"));
    auto tree = svg_tree(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
    if (!tree.ok()) return err(std::move(tree).error());
    // At scale 1 a natural pixel is one texture pixel, so the SVG is not fitted to the requested
    // size: a smaller one leaves transparent space at the right and bottom.
    auto pixels = tree.value().render(width, height, 1.0);
    if (!pixels.ok()) return err(std::move(pixels).error());
    std::vector<std::uint8_t> bgra = std::move(pixels).value();
    unpremultiply_bgra(bgra);  // cairo's premultiplied ARGB32 words are already B, G, R, A bytes here
    return bgra_image(width, height, std::move(bgra));
}

}  // namespace olvik::images
