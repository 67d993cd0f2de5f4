#include "app/canvas/transfer/paste.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include <cmath>
#include <filesystem>

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/transfer/copy.h"
#include "app/clipboard/copied_images.h"
#include "app/clipboard/linux_html.h"
#include "app/documents/list.h"
#include "app/file/component_html.h"
#include "app/file/insertion.h"
#include "app/kit/window_root.h"
#include "app/paper/import.h"
#include "app/settings/settings.h"
#include "design-core/css/value.h"
#include "design-core/html/parse.h"
#include "design-core/html/writer.h"
#include "design-core/jsx/page.h"
#include "design-core/ops/geometry.h"
#include "images/media.h"

namespace olvik::canvas {
namespace {

using design_core::NodeId;
using file::insert_pasted;
using file::PasteTarget;
using file::paste_target;

constexpr std::string_view white_space = " \t\n\r\f\v";

std::string_view without_leading_space(std::string_view text) {
    const std::size_t start = text.find_first_not_of(white_space);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool begins_markup(std::string_view text) {
    return without_leading_space(text).starts_with('<');
}

// The picture formats of a clipboard item, in the toolkit's order: the first five convert at once, the
// rest in the background. A drawing is parsed in the background all the same (its conversion is quick,
// the parse of a large drawing is not).
struct PictureFormat {
    const char* mime;
    media::ClipboardFormat format;
    bool at_once;
};
constexpr PictureFormat picture_formats[] = {
    {"image/png", media::ClipboardFormat::Png, true},
    {"image/jpeg", media::ClipboardFormat::Jpeg, true},
    {"image/webp", media::ClipboardFormat::WebP, true},
    {"image/gif", media::ClipboardFormat::Gif, true},
    {"image/svg+xml", media::ClipboardFormat::Svg, true},
    {"image/bmp", media::ClipboardFormat::Bmp, false},
    {"image/tiff", media::ClipboardFormat::Tiff, false},
    {"image/x-icon", media::ClipboardFormat::Other, false},
    {"image/vnd.microsoft.icon", media::ClipboardFormat::Other, false},
};

// The first picture of the item among the formats above, in the order the item lists its formats.
std::optional<std::pair<PictureFormat, media::ClipboardImage>> first_picture(const QMimeData& data) {
    for (const QString& offered : data.formats()) {
        for (const PictureFormat& known : picture_formats) {
            if (offered != QLatin1String(known.mime)) continue;
            const QByteArray bytes = data.data(offered);
            media::ClipboardImage image{known.format, images::Bytes(bytes.begin(), bytes.end())};
            return std::pair(known, std::move(image));
        }
    }
    return std::nullopt;
}

void insert_picture(const EditorHandle& editor, std::optional<file::ParsedMedia> item) {
    if (!item) return;
    Editor::Update update(*editor);
    std::vector<file::ParsedMedia> items;
    items.push_back(std::move(*item));
    file::insert_parsed_media(*editor, std::move(items), std::nullopt);
}

// A picture in a heavier format, or a drawing, whose markup may take long to parse, converted and parsed
// off the UI thread, then inserted.
async::Task<async::Done> convert_picture(EditorHandle editor, media::ClipboardImage image) {
    // NOTE: awaited as a named local: GCC 12 destroys the captures of an awaited temporary twice.
    auto converting = async::background([image = std::move(image)]() -> std::optional<file::ParsedMedia> {
        std::optional<media::Media> item = media::from_clipboard(image);
        if (!item) return std::nullopt;
        return file::parse_media(std::move(*item));
    });
    std::optional<file::ParsedMedia> item = co_await converting;
    insert_picture(editor, std::move(item));
    co_return async::Done{};
}

// Pictures whose bytes only the copying design held, put into this design's store unless it knows the
// source already or the source is a file that is still there.
void restore_copied_images(Editor& editor, const std::string& text) {
    for (auto& [source, bytes] : clipboard::copied_images_for(text)) {
        std::optional<images::EmbedSource> known = editor.images.embed_source(source);
        if (known && known->kind == images::EmbedSource::Kind::Bytes) continue;
        if (known && known->kind == images::EmbedSource::Kind::Path) {
            std::error_code error;
            if (std::filesystem::is_regular_file(known->path, error)) continue;
        }
        editor.images.sources.insert_or_assign(source, bytes);
    }
}

// HTML from elsewhere and JSX imported in the background, then inserted at the target fixed before.
async::Task<async::Done> import_later(EditorHandle editor, std::string text, PasteTarget target, bool fetch,
                                      std::shared_ptr<WindowSide> window) {
    const bool for_canvas = !target.anchor;
    auto importing = async::background(
        [text = std::move(text), for_canvas, fetch] { return import_pasted(text, for_canvas, fetch); });
    design_core::ops::OpResult<file::PageImport> page = co_await importing;
    insert_pasted(*editor, std::move(page), target, window);
    co_return async::Done{};
}

// The text pasted by its route: at once, or imported in the background.
void paste_text(const EditorHandle& editor, std::string text, const PasteTarget& target,
                const std::shared_ptr<WindowSide>& window) {
    if (pastes_at_once(text)) {
        Editor::Update update(*editor);
        design_core::ops::OpResult<file::PageImport> page = import_pasted(text, !target.anchor, false);
        if (page.ok()) restore_copied_images(*editor, text);
        insert_pasted(*editor, std::move(page), target, window);
        return;
    }
    // JSX that the evaluator runs from the start goes to the background too, and never to the web.
    const bool jsx_source = !begins_markup(text) && design_core::jsx::looks_like_jsx(text);
    const bool fetch = !jsx_source && Settings::fetch_from_web();
    import_later(editor, std::move(text), target, fetch, window).detach();
}

// The clipboard tools asked for the HTML flavour off the UI thread; their HTML, else the fallback text.
async::Task<async::Done> paste_flavour(EditorHandle editor, std::optional<std::string> fallback,
                                       PasteTarget target, std::shared_ptr<WindowSide> window) {
    auto reading = async::background([] { return clipboard::read_html(); });
    std::optional<std::string> html = co_await reading;
    if (html) fallback = std::move(html);
    if (fallback) paste_text(editor, std::move(*fallback), target, window);
    co_return async::Done{};
}

// The clipboard's HTML is a fragment of a page, not a page: it has no `html` element, or it marks the
// part that was selected with `<!--StartFragment-->`. Answers the fragment's own markup, else none.
constexpr std::string_view fragment_start = "<!--StartFragment-->";
constexpr std::string_view fragment_end = "<!--EndFragment-->";

bool starts_tag(std::string_view text, std::size_t at, std::string_view name) {
    if (at + 1 + name.size() > text.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = text[at + 1 + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != name[i]) return false;
    }
    const std::size_t next = at + 1 + name.size();
    return next == text.size() || white_space.find(text[next]) != std::string_view::npos || text[next] == '>' ||
           text[next] == '/';
}

bool has_html_element(std::string_view text) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        // Comments may mention anything.
        if (text.substr(at).starts_with("<!--")) {
            at = text.find("-->", at + 4);
            if (at == std::string_view::npos) return false;
            continue;
        }
        if (starts_tag(text, at, "html")) return true;
    }
    return false;
}

std::optional<std::string_view> fragment_of(std::string_view text) {
    if (const std::size_t start = text.find(fragment_start); start != std::string_view::npos) {
        const std::size_t from = start + fragment_start.size();
        const std::size_t end = text.find(fragment_end, from);
        return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    }
    if (!has_html_element(text)) return text;
    return std::nullopt;
}


// A fragment lands as what was selected: one top-level element as itself; several as the children of
// one frame that keeps their order and block flow, hugs them up to the import's viewport width (its
// media width) and takes no page defaults. Each element keeps the fonts and colours the browser wrote.
design_core::ops::OpResult<file::PageImport> import_fragment(std::string_view fragment, bool fetch) {
    file::PageImport page = file::import_page(fragment, std::nullopt, file::PagePlacement::Nodes, fetch);
    if (page.nodes.size() > 1) {
        design_core::ParsedNode frame = design_core::ParsedNode::frame("div", std::move(page.nodes));
        frame.style.set("max-width", design_core::fmt_num(design_core::MediaEnv{}.width) + "px");
        page.nodes.clear();
        page.nodes.push_back(std::move(frame));
    }
    return page;
}


}  // namespace

