#include "app/mcp_host/render_cli.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <variant>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/export/editor_render.h"
#include "app/export/html_export.h"
#include "app/images/encode.h"
#include "app/mcp_host/tool_kit.h"
#include "app/mcp_host/results.h"
#include "app/mcp_host/screenshot.h"

namespace olvik::mcp_host {

namespace {

using design_core::err;
using design_core::Unit;
using Outcome = design_core::Result<Unit, std::string>;

// Creates or replaces `path` with `bytes`; a failure is the system's text, without the path.
Outcome write_file(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return err(file::os_error(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int number = n < 0 ? errno : EIO;
            ::close(fd);
            return err(file::os_error(number));
        }
        written += std::size_t(n);
    }
    if (::close(fd) != 0) return err(file::os_error(errno));
    return Unit{};
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Standard base64 with padding, as the screenshot's image item carries it.
design_core::Result<std::string, std::string> decode_base64(const std::string& text) {
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return err(std::string("the picture is not valid base64"));
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace

std::optional<std::string> extension_of(std::string_view path) {
    std::string extension = file::extension(path);
    if (extension.empty() || file::display(extension) != extension) return std::nullopt;
    return extension;
}

OutputFormat output_format(std::string_view out, bool layer_given) {
    if (!layer_given) return OutputFormat::Png;
    const std::optional<std::string> extension = extension_of(out);
    if (extension == "jpg" || extension == "jpeg") return OutputFormat::Jpeg;
    if (extension == "html") return OutputFormat::Html;
    return OutputFormat::Png;
}

async::Task<Outcome> render_cli(EditorHandle editor, RenderCli request) {
    // The layout is made for the scale the run paints at. A picture smaller than the page (a scale under
    // 1) is the layout at 1 made smaller, as a zoomed-out canvas shows it: a hairline border stays one CSS
    // pixel instead of growing to a whole device pixel.
    editor->layout->set_device_scale(std::max(request.scale, 1.0f));
    // The boxes of a layout brought up to date twice, as the canvas settles it.
    if (request.boxes) {
        editor->ensure_layout();
        editor->ensure_layout();
        const std::string text = layout_boxes(editor->document, *editor->layout).dump(2);
        if (auto written = write_file(*request.boxes, text); !written.ok()) co_return written;
    }
    // One layer.
    if (request.layer) {
        const std::optional<design_core::NodeId> layer = design_core::NodeId::parse(*request.layer);
        if (!layer) co_return Outcome(err("`" + *request.layer + "` is not a layer id"));
        const OutputFormat format = output_format(request.out, true);
        if (format == OutputFormat::Html) {
            // The page of a layer that does not exist would be an empty page reported as a success.
            if (!editor->document.contains(*layer)) co_return Outcome(err("no layer with id " + layer->to_string()));
            const exports::HtmlExportSource source{editor->document, editor->images, editor->web_fonts,
                                                   editor->default_family};
            co_return write_file(request.out, exports::HtmlExport::of_layer(source, *layer).build());
        }
        auto rendered = co_await exports::render(editor, layer, request.scale, true);
        if (!rendered.ok()) co_return Outcome(err(std::move(rendered).error()));
        auto bytes = exports::encode(std::move(rendered).value().picture,
                                     format == OutputFormat::Jpeg ? exports::Format::Jpg : exports::Format::Png);
        if (!bytes.ok()) co_return Outcome(err(std::move(bytes).error()));
        co_return write_file(request.out, as_text(bytes.value()));
    }
    // The design as `get_screenshot` shows it.
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    arguments["scale"] = float_json(request.scale);
    auto shot = co_await screenshot(editor, std::move(arguments));
    if (!shot.ok()) co_return Outcome(err(std::move(shot).error()));
    for (const ToolContent& item : shot.value()) {
        const auto* image = std::get_if<ToolContent::Image>(&item.item);
        if (image == nullptr) continue;
        auto png = decode_base64(image->data);
        if (!png.ok()) co_return Outcome(err(std::move(png).error()));
        if (auto written = write_file(request.out, png.value()); !written.ok()) co_return written;
    }
    co_return Outcome(Unit{});
}

}  // namespace olvik::mcp_host
