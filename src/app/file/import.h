#pragma once
// Files that are not sealed designs made into designs: which paths are components and pages, the loader
// of a page's style sheets with the program's fetch rules, one HTML page imported as nodes with its web
// fonts and tokens, a page made an editor's whole design, and files dropped or chosen added to a design.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/window_side.h"
#include "app/net/webfonts.h"
#include "app/text/web_font.h"
#include "design-core/base/geometry.h"
#include "design-core/base/result.h"
#include "design-core/document/parsed_node.h"
#include "design-core/style/theme.h"
#include "design-core/stylesheet/stylesheet.h"

namespace olvik {
class Editor;
using EditorHandle = std::shared_ptr<Editor>;
}  // namespace olvik

namespace olvik::file {

// The extension (ASCII case-insensitive) is js, ts, jsx, tsx or mjs.
bool is_component_path(std::string_view path);
// A component path, or htm / html.
bool is_importable_path(std::string_view path);

using UnicodeRanges = std::vector<UnicodeRange>;

// The ranges each font family covers, as the Google Fonts CSS service lists them for a desktop browser.
using FontRanges = webfonts::RangesMap;

struct SheetFetchOptions {
    // The fetch_from_web setting: off, no sheet is asked of the web.
    bool fetch = false;
    // The host name of the Google Fonts CSS service.
    std::string fonts_host = "fonts.googleapis.com";
    // Every web sheet of the page is fetched within this time of the page's loader being made, side by
    // side where the page links several.
    std::chrono::milliseconds time_limit{30'000};
    // GET with an optional User-Agent (the program's HTTP client by default, held to `time_limit`).
    std::function<std::optional<std::string>(const std::string& url, const std::optional<std::string>& user_agent)> get;
};

// The desktop-browser agent the font service is asked with, so its answer lists every face's ranges.
inline constexpr const char* desktop_browser_agent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/156.0.0.0 Safari/537.36";

// The loader of one imported page's sheets. With a base folder, local sheets load from inside it only
// (design-core's FileLoader); without one (pasted HTML) no local sheet loads at all. Remote sheets go
// through the fetch rules above, the ones a page links fetched side by side before they are read;
// font-service answers fill `ranges`.
std::unique_ptr<design_core::Loader> page_loader(std::optional<std::string> base_folder, SheetFetchOptions options,
                                                 std::shared_ptr<FontRanges> ranges);

// Which roots a page import hands back, and whether the page frame keeps the body's margins.
enum class PagePlacement {
    Page,   // the page frame alone when one was built, else the top-level nodes; margins kept
    Nodes,  // the top-level nodes; a page frame is dropped
    Auto,   // as Frame when the source was a fragment, else as Page's choice without the margins
    Frame,  // the single top-level node when it has a pixel width, else the page frame
};

// One imported HTML page: the roots to place, the web fonts its @font-face rules named that loaded, and
// the tokens it declares.
struct PageImport {
    std::vector<design_core::ParsedNode> nodes;
    std::vector<WebFont> fonts;
    design_core::Theme theme;
    // The design's page names when the page spreads its artboards over several (`data-page`); none for
    // one page.
    std::vector<std::string> pages;
    float root_font_size = 16;  // the page's root element's, which its rem units are against
    // What the design did not take from the page because it would run script, one sentence a kind.
    std::vector<std::string> left_out;
};

// The folder a page's relative references resolve in: the path without its last component ("." for a
// bare file name, which is relative to the working folder); none for an empty path.
std::optional<std::string> base_folder(std::string_view path);

// Imports one page; never fails. Stored-form text is read back as it was written. A foreign page loads
// its sheets through `page_loader` (local ones from `base` only) and its fonts: local font files when
// there is a base folder, remote ones only while `sheets.fetch` allows the web; relative URLs are made
// paths in `base`. Blocking: runs on the background executor.
PageImport import_page(std::string_view html, std::optional<std::string> base, PagePlacement placement,
                       SheetFetchOptions sheets);
PageImport import_page(std::string_view html, std::optional<std::string> base, PagePlacement placement, bool fetch);

// What one page or component file became: its import, or the line its failure adds to the notice.
using FileImport = design_core::Result<PageImport, std::string>;

// As `import_page` with `PagePlacement::Page`, for a page that becomes a design or joins one. A foreign
// page whose body children stand at canvas places (`data-canvas-x` and `data-canvas-y`) gives one
// artboard per child at its place, on the page its `data-page` numbers (from 0), each as the page
// styles it; such a page is refused, saying why, when a top-level node has no place, a place is no
// number, or a `data-page` is no page number below `most_pages`.
FileImport import_page_document(std::string_view html, std::optional<std::string> base, bool fetch);
inline constexpr std::size_t most_pages = 256;

// Makes the page the editor's whole design, in one update: a fresh layout, caches dropped, the page's
// fonts registered, no file and no file key (its bytes wiped), named after the stem of `path`, saved at
// its revision, fitted to the view once laid out.
void import_html(Editor& editor, std::optional<std::string_view> path, PageImport page);

// The background half of importing pages and components: each read (512 MiB at most), a component
// rendered to HTML, then imported with its folder as base. Blocking.
FileImport read_page_file(std::string_view path, bool fetch);

// The UI half: the imports placed as canvas roots side by side from `at` (or the next free place), as
// one undo step, then selected and fitted; a page frame takes its file's stem as layer name. Answers
// the failure lines, in order. Nothing inserted leaves no undo step.
std::vector<std::string> place_page_imports(Editor& editor, const std::vector<std::string>& paths,
                                            std::vector<FileImport> imports, std::optional<design_core::Point> at);

// Adds files to an open design and returns at once: pictures read in the background and inserted as
// one undo step, pages and components as another; each group's failures are one error notice in
// `window`. The fetch_from_web setting is read once for the whole import.
void import_files(EditorHandle editor, std::vector<std::string> paths, std::optional<design_core::Point> at,
                  std::shared_ptr<WindowSide> window);

}  // namespace olvik::file