bool pastes_at_once(std::string_view text) {
    const std::string_view rest = without_leading_space(text);
    if (rest.empty()) return true;
    if (!rest.starts_with('<')) return !design_core::jsx::looks_like_jsx(text);
    return design_core::html::is_stored_form(text);
}


design_core::ops::OpResult<file::PageImport> import_pasted(std::string_view text, bool for_canvas,
                                                           bool fetch) {
    using design_core::ops::element_bound_refusal;
    // JSX rendered to its page first.
    if (design_core::jsx::looks_like_jsx(text)) {
        auto html = file::component_html_with(text, "", fetch);
        if (html.ok()) {
            if (auto refusal = element_bound_refusal(html.value()))
                return design_core::err(std::move(*refusal));
            return file::import_page(html.value(), std::nullopt,
                                     for_canvas ? file::PagePlacement::Frame : file::PagePlacement::Nodes,
                                     fetch);
        }
    }
    // HTML, the design's own form among it.
    if (begins_markup(text)) {
        if (auto refusal = element_bound_refusal(text)) return design_core::err(std::move(*refusal));
        if (for_canvas && !design_core::html::is_stored_form(text)) {
            if (const std::optional<std::string_view> fragment = fragment_of(text))
                return import_fragment(*fragment, fetch);
        }
        return file::import_page(text, std::nullopt,
                                 for_canvas ? file::PagePlacement::Auto : file::PagePlacement::Nodes, fetch);
    }
    // Plain text: one paragraph, its line breaks and runs of spaces inside and shown as pasted.
    std::string html = "<p style=\"font-size: 16px; color: #000000; white-space: pre-wrap\">" +
                       design_core::html::escape_text(text) + "</p>";
    std::vector<design_core::ParsedNode> nodes = design_core::html::parse_html(html);
    // NOTE: the parser collapses white space as a page would; the paragraph keeps the text as it was
    // pasted, blank text and line breaks included.
    if (nodes.size() == 1)
        nodes.front().content.payload = design_core::ParsedContent::Text{std::string(text)};
    return file::PageImport{std::move(nodes), {}, {}, {}};
}


