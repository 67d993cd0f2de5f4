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

#include "design-core/base/result.h"
#include "design-core/document/document.h"
#include "design-file/container.h"

namespace olvik::file {

template <typename T>
using Result = design_core::Result<T, std::string>;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A web font of the design: its family, its face's name, the code points it covers and its file.
// FIXME: the editor's web-font store type takes this over.
struct WebFont {
    std::string family;
    std::string name;
    std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> coverage;
    SharedBytes bytes;
};

// An image to embed: the bytes the image store holds, or the local file they came from.
using EmbedSource = std::variant<SharedBytes, std::string>;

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

// The largest design file that opening reads.
inline constexpr std::uint64_t largest_design_file = 536870912;

// Images a save had to read from local files, to keep in the editor for later saves.
using ReadImages = std::vector<std::pair<std::string, SharedBytes>>;

// Writes the entries, seals them with `key` and writes the file atomically. Runs off the UI thread.
// Refuses, writing nothing, a sealed file larger than `largest_file`.
Result<ReadImages> write_olvik(const SaveSnapshot& snapshot, const design_file::FileKey& key, const std::string& path,
                               std::uint64_t largest_file = largest_design_file);

// Whether bytes start like a picture the image store decodes (PNG, JPEG, GIF, WebP, BMP, TIFF, QOI,
// OpenEXR, AVIF/HEIF, ICO, SVG). FIXME: the image store's own test takes this over.
bool looks_like_image(std::span<const std::uint8_t> bytes);

// An opened file's entries made ready for a document: the stored HTML (wiped when released), the page
// names, the view record, the web fonts and the embedded images.
struct PreparedEntries {
    design_file::SecretBytes document_html;
    std::vector<std::string> page_names;
    std::optional<nlohmann::json> view;
    std::optional<std::string> canvas;  // the view's canvas colour text, when it is a string
    std::vector<WebFont> fonts;
    std::map<std::string, SharedBytes> images;
};

Result<PreparedEntries> prepare_entries(design_file::Bundle bundle);

}  // namespace olvik::file
