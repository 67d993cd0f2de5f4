#pragma once
// A design as the named entries of its .olvik file and back: document.html (the stored HTML form),
// view.json, pages.json, assets/<source> per embedded image, fonts/<index> per web font and fonts.json.
// The JSON entries are compact, keys in a fixed order, numbers in the shortest form that reads back.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/text/web_font.h"
#include "design-core/base/result.h"
#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/style/theme.h"
#include "design-file/container.h"
#include "images/image_store.h"

namespace olvik {
class Editor;
}

namespace olvik::file {

template <typename T>
using Result = design_core::Result<T, std::string>;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

using olvik::WebFont;
using images::EmbedSource;

// The camera and page a design is saved with.
struct ViewRecord {
    float zoom = 1.0f;
    float pan_x = 0.0f;
    float pan_y = 0.0f;
    std::size_t page = 0;
    std::optional<std::string> canvas;  // the canvas colour as CSS text
};

// A JSON number as Python's repr writes a float: the shortest digits that read back to the same
// double; null when not finite.
std::string json_number(double value);

std::string view_json(const ViewRecord& view);
std::string pages_json(const std::vector<std::string>& names);
std::string fonts_json(const std::vector<WebFont>& fonts);

// The stored HTML form of a whole document (all pages, no node ids) under a default font family and a
// title. design_core::html::document_to_html unless replaced; an empty writer puts that one back.
using StoredHtmlWriter =
    std::function<std::string(const design_core::Document&, std::string_view default_font, std::string_view title)>;
void set_stored_html_writer(StoredHtmlWriter writer);

// Everything a save needs, copied on the UI thread: node data shared copy-on-write, bytes shared.
struct SaveSnapshot {
    design_core::Document document;
    std::string default_font;
    std::string title;
    std::string view_json;
    std::string pages_json;
    std::vector<std::pair<std::string, EmbedSource>> images;
    std::vector<WebFont> fonts;
    std::uint64_t revision = 0;
};

// Copies what a save needs out of the editor: the view and page names as their JSON texts, the images
// to embed (each source once, in document order; nothing is read from disk), the web fonts and the
// document's revision. UI thread; copies no node data.
SaveSnapshot snapshot(const Editor& editor, std::string_view title);

// The largest design file that opening reads.
inline constexpr std::uint64_t largest_design_file = 536870912;

// Images a save had to read from local files, to keep in the editor for later saves.
using ReadImages = std::vector<std::pair<std::string, SharedBytes>>;

// Writes the entries, seals them with `key` and writes the file atomically. Runs off the UI thread.
// Refuses, writing nothing, a sealed file larger than `largest_file`.
Result<ReadImages> write_olvik(const SaveSnapshot& snapshot, const design_file::FileKey& key, const std::string& path,
                               std::uint64_t largest_file = largest_design_file);

// An opened file made ready for an editor: the new document, its web fonts, the view record when it
// was valid JSON, and the embedded images by source.
struct PreparedBundle {
    design_core::Document document;
    std::vector<WebFont> fonts;
    std::optional<nlohmann::json> view;
    std::map<std::string, SharedBytes> images;
};

// Fails only without document.html or when it is not UTF-8; every other defect takes the defaults.
// Runs off the UI thread.
Result<PreparedBundle> prepare_bundle(design_file::Bundle bundle);

// A document with pages from the parsed roots of the stored form: each root on the page its data-page
// names (page 0 when it names none that exists), placed along one row unless it keeps its own canvas
// position.
design_core::Document document_from_parsed(const std::vector<design_core::ParsedNode>& roots,
                                           design_core::Theme theme, const std::vector<std::string>& page_names);

// Installs an opened design into the editor: document, current page, camera, images, web fonts, path,
// base folder and the key (with the keyring generation it belongs to) that opened it; the design
// counts as saved. UI thread.
void apply_bundle(Editor& editor, std::string_view path, PreparedBundle prepared, design_file::FileKey key,
                  std::uint64_t generation);

}  // namespace olvik::file