void CanvasView::paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data) paste_from(*data);
}

void CanvasView::paste_from(const QMimeData& data) {
    Editor& e = *editor_;
    const std::shared_ptr<WindowSide> window = documents::window_side(kit::root_of(this));
    // Picture files, and nothing else.
    std::vector<std::string> pictures;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        std::string path = url.toLocalFile().toStdString();
        if (media::is_media_path(path)) pictures.push_back(std::move(path));
    }
    if (!pictures.empty()) {
        insert_media_files(std::move(pictures), std::nullopt);
        return;
    }
    // The text: a Paper link, markup or JSX, or the fallback.
    std::optional<std::string> fallback;
    if (data.hasText() && !data.text().isEmpty()) {
        std::string text = data.text().toStdString();
        if (auto link = paper::parse_link(text)) {
            file::import_paper_link(editor_, std::move(*link), documents::window_side(kit::root_of(this)));
            return;
        }
        if (begins_markup(text) || design_core::jsx::looks_like_jsx(text)) {
            paste_text(editor_, std::move(text), paste_target(e, beside(text)), window);
            return;
        }
        fallback = std::move(text);
    } else if (auto picture = first_picture(data)) {
        // A picture, when the item has no text.
        auto& [format, image] = *picture;
        if (!format.at_once || format.format == media::ClipboardFormat::Svg) {
            convert_picture(editor_, std::move(image)).detach();
            return;
        }
        if (std::optional<media::Media> item = media::from_clipboard(image)) {
            insert_picture(editor_, file::parse_media(std::move(*item)));
            return;
        }
    }
    // The HTML flavour: the toolkit's own, else the clipboard tools' in the background, the place fixed
    // now. Only the design's own copies set the beside flag, and they always begin with markup.
    if (data.hasFormat("text/html")) {
        const QByteArray bytes = data.data("text/html");
        if (auto html = clipboard::linux_markup(std::span(
                reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())))) {
            paste_text(editor_, *html, paste_target(e, beside(*html)), window);
            return;
        }
    }
    paste_flavour(editor_, std::move(fallback), paste_target(e, false), window).detach();
}

bool CanvasView::beside(const std::string& text) const {
    if (!last_copy_ || last_copy_->first != text) return false;
    const std::vector<NodeId>& selection = editor_->selection;
    for (NodeId id : last_copy_->second) {
        if (std::find(selection.begin(), selection.end(), id) != selection.end()) return true;
    }
    return false;
}

}  // namespace olvik::canvas
