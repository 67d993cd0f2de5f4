#include "app/file/import.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "app/file/component_html.h"
#include "app/file/insertion.h"
#include "app/images/media_file.h"
#include "app/net/api.h"
#include "app/net/page_fetch.h"
#include "app/settings/settings.h"
#include "design-core/css/value.h"
#include "design-core/html/encoding.h"
#include "design-core/html/parse.h"
#include "design-core/import/import.h"
#include "design-core/import/urls.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/stylesheet/prefetch.h"
#include "images/media.h"
#include "images/svg.h"

namespace olvik::file {
namespace {

std::string_view trim(std::string_view text, std::string_view characters) {
    std::size_t start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(characters);
    return text.substr(start, end - start + 1);
}

constexpr std::string_view white_space = " \t\n\r\f";

std::string text_of(std::vector<std::uint8_t> bytes) {
    return display(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Records the @font-face ranges of a font-service answer, by family, in rule order.
void record_ranges(std::string_view sheet, FontRanges& ranges) {
    design_core::Stylesheets parsed;
    design_core::NoLoader nothing;
    parsed.add(sheet, design_core::MediaEnv{}, nothing);
    for (const auto& face : parsed.font_faces) {
        std::optional<std::string_view> family, range;
        for (const auto& declaration : face) {
            if (declaration.name == "font-family") family = declaration.value;
            if (declaration.name == "unicode-range") range = declaration.value;
        }
        if (!family || !range) continue;
        auto pairs = webfonts::unicode_ranges(trim(*range, white_space));
        auto& list = ranges[std::string(webfonts::descriptor_family(*family))];
        list.insert(list.end(), pairs.begin(), pairs.end());
    }
}

class RemoteOnly final : public design_core::Loader {
public:
    explicit RemoteOnly(design_core::FileLoader::Fetch fetch) : fetch_(std::move(fetch)) {}
    std::optional<design_core::LoadedSheet> stylesheet(std::string_view url, std::string_view base) override {
        std::string absolute = design_core::resolve_url(base, url);
        bool remote = absolute.rfind("http://", 0) == 0 || absolute.rfind("https://", 0) == 0 ||
                      absolute.rfind("//", 0) == 0;
        if (!remote || !fetch_) return std::nullopt;
        return fetch_(absolute);
    }

private:
    design_core::FileLoader::Fetch fetch_;
};

// Web sheets fetched ahead, by absolute address, each handed out once.
using AheadSheets = std::map<std::string, std::optional<design_core::LoadedSheet>, std::less<>>;

// `fetch`, serving the sheets fetched ahead first.
design_core::FileLoader::Fetch serving(std::shared_ptr<AheadSheets> ahead, design_core::FileLoader::Fetch fetch) {
    return [ahead = std::move(ahead), fetch = std::move(fetch)](std::string_view absolute) {
        if (auto found = ahead->find(absolute); found != ahead->end()) {
            std::optional<design_core::LoadedSheet> sheet = std::move(found->second);
            ahead->erase(found);
            return sheet;
        }
        return fetch(absolute);
    };
}

// A page's loader that fetches the web sheets its links name side by side before they are asked for.
class Prefetching final : public design_core::Loader, public design_core::SheetPrefetch {
public:
    Prefetching(std::unique_ptr<design_core::Loader> inner, std::shared_ptr<AheadSheets> ahead,
                design_core::FileLoader::Fetch fetch)
        : inner_(std::move(inner)), ahead_(std::move(ahead)), fetch_(std::move(fetch)) {}

    std::optional<design_core::LoadedSheet> stylesheet(std::string_view url, std::string_view base) override {
        return inner_->stylesheet(url, base);
    }

    void prefetch(const std::vector<std::string>& hrefs, std::string_view base) override {
        std::vector<std::string> addresses;
        for (const std::string& href : hrefs) {
            if (addresses.size() == design_core::MAX_IMPORTED_SHEETS) break;
            std::string absolute = design_core::resolve_url(base, href);
            const bool remote = absolute.starts_with("http://") || absolute.starts_with("https://");
            if (!remote || ahead_->contains(absolute) ||
                std::find(addresses.begin(), addresses.end(), absolute) != addresses.end())
                continue;
            addresses.push_back(std::move(absolute));
        }
        std::vector<std::optional<design_core::LoadedSheet>> got(addresses.size());
        net::side_by_side(addresses.size(), [&](std::size_t i) { got[i] = fetch_(addresses[i]); });
        for (std::size_t i = 0; i < addresses.size(); ++i) ahead_->emplace(addresses[i], std::move(got[i]));
    }

private:
    std::unique_ptr<design_core::Loader> inner_;
    std::shared_ptr<AheadSheets> ahead_;
    design_core::FileLoader::Fetch fetch_;
};

// A page frame's layer name, given by the import to the frame it builds from the body.
constexpr std::string_view page_frame_name = "Page";

// The roots `placement` asks for (the frame flag was set as it wants before the import ran).
std::vector<design_core::ParsedNode> roots_for(design_core::import::Imported imported, PagePlacement placement) {
    switch (placement) {
        case PagePlacement::Page:
            if (imported.page) return {std::move(*imported.page)};
            return std::move(imported.nodes);
        case PagePlacement::Nodes:
            return std::move(imported.nodes);
        case PagePlacement::Auto: {
            const bool fragment = !imported.is_document;
            return std::move(imported).for_canvas_as(fragment);
        }
        case PagePlacement::Frame:
            return std::move(imported).for_canvas_as(true);
    }
    return {};
}

// The width of a root in pixels, when its style gives one.
std::optional<float> pixel_width(const design_core::Document& document, design_core::NodeId id) {
    const design_core::Node* node = document.get(id);
    if (node == nullptr) return std::nullopt;
    const design_core::Dim* width = node->style.width();
    if (width == nullptr || !width->is(design_core::Dim::Kind::Px)) return std::nullopt;
    return width->number();
}

// Where new content goes when no point is given: right of what the page holds.
design_core::Point next_free(Editor& editor) {
    editor.ensure_layout();
    return design_core::ops::next_free_position(editor.document.roots(), editor.layout->results());
}

void show_failures(const std::shared_ptr<WindowSide>& window, const std::vector<std::string>& lines) {
    if (lines.empty() || !window || !window->alive()) return;
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    window->notify(NoticeKind::Error, std::move(text));
}

async::Task<async::Done> import_pictures(EditorHandle editor, std::vector<std::string> paths,
                                         std::shared_ptr<WindowSide> window) {
    // The files read off the UI thread.
    auto reading = async::background([paths] {
        std::vector<design_core::Result<media::Media, std::string>> read;
        for (const std::string& path : paths) read.push_back(media::read_file(path));
        return read;
    });
    auto read = co_await reading;
    // The pictures read go onto the canvas at the next free place; the failures are collected.
    std::vector<media::Media> pictures;
    std::vector<std::string> failures;
    for (auto& item : read) {
        if (item.ok())
            pictures.push_back(std::move(item.value()));
        else
            failures.push_back(item.error());
    }
    {
        Editor::Update update(*editor);
        insert_media(*editor, std::move(pictures), DropPoint{next_free(*editor), std::nullopt});
    }
    show_failures(window, failures);
    co_return async::Done{};
}

async::Task<async::Done> import_pages(EditorHandle editor, std::vector<std::string> paths, bool fetch,
                                      std::optional<design_core::Point> at, std::shared_ptr<WindowSide> window) {
    auto reading = async::background([paths, fetch] {
        std::vector<FileImport> imports;
        for (const std::string& path : paths) imports.push_back(read_page_file(path, fetch));
        return imports;
    });
    std::vector<FileImport> imports = co_await reading;
    std::vector<std::string> failures = place_page_imports(*editor, paths, std::move(imports), at);
    show_failures(window, failures);
    co_return async::Done{};
}

}  // namespace

bool is_component_path(std::string_view path) {
    std::string extension = ascii_lower(file::extension(path));
    return extension == "js" || extension == "ts" || extension == "jsx" || extension == "tsx" || extension == "mjs";
}

bool is_importable_path(std::string_view path) {
    std::string extension = ascii_lower(file::extension(path));
    return is_component_path(path) || extension == "htm" || extension == "html";
}

std::unique_ptr<design_core::Loader> page_loader(std::optional<std::string> base_folder, SheetFetchOptions options,
                                                 std::shared_ptr<FontRanges> ranges) {
    if (!options.get) {
        // One deadline for every sheet of the page, however many and however slow.
        const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
        options.get = [deadline](const std::string& url,
                                 const std::optional<std::string>& agent) -> std::optional<std::string> {
            auto through = net::agent_until(deadline);
            if (!through) return std::nullopt;
            auto body = net::get_as(url, agent, *through);
            if (!body.ok()) return std::nullopt;
            return text_of(std::move(body.value()));
        };
    }
    design_core::FileLoader::Fetch fetch;
    if (options.fetch) {
        auto ranges_lock = std::make_shared<std::mutex>();
        fetch = [options, ranges, ranges_lock](std::string_view absolute) -> std::optional<design_core::LoadedSheet> {
            std::string url(absolute);
            if (url.find(options.fonts_host) != std::string::npos) {
                if (auto browser = options.get(url, std::string(desktop_browser_agent)); browser && ranges) {
                    const std::lock_guard lock(*ranges_lock);
                    record_ranges(*browser, *ranges);
                }
            }
            auto body = options.get(url, std::nullopt);
            if (!body) return std::nullopt;
            return design_core::LoadedSheet{std::move(*body), url};
        };
    }
    std::unique_ptr<design_core::Loader> loader;
    auto ahead = std::make_shared<AheadSheets>();
    design_core::FileLoader::Fetch served = fetch ? serving(ahead, fetch) : fetch;
    if (!base_folder) loader = std::make_unique<RemoteOnly>(std::move(served));
    else loader = std::make_unique<design_core::FileLoader>(*base_folder, std::move(served));
    if (!fetch) return loader;
    return std::make_unique<Prefetching>(std::move(loader), std::move(ahead), std::move(fetch));
}

namespace {

// A foreign page imported with its sheets (from its folder, or the web as allowed) and its font faces.
struct ForeignPage {
    design_core::import::Imported imported;
    std::vector<WebFont> fonts;
};

ForeignPage import_foreign(std::string_view html, const std::optional<std::string>& base, PagePlacement placement,
                           SheetFetchOptions sheets) {
    const bool fetch = sheets.fetch;
    auto ranges = std::make_shared<FontRanges>();
    design_core::import::ImportOptions options;
    options.loader = page_loader(base, std::move(sheets), ranges);
    options.page_import = true;
    options.fit_content = placement != PagePlacement::Page;
    ForeignPage page{design_core::import::import(html, options), {}};
    // NOTE: remote fonts load only while the web may be asked, like remote sheets; a file's own font
    // files load whenever it has a folder.
    if (base || fetch) page.fonts = webfonts::download(page.imported.font_faces, base, *ranges, fetch);
    return page;
}

const std::string* attribute(const design_core::ParsedNode& node, std::string_view name) {
    for (const auto& [key, value] : node.attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

bool has_attribute(const design_core::ParsedNode& node, std::string_view name) {
    return attribute(node, name) != nullptr;
}

// A length in pixels of the style ("0" counts), else 0.
float px_of(const design_core::Style& style, std::string_view property) {
    std::optional<std::string> value = style.get(property);
    if (!value) return 0;
    std::string_view text = trim(*value, white_space);
    if (text.ends_with("px")) text.remove_suffix(2);
    return design_core::parse_decimal(text).value_or(0);
}

std::string fmt_px(float value) {
    std::ostringstream out;
    out << value << "px";
    return out.str();
}

// The width the page frame gives its children: its pixel width less its pixel paddings and borders.
std::optional<float> content_width(const design_core::ParsedNode& frame) {
    const design_core::Dim* width = frame.style.width();
    if (width == nullptr || !width->is(design_core::Dim::Kind::Px)) return std::nullopt;
    float room = width->number();
    for (std::string_view side : {"padding-left", "padding-right", "border-left-width", "border-right-width"})
        room -= px_of(frame.style, side);
    return room;
}

// Why the `index`-th top-level node of a page of placed children cannot be an artboard, if it cannot;
// `page_count` grows to hold the page it names.
std::optional<std::string> artboard_refusal(const design_core::ParsedNode& node, std::size_t index,
                                            std::size_t& page_count) {
    const std::string which = "The page places its artboards with data-canvas-x and data-canvas-y, but its top-level "
                              "node " + std::to_string(index + 1) + " (<" + node.tag + ">) ";
    for (std::string_view name : {"data-canvas-x", "data-canvas-y"}) {
        const std::string* value = attribute(node, name);
        if (value == nullptr) return which + "has no " + std::string(name);
        std::optional<float> number = design_core::parse_decimal(*value);
        if (!number || !std::isfinite(*number))
            return which + "has " + std::string(name) + "=\"" + *value + "\", which is no number";
    }
    if (const std::string* value = attribute(node, "data-page")) {
        std::string_view digits = *value;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        std::size_t number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number >= most_pages)
            return which + "has data-page=\"" + *value + "\", which is no page number from 0 to " +
                   std::to_string(most_pages - 1);
        page_count = std::max(page_count, number + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> base_folder(std::string_view path) {
    if (path.empty()) return std::nullopt;
    std::string folder = parent(path);
    return folder.empty() ? std::string(".") : folder;
}

PageImport import_page(std::string_view html, std::optional<std::string> base, PagePlacement placement,
                       SheetFetchOptions sheets) {
    // The design's own form reads back as written: no sheets, no fonts, URLs as they stand.
    if (design_core::html::is_stored_form(html)) {
        design_core::import::Imported stored = design_core::html::parse_html_document(html);
        std::vector<std::string> left_out = design_core::html::script_left_out(stored);
        return PageImport{std::move(stored.nodes), {}, std::move(stored.theme), {}, stored.root_font_size,
                          std::move(left_out)};
    }
    ForeignPage page = import_foreign(html, base, placement, std::move(sheets));
    design_core::Theme theme = std::move(page.imported.theme);
    const float root_font_size = page.imported.root_font_size;
    std::vector<std::string> left_out = design_core::html::script_left_out(page.imported);
    // The page's roots, placed as asked, their URLs made absolute against the page's folder.
    std::vector<design_core::ParsedNode> roots = roots_for(std::move(page.imported), placement);
    if (base) design_core::import::rewrite_urls(roots, design_core::import::absolutize_urls(*base));
    // The roots, fonts, theme and root font size.
    return PageImport{std::move(roots), std::move(page.fonts), std::move(theme), {}, root_font_size, std::move(left_out)};
}

FileImport import_page_document(std::string_view html, std::optional<std::string> base, bool fetch) {
    if (design_core::html::is_stored_form(html)) return import_page(html, std::move(base), PagePlacement::Page, fetch);
    SheetFetchOptions sheets;
    sheets.fetch = fetch;
    ForeignPage page = import_foreign(html, base, PagePlacement::Page, std::move(sheets));
    design_core::Theme theme = std::move(page.imported.theme);
    const float root_font_size = page.imported.root_font_size;
    std::vector<std::string> left_out = design_core::html::script_left_out(page.imported);
    // A page with no placed child is one page frame, as any page.
    std::vector<design_core::ParsedNode>& top = page.imported.nodes;
    const bool placed = std::any_of(top.begin(), top.end(), [](const design_core::ParsedNode& node) {
        return has_attribute(node, "data-canvas-x") || has_attribute(node, "data-canvas-y");
    });
    std::vector<std::string> pages;
    std::vector<design_core::ParsedNode> roots;
    if (!placed) {
        roots = roots_for(std::move(page.imported), PagePlacement::Page);
    } else {
        // Every top-level node an artboard at its place, as wide as the page makes it.
        const std::optional<float> room = page.imported.page ? content_width(*page.imported.page) : std::nullopt;
        std::size_t page_count = 1;
        for (std::size_t i = 0; i < top.size(); ++i) {
            auto refused = artboard_refusal(top[i], i, page_count);
            if (refused) return design_core::err(std::move(*refused));
            if (room && !top[i].style.width()) {
                const float width = *room - px_of(top[i].style, "margin-left") - px_of(top[i].style, "margin-right");
                top[i].style.set("width", fmt_px(std::max(width, 0.0f)));
            }
        }
        if (page_count > 1) {
            for (std::size_t i = 0; i < page_count; ++i) pages.push_back("Page " + std::to_string(i + 1));
        }
        roots = std::move(top);
    }
    if (base) design_core::import::rewrite_urls(roots, design_core::import::absolutize_urls(*base));
    return PageImport{std::move(roots), std::move(page.fonts), std::move(theme), std::move(pages), root_font_size,
                      std::move(left_out)};
}

PageImport import_page(std::string_view html, std::optional<std::string> base, PagePlacement placement, bool fetch) {
    SheetFetchOptions sheets;
    sheets.fetch = fetch;
    return import_page(html, std::move(base), placement, std::move(sheets));
}

void import_html(Editor& editor, std::optional<std::string_view> path, PageImport page) {
    Editor::Update update(editor);
    // The document from the page.
    editor.document = document_from_parsed(page.nodes, std::move(page.theme), page.pages);
    editor.document.set_root_font_size(page.root_font_size);
    // A fresh layout engine.
    editor.layout = std::make_unique<design_core::LayoutEngine>("system-ui, sans-serif");
    // No cache of the document before, nothing selected.
    editor.reset_caches();
    editor.selection.clear();
    // The page's web fonts.
    editor.add_web_fonts(std::move(page.fonts));
    // The key goes with its bytes wiped.
    editor.path.reset();
    editor.key_slot.reset();
    editor.images.folder = path ? base_folder(*path) : std::nullopt;
    editor.name = path ? std::optional(stem(*path)) : std::nullopt;
    if (editor.name && editor.name->empty()) editor.name.reset();
    // Nothing unsaved yet; the view fits the content.
    editor.saved_revision = editor.document.version();
    editor.zoom_to_fit();
    // Views and observers hear of the change.
    editor.changed();
}

FileImport read_page_file(std::string_view path, bool fetch) {
    // The file, read within the design file limit.
    auto bytes = read_bounded(path, design_file_limit);
    if (!bytes.ok()) return design_core::err(bytes.error());
    // Text, not binary bytes, decoded as the page declares.
    if (!images::is_utf8(bytes.value()) && design_core::html::looks_binary(bytes.value()))
        return design_core::err(file_name(path) + " is not an HTML file");
    std::string text = design_core::html::decode_page(bytes.value()).text;
    // A component is evaluated into its page first.
    if (is_component_path(path)) {
        auto html = component_html_with(text, path, fetch);
        if (!html.ok()) return design_core::err(html.error());
        text = std::move(html.value());
    }
    // The page imported.
    return import_page_document(text, base_folder(path), fetch);
}

std::vector<std::string> place_page_imports(Editor& editor, const std::vector<std::string>& paths,
                                            std::vector<FileImport> imports, std::optional<design_core::Point> at) {
    Editor::Update update(editor);
    // One checkpoint for all the files.
    editor.document.checkpoint();
    std::vector<std::string> failures;
    std::vector<design_core::NodeId> inserted;
    for (std::size_t i = 0; i < imports.size(); ++i) {
        // Each page in turn: a failure noted, or its fonts added and its nodes inserted in a row.
        const std::string path = i < paths.size() ? paths[i] : std::string();
        if (!imports[i].ok()) {
            failures.push_back(imports[i].error());
            continue;
        }
        PageImport& page = imports[i].value();
        editor.add_web_fonts(std::move(page.fonts));
        if (!at) at = next_free(editor);
        auto ids = design_core::ops::insert_themed(editor.document, std::nullopt, design_core::ops::InsertMode::Append,
                                                   page.nodes, page.theme, *at);
        if (!ids.ok()) {
            failures.push_back(file_name(path) + ": " + ids.error().message);
            at.reset();
            continue;
        }
        const std::string name = stem(path);
        float widest = 0;
        for (design_core::NodeId id : ids.value()) {
            design_core::Node* node = nullptr;
            if (const design_core::Node* seen = editor.document.get(id); seen && seen->name == page_frame_name)
                node = editor.document.node_mut(id);
            if (node) node->name = name.empty() ? std::nullopt : std::optional(name);
            widest = std::max(widest, pixel_width(editor.document, id).value_or(0));
        }
        inserted.insert(inserted.end(), ids.value().begin(), ids.value().end());
        at->x += std::max(widest, 400.0f) + 80;
    }
    // Nothing inserted drops the checkpoint; otherwise the new nodes are selected and shown.
    if (inserted.empty()) {
        editor.document.discard_checkpoint();
        return failures;
    }
    editor.changed();
    editor.select(inserted);
    editor.zoom_to_fit(inserted);
    return failures;
}

void import_files(EditorHandle editor, std::vector<std::string> paths, std::optional<design_core::Point> at,
                  std::shared_ptr<WindowSide> window) {
    // Fetching follows the setting.
    const bool fetch = Settings::fetch_from_web();
    // Pictures and pages apart.
    std::vector<std::string> pictures, pages;
    for (std::string& path : paths) (media::is_media_path(path) ? pictures : pages).push_back(std::move(path));
    // Each group on its own, as its own undo step.
    if (!pictures.empty()) import_pictures(editor, std::move(pictures), window).detach();
    if (!pages.empty()) import_pages(editor, std::move(pages), fetch, at, window).detach();
}

}  // namespace olvik::file
