/*
 * Runs the agent tools that bring pictures, fonts and web pages into a design or report on them,
 * each as a coroutine over one editor. Arguments are checked first, slow work is awaited, and the
 * answer is built from its result. Background jobs are given values of their own and never the
 * editor, which may change while they run. Edits that add layers go through `edit_in_transaction`,
 * which compares the revision and takes one checkpoint for the whole edit.
 */
#include "app/mcp_host/asset_tools.h"

#include <algorithm>
#include <cmath>

#include "app/async/executor.h"
#include "app/export/editor_render.h"
#include "app/images/encode.h"
#include "app/mcp_tools/output.h"
#include "app/mcp_documents/revision.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_host/screenshot.h"
#include "app/mcp_host/transaction.h"
#include "app/mcp_tools/assets.h"
#include "app/mcp_tools/capture_url.h"
#include "app/mcp_tools/font_info.h"
#include "app/mcp_tools/reference.h"
#include "app/settings/settings.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "images/decode.h"
#include "images/media.h"

namespace olvik::mcp_host {

namespace {

using design_core::err;

using design_core::NodeId;
using nlohmann::ordered_json;

ToolResult failure(std::string text) { return ToolResult(err(std::move(text))); }

std::string trimmed(std::string_view text) {
    // The characters are compared directly, so the result does not depend on the locale as
    // std::isspace would. Text of whitespace alone ends as an empty string.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// An unsigned integer value of `key`; any other value counts as absent.
std::optional<std::uint64_t> arg_index(const ordered_json& arguments, std::string_view key) {
    auto it = arguments.find(key);
    if (it == arguments.end()) return std::nullopt;
    // The JSON library keeps unsigned and signed integers apart, so both forms are tested. -1
    // counts as absent, and so does 2.0, which `revision_value` would accept.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return std::uint64_t(it->get<std::int64_t>());
    return std::nullopt;
}

}  // namespace

// Runs `edit` between a revision check and a final notification. The edit is a plain call and
// nothing here is awaited, so the coroutine cannot be suspended between the check and the end of
// the transaction.
design_core::Result<NodeId, std::string> edit_in_transaction(Editor& editor, const ordered_json& arguments,
                                                             const Edit<NodeId>& edit) {
    Editor::Update update(editor);
    design_core::Document& document = editor.document;
    // Checked before the checkpoint, so a refused call leaves no history entry. Tools that await
    // before editing arrive here afterwards, so a change made to the document during their wait is
    // caught as well.
    if (auto checked = mcp_documents::check_revision(document.version(), arguments); !checked.ok()) {
        return err(checked.error());
    }
    editor.ensure_layout();
    // A copy, because the edit may change the editor's selection and end_transaction is given the
    // one from before it.
    const std::vector<NodeId> selection = editor.selection;
    // The checkpoint comes before history is suspended, so the state before the edit is the one
    // recorded for the whole transaction.
    document.checkpoint();
    document.set_history_suspended(true);
    auto result = edit(editor);
    // Reached on success and on failure alike, with the outcome passed along. This function does
    // not lift the suspension itself, so a return added between the edit and this call would skip
    // the transaction's end.
    end_transaction(editor, selection, result.ok());
    // The edit may have outdated the layout, so it is brought up to date before observers are
    // notified.
    editor.ensure_layout();
    editor.notify();
    return result;
}

// Picks one source for a layer's picture, then leaves the fetching, decoding and writing to a
// background job. The editor is read only before the job starts.
async::Task<ToolResult> get_asset(EditorHandle editor, ordered_json arguments) {
    // The layer, which must be named.
    auto layer = arg_id(*editor, arguments, "node_id");
    // There are two levels of outcome here: an error for an id that cannot be used, and an empty
    // value for one that was not given. `compare_to_reference` treats the empty value differently
    // and falls back to an artboard.
    if (!layer.ok()) co_return failure(std::move(layer).error());
    if (!layer.value()) co_return failure("node_id is required");
    const NodeId id = *layer.value();
    // The picture: an SVG's markup, the image URL of a background layer, or the image's source.
    mcp_tools::AssetRequest request;
    const design_core::Node* node = editor->document.get(id);
    const std::optional<std::uint64_t> index = arg_index(arguments, "background_index");
    // The order decides which source wins. An SVG layer gives its markup even when
    // `background_index` is set, and an index outranks the image's own source.
    if (node->kind() == design_core::NodeKind::Svg) {
        request.markup = design_core::html::node_to_html(editor->document, id, {});
    } else if (index) {
        // The background layers are read from computed styles, which have to match the current
        // document.
        editor->ensure_layout();
        const design_core::Computed* computed = editor->layout->computed(id);
        const design_core::ImageUrl* url = nullptr;
        // With two background layers, index 1 is the last that can match. Index 2, or a layer that
        // is not an image URL, leaves `url` null and ends in the error below.
        if (computed != nullptr && *index < computed->paint.background_images.size()) {
            url = std::get_if<design_core::ImageUrl>(&computed->paint.background_images[*index].layer);
        }
        if (url == nullptr) co_return failure("background_index does not select an image URL");
        request.source = url->url;
    } else if (const std::string* src = node->content.image_src()) {
        request.source = *src;
    } else {
        co_return failure("node is not an image or SVG; use background_index for background images");
    }
    // The stored bytes of the source, when the design holds them; fetching follows the setting.
    if (!request.markup) request.stored = editor->images.embed_source(request.source);
    request.fetch_from_web = Settings::fetch_from_web();
    // A destination must be a path agents may write, with a picture's extension.
    static const std::vector<std::string> extensions{"png", "jpg", "jpeg", "gif", "webp", "bmp", "svg"};
    if (std::optional<std::string_view> path = arg_str(arguments, "path")) {
        auto checked = mcp_tools::output_path(*path, extensions, document_file(*editor));
        if (!checked.ok()) co_return failure(std::move(checked).error());
        request.destination = std::move(checked).value();
    }
    // Fetched, decoded and written off the UI thread, replacing a file only with `overwrite`.
    request.overwrite = arg_flag(arguments, "overwrite");
    // The job is a named local for the reason noted in `open`, and so are the other jobs here that
    // capture by move.
    auto job = async::background(
        [request = std::move(request)]() mutable { return mcp_tools::get_asset(std::move(request)); });
    auto value = co_await std::move(job);
    if (!value.ok()) co_return failure(std::move(value).error());
    // The asset's description.
    co_return structured(value.value());
}

// Takes a picture from a file or an address and stores it among the design's assets without
// placing a layer. Path and address are both handed on as given, so `mcp_tools::add_asset` decides
// what to do when both or neither are present.
async::Task<ToolResult> add_asset(EditorHandle editor, ordered_json arguments) {
    // The file path (a file URL read as its path), the address and the name given.
    std::optional<std::string> path;
    if (std::optional<std::string_view> given = arg_str(arguments, "path")) {
        path = std::string(given->substr(given->rfind("file://", 0) == 0 ? 7 : 0));
    }
    std::optional<std::string> url;
    if (std::optional<std::string_view> given = arg_str(arguments, "url")) url = std::string(*given);
    std::optional<std::string> name;
    if (std::optional<std::string_view> given = arg_str(arguments, "name")) name = std::string(*given);
    // The bytes read or fetched off the UI thread, fetching as the setting allows.
    const bool fetch = Settings::fetch_from_web();
    auto job2 = async::background([path, url, fetch] { return mcp_tools::add_asset(path, url, fetch); });
    auto added = co_await std::move(job2);
    if (!added.ok()) co_return failure(std::move(added).error());
    mcp_tools::NewAsset asset = std::move(added).value();
    // Only pictures are kept, whatever the file or address held.
    std::optional<media::AssetName> named = media::asset_name(name.value_or(asset.name_hint), asset.bytes);
    // Both tests must pass before anything is stored, so a refused file leaves the design as it
    // was.
    if (!named || !images::is_image(asset.bytes)) co_return failure(mcp_tools::not_an_image);
    // Counted now, because the bytes are moved into the store below.
    const std::size_t size = asset.bytes.size();
    // The picture joins the design's assets under its name.
    mcp_tools::store_asset(*editor, named->name, std::make_shared<const images::Bytes>(std::move(asset.bytes)));
    // Its name, size, byte count and the HTML that shows it.
    ordered_json value = ordered_json::object();
    value["src"] = named->name;
    // The size can be unknown even for an accepted picture. Width and height are then null, and
    // the HTML carries no style.
    value["width"] = named->size ? ordered_json(named->size->width) : ordered_json(nullptr);
    value["height"] = named->size ? ordered_json(named->size->height) : ordered_json(nullptr);
    value["bytes"] = size;
    std::string style;
    if (named->size) {
        // A picture of 40 by 30 gets "width: 40px; height: 30px".
        style = " style=\"width: " + std::to_string(named->size->width) + "px; height: " +
                std::to_string(named->size->height) + "px\"";
    }
    // The name may come from the caller, so it is escaped before it goes between the attribute's
    // quotes.
    value["html"] = "<img src=\"" + design_core::html::escape_attr(named->name) + "\"" + style + ">";
    co_return structured(value);
}

async::Task<ToolResult> get_font_family_info(EditorHandle editor, ordered_json arguments) {
    // The web fonts the design holds.
    std::vector<WebFont> web_fonts = editor->web_fonts;
    // The families asked about.
    auto given = arguments.find("families");
    if (given == arguments.end() || !given->is_array()) co_return failure("families is required");
    std::vector<std::string> families;
    for (const ordered_json& family : *given) {
        // One entry of another type fails the whole call instead of being skipped. An empty array
        // passes and asks about no families.
        if (!family.is_string()) co_return failure("family must be a string");
        families.push_back(family.get<std::string>());
    }
    // Read off the UI thread.
    auto job3 = async::background([families = std::move(families), web_fonts = std::move(web_fonts)]() mutable {
        // Both lists belong to the job, so it works on the web fonts the design held when the call
        // came in.
        return mcp_tools::font_info(std::move(families), std::move(web_fonts));
    });
    auto info = co_await std::move(job3);
    if (!info.ok()) co_return failure(std::move(info).error());
    // The families' report.
    co_return structured(info.value());
}

// Reads the arguments, captures the page, then places it in a single transaction. `if_revision` is
// compared only in that last stage, so an outdated one is reported after the capture has run.
async::Task<ToolResult> capture_url(EditorHandle editor, ordered_json arguments) {
    auto request = mcp_tools::read_capture(arguments);
    if (!request.ok()) co_return failure(std::move(request).error());
    auto captured = co_await mcp_tools::capture_page(std::move(request).value());
    if (!captured.ok()) co_return failure(std::move(captured).error());
    mcp_tools::CapturedPage page = std::move(captured).value();
    // The lambda borrows `page`, which is sound because the edit finishes before this call
    // returns. The report below still needs the page.
    auto placed = edit_in_transaction(*editor, arguments, [&page](Editor& e) { return mcp_tools::place_capture(e, page); });
    if (!placed.ok()) co_return failure(std::move(placed).error());
    co_return structured(mcp_tools::capture_report(page, *editor, placed.value()));
}

// Compares a layer with a reference as two pictures and can also lay the reference over the layer.
// The arguments are resolved before the first render, so a wrong one costs no drawing.
async::Task<ToolResult> compare_to_reference(EditorHandle editor, ordered_json arguments) {
    // The scale and the threshold, clamped.
    const float scale = arg_clamped(arguments, "scale", 1.0, 0.1, 4.0);
    const float threshold = arg_clamped(arguments, "threshold", 0.1, 0.0, 1.0);
    // The reference, which must be given.
    std::optional<std::string_view> given = arg_str(arguments, "reference");
    if (!given) co_return failure("reference is required");
    const std::string reference = trimmed(*given);
    // Fetching follows the setting.
    const bool fetch = Settings::fetch_from_web();
    // The layer compared, or the first artboard; the reference a layer, an asset, a path or a URL.
    auto layer = arg_id(*editor, arguments, "node_id");
    if (!layer.ok()) co_return failure(std::move(layer).error());
    std::optional<NodeId> compared = layer.value();
    if (!compared) {
        // Must come before front(), which is undefined on an empty list.
        if (editor->document.roots().empty()) co_return failure("the canvas is empty");
        compared = editor->document.roots().front();
    }
    std::optional<NodeId> reference_layer;
    mcp_tools::ReferenceSource source{reference, std::nullopt};
    // Parsing alone is not enough: text that reads as an id but names no layer in this document
    // goes on to be tried as an address, an asset or a path.
    if (std::optional<NodeId> id = NodeId::parse(reference); id && editor->document.contains(*id)) {
        reference_layer = id;
    } else if (reference.rfind("http://", 0) != 0 && reference.rfind("https://", 0) != 0) {
        // An http or https address skips this lookup and keeps `stored` empty, which leaves it to
        // load_reference.
        source.stored = editor->images.embed_source(reference);
        if (!source.stored) {
            co_return failure("`" + reference + "` is not a layer id, an asset, an absolute path or a URL");
        }
    }
    // The layer rendered alone.
    auto rendered = co_await exports::render(editor, compared, scale, true);
    if (!rendered.ok()) co_return failure(std::move(rendered).error());
    exports::Rendered render = std::move(rendered).value();
    // The reference rendered, or loaded off the UI thread.
    std::optional<images::Bytes> reference_bytes;
    RgbaImage reference_picture;
    // A layer reference yields only pixels, while a loaded one also keeps its encoded bytes. The
    // overlay step below depends on that difference.
    if (reference_layer) {
        auto other = co_await exports::render(editor, reference_layer, scale, true);
        if (!other.ok()) co_return failure(std::move(other).error());
        reference_picture = std::move(other).value().picture;
    } else {
        auto job4 = async::background(
            [source = std::move(source), fetch]() mutable { return mcp_tools::load_reference(std::move(source), fetch); });
        auto loaded = co_await std::move(job4);
        if (!loaded.ok()) co_return failure(std::move(loaded).error());
        reference_bytes = std::move(loaded.value().bytes);
        reference_picture = std::move(loaded.value().picture);
    }
    // Compared off the UI thread, at the reference's size.
    mcp_tools::ComparisonSizes sizes{render.picture.width, render.picture.height, reference_picture.width,
                                     reference_picture.height, scale, render.scale};
    // Both pictures are moved into the comparison job, so their sizes are noted above and the
    // pixels an overlay will need are copied below. The copy is made only for a layer reference,
    // since a loaded one already has its bytes.
    const bool overlay = arg_flag(arguments, "overlay");
    RgbaImage reference_copy = overlay && reference_layer ? reference_picture : RgbaImage{};
    auto job5 = async::background(
        [picture = std::move(render.picture), reference_picture = std::move(reference_picture), threshold]() mutable {
            return mcp_tools::compare_to(std::move(picture), reference_picture, threshold);
        });
    auto comparison = co_await std::move(job5);
    // On request, the reference placed over the layer as a picture layer.
    std::optional<NodeId> placed;
    if (overlay) {
        // Once this block is done, `reference_bytes` is filled whichever way the reference came,
        // so dereferencing it below is valid.
        if (reference_layer) {
            auto job6 = async::background([picture = std::move(reference_copy)]() mutable {
                return exports::encode(std::move(picture), exports::Format::Png);
            });
            auto png = co_await std::move(job6);
            if (!png.ok()) co_return failure(std::move(png).error());
            reference_bytes = std::move(png).value();
        }
        std::optional<media::AssetName> named = media::asset_name("reference", *reference_bytes);
        if (!named) co_return failure("the reference is not a picture");
        // Moved only after asset_name has read the bytes. Shared ownership lets the design keep
        // them after this coroutine ends.
        auto bytes = std::make_shared<const images::Bytes>(std::move(*reference_bytes));
        // This is the one place where this tool compares `if_revision`; a call without `overlay`
        // changes nothing and does not read it.
        auto made = edit_in_transaction(*editor, arguments, [&](Editor& e) {
            return mcp_tools::place_reference(e, *compared, named->name, bytes);
        });
        if (!made.ok()) co_return failure(std::move(made).error());
        placed = made.value();
    }
    // The report, with the overlay layer's id.
    auto [report, text] = mcp_tools::comparison_report(comparison, sizes);
    // The key is written in both cases, as null when no layer was placed, so clients can count on
    // finding it.
    report["overlay_node_id"] = placed ? ordered_json(placed->to_string()) : ordered_json(nullptr);
    // The overlay picture, the text and the report.
    auto encoding = png_base64(std::move(comparison.overlay));
    auto encoded = co_await std::move(encoding);
    if (!encoded.ok()) co_return failure(std::move(encoded).error());
    Items items;
    // This is the picture made by the comparison, sent whether or not the `overlay` argument asked
    // for a layer.
    items.push_back(ToolContent::image(std::move(encoded).value(), "image/png"));
    items.push_back(ToolContent::text(std::move(text)));
    items.push_back(ToolContent::json(std::move(report)));
    co_return ToolResult(std::move(items));
}

}  // namespace olvik::mcp_host
