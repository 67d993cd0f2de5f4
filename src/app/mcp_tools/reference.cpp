/*
 * Turns a reference picture into pixels, compares a render with it and lays it over the design.
 * `load_reference` gets the bytes from the web, from stored bytes or from a path and has
 * `decode_picture` make RGBA of them. `compare_to` brings that picture to the render's size
 * through `line_up` before the diff, and `comparison_report` puts the result into JSON and a
 * sentence. `place_reference` works on the editor instead: it stores the bytes with `store_asset`
 * and inserts an image layer that names them.
 */
#include "app/mcp_tools/reference.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/disk/disk.h"
#include "app/export/render.h"
#include "app/net/api.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/writer.h"
#include "design-core/import/import.h"
#include "images/decode.h"

namespace olvik::mcp_tools {

namespace {

using design_core::err;
using nlohmann::ordered_json;

bool is_web_address(std::string_view text) {
    return text.substr(0, 7) == "http://" || text.substr(0, 8) == "https://";
}

// `to_chars` writes the shortest text that reads back as the same value, with a point whatever the
// locale, so the result suits CSS as well as prose: 120.5 gives "120.5", 300.0 gives "300".
std::string number_text(double value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

design_core::Result<RgbaImage, std::string> decode_picture(std::span<const std::uint8_t> bytes) {
    auto decoded = images::decode(bytes);
    if (!decoded.ok()) return err(std::move(decoded).error());
    const images::SharedImage& image = decoded.value().image;
    if (!image || image->frames.empty()) return err(std::string("the picture has no pixels"));
    const images::Frame& frame = image->frames.front();
    RgbaImage out = RgbaImage::blank(frame.width, frame.height);
    // The decoder delivers blue first, so bytes 0 and 2 of each pixel trade places while green and
    // alpha stay. The bound checks both buffers: if one is shorter, copying stops at its last
    // whole pixel and the rest of `out` stays blank.
    for (std::size_t i = 0; i + 3 < frame.bgra.size() && i + 3 < out.pixels.size(); i += 4) {
        out.pixels[i] = frame.bgra[i + 2];
        out.pixels[i + 1] = frame.bgra[i + 1];
        out.pixels[i + 2] = frame.bgra[i];
        out.pixels[i + 3] = frame.bgra[i + 3];
    }
    return out;
}

design_core::Result<LoadedReference, std::string> load_reference(ReferenceSource source, bool fetch_from_web) {
    images::Bytes bytes;
    if (is_web_address(source.text)) {
        if (!fetch_from_web) {
            return err("fetching from the web is turned off in Settings; `" + source.text + "` was not downloaded");
        }
        auto body = net::get_as(source.text);
        if (!body.ok()) return err(std::move(body).error());
        bytes = std::move(body).value();
        // A download is measured once its body has arrived, whereas the file branch passes the
        // limit to the read itself. Bytes already in the store are not measured.
        if (bytes.size() > max_reference_bytes) return err(source.text + " is larger than 64 MiB");
    } else if (source.stored && source.stored->kind == images::EmbedSource::Kind::Bytes && source.stored->bytes) {
        bytes = *source.stored->bytes;
    } else if (source.stored && source.stored->kind == images::EmbedSource::Kind::Path) {
        auto read = file::read_bounded(source.stored->path, max_reference_bytes);
        if (!read.ok()) return err(std::move(read).error());
        bytes = std::move(read).value();
    } else {
        return err("`" + source.text + "` is not a layer id, an asset, an absolute path or a URL");
    }
    // Checked before decoding so that the error can name the source, which `decode_picture` does
    // not know.
    if (!images::is_image(bytes)) return err("`" + source.text + "` is not a picture");
    auto picture = decode_picture(bytes);
    if (!picture.ok()) return err(std::move(picture).error());
    return LoadedReference{std::move(bytes), std::move(picture).value()};
}

RgbaImage line_up(const RgbaImage& reference, std::uint32_t width, std::uint32_t height) {
    // An empty side would make the factor below a division by zero or a scaling to nothing, so the
    // answer is a blank picture of at least 1×1.
    if (reference.width == 0 || reference.height == 0 || width == 0 || height == 0) {
        return RgbaImage::blank(std::max(width, 1u), std::max(height, 1u));
    }
    if (reference.width == width && reference.height == height) return reference;
    // Only the widths set the factor. An 800×600 reference for a 400×500 render gives 0.5 and a
    // scaled height of 300; those 300 rows are copied to the top and the lower 200 stay blank. For
    // a height of 200, the last 100 scaled rows are cut. The minimum of 1 keeps a very flat
    // picture from rounding to no rows.
    const double factor = double(width) / double(reference.width);
    const auto scaled_height = std::uint32_t(std::max(1.0, std::round(reference.height * factor)));
    // With equal widths the factor is 1 and only the heights differ, so the pixels are taken over
    // without resampling.
    RgbaImage scaled = reference.width == width && reference.height == scaled_height
                           ? reference
                           : compare::resize_triangle(reference, width, scaled_height);
    if (scaled_height == height) return scaled;
    RgbaImage out = RgbaImage::blank(width, height);
    const std::size_t row = std::size_t(width) * 4;
    const std::uint32_t rows = std::min(height, scaled_height);
    // One block copy is enough because both pictures have the same width and therefore the same
    // row length.
    std::copy_n(scaled.pixels.begin(), rows * row, out.pixels.begin());
    return out;
}

compare::Comparison compare_to(RgbaImage render, const RgbaImage& reference, float threshold) {
    // NOTE: the difference of two pixels does not depend on their order; the render goes second so that
    // the picture shows the render (in grey) and keeps the render's size.
    RgbaImage lined = line_up(reference, render.width, render.height);
    return compare::diff(std::move(lined), render, threshold);
}

std::pair<ordered_json, std::string> comparison_report(const compare::Comparison& comparison,
                                                       const ComparisonSizes& sizes) {
    const std::uint64_t pixels = std::uint64_t(sizes.render_width) * sizes.render_height;
    // The count is worked back from the share: 0.01 of a 100×50 render is 50 pixels. Rounding
    // keeps a product just below a whole number from losing a pixel.
    const auto differing = std::uint64_t(std::llround(comparison.differing_share * double(std::max<std::uint64_t>(pixels, 1))));
    ordered_json report = ordered_json::object();
    report["differing_share"] = comparison.differing_share;
    report["differing_pixels"] = differing;
    report["mean_difference"] = comparison.mean_difference;
    if (comparison.bounds) {
        const compare::Bounds& b = *comparison.bounds;
        report["bounds"] = {{"x", b.x}, {"y", b.y}, {"width", b.w}, {"height", b.h}};
    } else {
        report["bounds"] = nullptr;
    }
    ordered_json regions = ordered_json::array();
    for (const compare::Region& r : comparison.regions) {
        regions.push_back({{"x", r.x}, {"y", r.y}, {"width", r.w}, {"height", r.h}, {"share", r.share}});
    }
    report["regions"] = std::move(regions);
    report["render"] = {{"width", sizes.render_width}, {"height", sizes.render_height}};
    report["reference"] = {{"width", sizes.reference_width}, {"height", sizes.reference_height}};
    report["scale"] = sizes.scale;
    report["scale_used"] = sizes.scale_used;
    // Nothing is placed here, so the id starts as null; the key is there either way, and
    // `ordered_json` keeps it last.
    report["overlay_node_id"] = nullptr;
    std::string text;
    // The count chooses the wording, not the rounded percentage: a tiny share may print as 0 % and
    // still be reported as differing.
    if (differing == 0) {
        text = "No pixel differs from the reference (" + std::to_string(sizes.render_width) + "\u00d7" +
               std::to_string(sizes.render_height) + " px). The picture shows the render in grey.";
    } else {
        // Rounds to two decimals of a percent: 0.01234 becomes 123.4, then 123, then 1.23.
        text = number_text(std::round(comparison.differing_share * 10000.0) / 100.0) + " % of the pixels differ (" +
               std::to_string(differing) + " of " + std::to_string(pixels) +
               "). The picture shows the render in grey with the differing pixels in red; the regions list where "
               "they are densest, in render pixels.";
    }
    return {std::move(report), std::move(text)};
}

void store_asset(Editor& editor, const std::string& name, images::SharedBytes bytes) {
    Editor::Update update(editor);
    editor.images.sources[name] = std::move(bytes);
    // A picture decoded earlier under this name is decoded again from the new bytes.
    editor.images.rasters.erase(name);
    editor.notify();
}

design_core::Result<design_core::NodeId, std::string> place_reference(Editor& editor, design_core::NodeId compared,
                                                                      const std::string& asset,
                                                                      images::SharedBytes bytes) {
    Editor::Update update(editor);
    // The rectangle is read from the layout, so the layout has to be current first. A layer
    // without one returns here, before the store or the document is touched.
    editor.ensure_layout();
    const std::optional<design_core::Rect> rect = exports::capture_rect(editor.document, *editor.layout, compared);
    if (!rect) return err(std::string("layer has no layout"));
    store_asset(editor, asset, std::move(bytes));
    // The earlier reference goes, wherever it was put.
    std::vector<design_core::NodeId> earlier;
    // Ids are gathered first and removed afterwards, so the list of roots does not change while it
    // is walked. The attribute's value is not looked at: a reference made for another layer goes
    // too.
    for (design_core::NodeId root : editor.document.roots()) {
        const design_core::Node* node = editor.document.get(root);
        if (node != nullptr && node->attr(reference_attribute)) earlier.push_back(root);
    }
    for (design_core::NodeId id : earlier) editor.document.remove(id);
    // `src` repeats the name the bytes were just stored under, escaped because it stands inside a
    // quoted attribute. Width and height come from the compared layer's rectangle, not from the
    // picture's own size.
    const std::string html = "<img src=\"" + design_core::html::escape_attr(asset) + "\" " + reference_attribute +
                             "=\"" + compared.to_string() + "\" style=\"display: block; width: " + number_text(rect->w) +
                             "px; height: " + number_text(rect->h) + "px; opacity: 0.5\">";
    std::vector<design_core::ParsedNode> nodes = design_core::import::import(html, {}).for_canvas_as(false);
    std::vector<design_core::NodeId> made =
        design_core::insert_parsed(editor.document, std::nullopt, std::nullopt, {rect->x, rect->y}, nodes);
    if (made.empty()) return err(std::string("the reference layer could not be placed"));
    design_core::Node* node = editor.document.node_mut(made.front());
    // Lock and name are set on the node itself after insertion, since the HTML above carries
    // neither; `changed` follows once the document is complete.
    node->locked = true;
    node->name = "Reference";
    editor.changed();
    return made.front();
}

}  // namespace olvik::mcp_tools
