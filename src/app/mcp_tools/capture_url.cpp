/*
 * Turns a web page into new layers of a document in separate steps: read the arguments, capture
 * the page, place it, report it. The capture is a coroutine that works without the target
 * document, and for a picture it renders the page in a temporary editor and encodes a PNG. Its
 * result carries the request, the imported page and, for a picture, the asset name, bytes and
 * size. Whether the asset name is set decides between picture and layers when placing and
 * reporting. The report needs the id that placing returns, so it comes last.
 */
#include "app/mcp_tools/capture_url.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>

#include "app/async/executor.h"
#include "app/async/timer.h"
#include "app/export/editor_render.h"
#include "app/images/encode.h"
#include "app/mcp_tools/numbers.h"
#include "app/mcp_tools/reference.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/writer.h"
#include "design-core/import/import.h"
#include "design-core/ops/geometry.h"
#include "images/media.h"

namespace olvik::mcp_tools {

namespace {

using design_core::err;
using nlohmann::ordered_json;

// Writes the shortest text that reads back as the same value, with a point as decimal sign in any
// locale, as CSS needs: 1440.5 gives "1440.5". That takes at most 24 characters for a double, so
// the buffer suffices and the error code isn't looked at.
std::string number_text(double value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A value of another type counts as missing, so a numeric `as` gets the default rather than an
// error.
std::optional<std::string> text_arg(const ordered_json& arguments, std::string_view key) {
    auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

design_core::Result<CaptureRequest, std::string> read_capture(const ordered_json& arguments) {
    CaptureRequest request;
    std::optional<std::string> url = text_arg(arguments, "url");
    if (!url) return err(std::string("url is required"));
    if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0) {
        return err(std::string("url must start with http:// or https://"));
    }
    request.url = std::move(*url);
    request.options.width = arg_clamped(arguments, "width", 1440, 200, 4000);
    request.options.height = arg_clamped(arguments, "height", 900, 200, 4000);
    request.options.scale = arg_clamped(arguments, "scale", 1, 0.5, 2);
    // An empty optional equals no text: without `color_scheme` this is false, and without `as` the
    // test below is true. Any `as` other than "layers" therefore means a picture.
    request.options.dark = text_arg(arguments, "color_scheme") == "dark";
    request.as_image = text_arg(arguments, "as") != "layers";
    auto full = arguments.find("full_page");
    // Only a literal false turns the full page off; a missing value or one of another type leaves
    // it on.
    request.full_page = !(full != arguments.end() && full->is_boolean() && !full->get<bool>());
    return request;
}

// Takes the request by value because the coroutine outlives the call: it suspends at the fetch,
// the waits, the render and the encoding, and a reference could dangle by then.
async::Task<design_core::Result<CapturedPage, std::string>> capture_page(CaptureRequest request) {
    using Outcome = design_core::Result<CapturedPage, std::string>;
    auto fetched = co_await capture::fetch_in_background(request.url, request.options);
    if (!fetched.ok()) co_return Outcome(err(std::move(fetched).error()));
    // The request moves into the result here, so the code below reads it through `captured`.
    CapturedPage captured{std::move(request), std::move(fetched).value(), std::nullopt, nullptr, 0, 0};
    if (!captured.request.as_image) co_return Outcome(std::move(captured));
    if (captured.page.nodes.empty()) co_return Outcome(err("the page at " + captured.request.url + " has nothing to show"));

    // The page rendered in an editor of its own, so that the document sees only the finished picture.
    EditorHandle page = Editor::create();
    {
        // The block closes this update before the first wait on the page's editor, so it isn't
        // held open while the coroutine is suspended.
        Editor::Update update(*page);
        page->document.set_theme(captured.page.theme);
        design_core::insert_parsed(page->document, std::nullopt, std::nullopt, {0, 0}, captured.page.nodes);
        page->add_web_fonts(captured.page.fonts);
    }
    // Tested again after the insertion, because front() on an empty list is undefined.
    if (page->document.roots().empty()) co_return Outcome(err("the page at " + captured.request.url + " has nothing to show"));
    const design_core::NodeId root = page->document.roots().front();
    // Kept in a local so that it lives through the waits and the render until the coroutine ends.
    const auto holds = page->load_export_images();
    // Pictures of the page load as the command-line render waits for them: at most 10 s.
    for (int look = 0; look < 200 && exports::images_pending(*page); ++look) {
        // Waiting by suspension leaves the thread free for the loads. When the 200 looks are used
        // up, the render goes ahead with the pictures that have arrived.
        co_await async::sleep_for(std::chrono::milliseconds(50));
    }
    auto rendered = co_await exports::render(page, root, captured.request.options.scale, true);
    if (!rendered.ok()) co_return Outcome(err(std::move(rendered).error()));
    exports::Rendered shot = std::move(rendered).value();
    // The scale the render reports, not the requested one, serves both the crop and the way back
    // to CSS pixels, so the two agree with the real picture.
    const float scale = shot.scale;
    // The job runs in the background and so owns what it uses: the pixels are moved in and the
    // numbers copied.
    auto job = async::background([picture = std::move(shot.picture), full = captured.request.full_page,
                                           viewport = captured.request.options.height, scale]() mutable
                                          -> design_core::Result<images::Bytes, std::string> {
        if (!full) {
            // The viewport is in CSS pixels and the picture in rendered ones: a height of 900 at
            // scale 0.5 keeps 450 rows. At least one row remains, and a page shorter than the
            // viewport is left as it is.
            const auto rows = std::uint32_t(std::max(1.0f, std::round(viewport * scale)));
            if (rows < picture.height) {
                // Rows lie one after another at four bytes a pixel, so cutting the tail removes
                // the bottom of the page without moving anything: 720 pixels by 450 rows keep
                // 1,296,000 bytes. The height must be changed with it, or it would no longer match
                // the buffer.
                picture.pixels.resize(std::size_t(picture.width) * rows * 4);
                picture.height = rows;
            }
        }
        return exports::encode(std::move(picture), exports::Format::Png);
    });
    auto png = co_await std::move(job);
    if (!png.ok()) co_return Outcome(err(std::move(png).error()));
    const std::optional<images::PixelSize> size = media::raster_size(png.value());
    auto named = media::asset_name("capture", png.value());
    if (!named || !size) co_return Outcome(err(std::string("the page's picture could not be made")));
    captured.asset = named->name;
    // Back to CSS pixels, from the size read out of the finished PNG and so after the crop: 720 by
    // 450 at scale 0.5 becomes 1440 by 900.
    captured.width = float(size->width) / scale;
    captured.height = float(size->height) / scale;
    // Comes last because it moves the bytes that the size and the name were read from.
    captured.png = std::make_shared<const images::Bytes>(std::move(png).value());
    co_return Outcome(std::move(captured));
}

design_core::Result<design_core::NodeId, std::string> place_capture(Editor& editor, CapturedPage& captured) {
    Editor::Update update(editor);
    // The free position is worked out from the layout results, which must first match the
    // document.
    editor.ensure_layout();
    const design_core::Point at = design_core::ops::next_free_position(editor.document.roots(), editor.layout->results());
    std::vector<design_core::ParsedNode> nodes;
    if (captured.asset) {
        // The bytes go into the editor under the name that the image layer's `src` uses below.
        store_asset(editor, *captured.asset, captured.png);
        // The explicit size makes the layer as large as the page was in CSS pixels; without it a
        // capture at scale 2 would come out twice as large. The picture goes through the HTML
        // importer, so both branches end in the same kind of parsed nodes.
        const std::string html = "<img src=\"" + design_core::html::escape_attr(*captured.asset) +
                                 "\" style=\"display: block; width: " + number_text(captured.width) +
                                 "px; height: " + number_text(captured.height) + "px\">";
        nodes = design_core::import::import(html, {}).for_canvas_as(false);
    } else {
        nodes = captured.page.nodes;
        if (!captured.page.fonts.empty()) editor.add_web_fonts(captured.page.fonts);
    }
    std::vector<design_core::NodeId> made = design_core::insert_parsed(editor.document, std::nullopt, std::nullopt, at, nodes);
    if (made.empty()) return err(std::string("the page could not be placed"));
    // Only the first new layer is named, by the page's text or else its address; it is also the
    // one returned, and any further ones keep their names.
    if (design_core::Node* node = editor.document.node_mut(made.front())) {
        node->name = captured.page.text.value_or(captured.request.url);
    }
    // Reached only after something was inserted; the empty case above returns without it.
    editor.changed();
    return made.front();
}

ordered_json capture_report(const CapturedPage& captured, const Editor& editor, design_core::NodeId placed) {
    ordered_json report = ordered_json::object();
    report["node_id"] = placed.to_string();
    report["as"] = captured.asset ? "image" : "layers";
    report["url"] = captured.request.url;
    report["title"] = captured.page.text ? ordered_json(*captured.page.text) : ordered_json(nullptr);
    if (captured.asset) {
        report["src"] = *captured.asset;
        report["width"] = captured.width;
        report["height"] = captured.height;
    } else {
        // Counted in the editor rather than in the capture, so the layer must already be placed
        // and still exist.
        report["layers"] = editor.document.descendants(placed).size();
    }
    return report;
}

}  // namespace olvik::mcp_tools
