#include "app/mcp_host/screenshot.h"

#include <cmath>
#include <utility>

#include "app/async/executor.h"
#include "app/async/task_target.h"
#include "app/export/editor_render.h"
#include "app/export/render.h"
#include "app/images/encode.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_tools/output.h"
#include "app/mcp_host/transaction.h"
#include "app/mcp_tools/export_image.h"
#include "design-core/css/value.h"

namespace olvik::mcp_host {

namespace {

using design_core::err;

using nlohmann::ordered_json;

ToolResult failure(std::string text) { return ToolResult(err(std::move(text))); }

}  // namespace

std::string screenshot_caption(float width, float height, float scale) {
    const auto pixels = [scale](float css) { return std::to_string(static_cast<long long>(std::llround(css * scale))); };
    const float shown = std::round(scale * 10.0f) / 10.0f;
    return pixels(width) + "\u00d7" + pixels(height) + " px at scale " + design_core::fmt_num(shown);
}

async::Task<design_core::Result<std::string, std::string>> png_base64(RgbaImage picture) {
    // NOTE: the picture moves into a local first: g++ 12 lets a lambda in a coroutine capture a parameter
    // by move from outside the coroutine's frame, and the parameter's buffer is then freed twice.
    RgbaImage owned = std::move(picture);
    auto job = async::background([picture = std::move(owned)]() mutable
                                              -> design_core::Result<std::string, std::string> {
        auto bytes = exports::encode(std::move(picture), exports::Format::Png);
        if (!bytes.ok()) return err(std::move(bytes).error());
        return exports::base64(bytes.value());
    });
    co_return co_await std::move(job);
}

async::Task<ToolResult> png_result(RgbaImage picture, std::string caption) {
    // The size, read before the picture moves into the job.
    ordered_json info = ordered_json::object();
    info["width"] = picture.width;
    info["height"] = picture.height;
    info["mime_type"] = "image/png";
    // PNG and base64 off the UI thread.
    auto encoding = png_base64(std::move(picture));
    auto encoded = co_await std::move(encoding);
    if (!encoded.ok()) co_return failure(std::move(encoded).error());
    // The picture, its caption, its size.
    std::vector<ToolContent> items;
    items.push_back(ToolContent::image(std::move(encoded).value(), "image/png"));
    items.push_back(ToolContent::text(std::move(caption)));
    items.push_back(ToolContent::json(std::move(info)));
    co_return ToolResult(std::move(items));
}

async::Task<ToolResult> screenshot(EditorHandle editor, ordered_json arguments) {
    // The scale, clamped, and the layer, when one is named.
    const float scale = arg_clamped(arguments, "scale", 1.0, 0.1, 4.0);
    auto layer = arg_id(*editor, arguments, "node_id");
    if (!layer.ok()) co_return failure(std::move(layer).error());
    // A named layer alone on transparency; the default artboard as the canvas shows it.
    const std::optional<design_core::NodeId> node = layer.value();
    auto rendered = co_await exports::render(editor, node, scale, node.has_value());
    if (!rendered.ok()) co_return failure(std::move(rendered).error());
    exports::Rendered picture = std::move(rendered).value();
    // The caption names the size and scale; the PNG follows.
    std::string caption = screenshot_caption(picture.rect.w, picture.rect.h, picture.scale);
    co_return co_await png_result(std::move(picture.picture), std::move(caption));
}

async::Task<ToolResult> get_window_screenshot(QPointer<QWidget> window) {
    // The frame is read on the UI thread, at once.
    if (auto why = async::window_unavailable(window.data())) co_return failure(std::move(*why));
    auto frame = exports::render_image(*window);
    if (!frame.ok()) co_return failure(std::move(frame).error());
    // The frame as PNG, with its caption.
    co_return co_await png_result(std::move(frame).value(), "Screenshot of the app window (what the person sees).");
}

async::Task<ToolResult> export_image(EditorHandle editor, ordered_json arguments) {
    // The layer, when one is named.
    auto layer = arg_id(*editor, arguments, "node_id");
    if (!layer.ok()) co_return failure(std::move(layer).error());
    // The scale, clamped.
    const float scale = arg_clamped(arguments, "scale", 1.0, 0.1, 4.0);
    // The format, PNG unless "jpg" is asked for.
    exports::Format format = exports::Format::Png;
    if (auto given = arguments.find("format"); given != arguments.end() && given->is_string()) {
        const std::string& text = given->get_ref<const std::string&>();
        if (text == "jpg") {
            format = exports::Format::Jpg;
        } else if (text != "png") {
            co_return failure("format must be png or jpg");
        }
    }
    static const std::vector<std::string> png_extensions{"png"};
    static const std::vector<std::string> jpg_extensions{"jpg", "jpeg"};
    // A destination must be a path agents may write, with the format's extension.
    std::optional<std::string> destination;
    if (std::optional<std::string_view> path = arg_str(arguments, "path")) {
        auto checked = mcp_tools::output_path(*path, format == exports::Format::Jpg ? jpg_extensions : png_extensions,
                                                  document_file(*editor));
        if (!checked.ok()) co_return failure(std::move(checked).error());
        destination = std::move(checked).value();
    }
    // The layer rendered alone, or the default artboard.
    const std::optional<design_core::NodeId> node = layer.value();
    auto rendered = co_await exports::render(editor, node, scale, node.has_value());
    if (!rendered.ok()) co_return failure(std::move(rendered).error());
    RgbaImage picture = std::move(rendered).value().picture;
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    // Encoded and, when asked, written off the UI thread.
    const bool overwrite = arg_flag(arguments, "overwrite");
    auto job = async::background(
        [picture = std::move(picture), format, destination, overwrite]() mutable {
            return mcp_tools::export_image(std::move(picture), format, destination, overwrite);
        });
    auto exported = co_await std::move(job);
    if (!exported.ok()) co_return failure(std::move(exported).error());
    mcp_tools::ExportedImage out = std::move(exported).value();
    // The picture with its size, scale, format, byte count and path.
    const char* mime = format == exports::Format::Jpg ? "image/jpeg" : "image/png";
    ordered_json info = ordered_json::object();
    info["width"] = width;
    info["height"] = height;
    info["scale"] = float_json(scale);
    info["mime_type"] = mime;
    info["bytes"] = out.bytes.size();
    info["path"] = out.path ? ordered_json(*out.path) : ordered_json(nullptr);
    std::vector<ToolContent> items;
    items.push_back(ToolContent::image(exports::base64(out.bytes), mime));
    items.push_back(ToolContent::json(std::move(info)));
    co_return ToolResult(std::move(items));
}

}  // namespace olvik::mcp_host
