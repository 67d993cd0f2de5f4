#include "app/start/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "app/async/timer.h"
#include "app/export/encode.h"
#include "app/export/render.h"
#include "app/file/disk.h"
#include "app/file/paths.h"
#include "app/file/read.h"
#include "app/mcp_host/results.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/parse.h"
#include "design-core/import/import.h"

namespace olvik::start {

namespace {

using design_core::Unit;

// FIXME: pictures get their natural sizes from the image store once the editor's image jobs exist.
class NoPictures final : public design_core::ReplacedSizes {
  public:
    std::optional<design_core::NaturalSize> natural_size(const design_core::Document&, design_core::NodeId) override {
        return std::nullopt;
    }
};

// Creates or replaces `path` with `text`; a failure is the system's text, without the path.
Result<Unit> write_text(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return design_core::err(file::os_error(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int number = n < 0 ? errno : EIO;
            ::close(fd);
            return design_core::err(file::os_error(number));
        }
        written += std::size_t(n);
    }
    if (::close(fd) != 0) return design_core::err(file::os_error(errno));
    return Unit{};
}

}  // namespace

HeadlessDesign::HeadlessDesign() { resolver.set_installed(installed_font_names(text_system)); }

void HeadlessDesign::ensure_layout() {
    NoPictures pictures;
    layout.update(document, shaper, pictures);
}

Result<Unit> headless_load(HeadlessDesign& design, std::string_view path, const design_file::SecretBytes* passphrase) {
    auto loaded = file::load_blocking(path, passphrase);
    if (!loaded.ok()) {
        // The caller names the path; the reader's message may start with it too.
        std::string message = std::move(loaded).error();
        const std::string named = file::display(path) + ": ";
        if (message.rfind(named, 0) == 0) message.erase(0, named.size());
        return design_core::err(std::move(message));
    }
    if (auto* page = std::get_if<file::Contents::Html>(&loaded.value())) {
        design_core::import::ImportOptions options;
        options.page_import = true;
        std::vector<design_core::ParsedNode> nodes =
            design_core::import::import(page->text, options).for_canvas_as(false);
        design_core::insert_parsed(design.document, std::nullopt, std::nullopt, {0, 0}, nodes);
        return Unit{};
    }
    // A design: its stored page read back with its theme, every root where it was on the canvas.
    // FIXME: the editor's own apply of a design (pages by name, the view, fonts and pictures) takes
    // this place once it is built.
    const auto& design_file = std::get<file::LoadedDesign>(loaded.value());
    const auto& html = design_file.prepared.document_html;
    auto [nodes, theme] = design_core::html::parse_html_with_theme(
        std::string_view(reinterpret_cast<const char*>(html.data()), html.size()));
    design.document.set_theme(std::move(theme));
    design_core::insert_parsed(design.document, std::nullopt, std::nullopt, {0, 0}, nodes);
    return Unit{};
}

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

async::Task<Result<Unit>> render(HeadlessDesign& design, RenderRun run, Pending pending) {
    // Pictures that answer at once are in after the first pause; one that never answers is given up
    // after 300 ms and 200 looks 50 ms apart.
    co_await async::sleep_for(std::chrono::milliseconds(300));
    for (int look = 0; look < 200 && pending && pending(); ++look) co_await async::sleep_for(std::chrono::milliseconds(50));

    if (run.boxes) {
        design.ensure_layout();
        design.ensure_layout();
        const std::string text = mcp_host::layout_boxes(design.document, design.layout).dump(2);
        if (auto written = write_text(*run.boxes, text); !written.ok()) co_return design_core::err(std::move(written).error());
    }
    std::optional<design_core::NodeId> layer;
    if (run.layer) {
        layer = design_core::NodeId::parse(*run.layer);
        if (!layer) co_return design_core::err("`" + *run.layer + "` is not a layer id");
        if (output_format(run.out, true) == OutputFormat::Html) {
            // FIXME: the standalone HTML export of one layer.
            co_return design_core::err(std::string("the HTML export is not built"));
        }
    }
    // The layer alone on transparency, or what the canvas shows over the first page's rectangle.
    design.ensure_layout();
    exports::RenderSource source{effects::EffectContext(design.document, design.layout, design.effects), {}, {}};
    source.design.fonts = &design.text_system;
    auto rendered = co_await exports::render(std::move(source), layer, run.scale, layer.has_value());
    if (!rendered.ok()) co_return design_core::err(std::move(rendered).error());
    const exports::Format format =
        output_format(run.out, layer.has_value()) == OutputFormat::Jpeg ? exports::Format::Jpg : exports::Format::Png;
    auto bytes = exports::encode(std::move(rendered).value().picture, format);
    if (!bytes.ok()) co_return design_core::err(std::move(bytes).error());
    const std::vector<std::uint8_t>& data = bytes.value();
    if (auto written = write_text(run.out, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        !written.ok()) {
        co_return design_core::err(std::move(written).error());
    }
    co_return Unit{};
}

}  // namespace olvik::start
