#pragma once
// What a file import needs before the page import itself: which paths are components and pages, and
// the loader of a page's style sheets with the program's fetch rules.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/stylesheet/stylesheet.h"

namespace olvik::file {

// The extension (ASCII case-insensitive) is js, ts, jsx, tsx or mjs.
bool is_component_path(std::string_view path);
// A component path, or htm / html.
bool is_importable_path(std::string_view path);

using UnicodeRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A CSS unicode-range value ("U+0000-00FF, U+0131, U+4??") as (first, last) pairs; malformed items are
// left out (css-fonts-4 §4.5).
UnicodeRanges unicode_ranges(std::string_view value);

// The ranges each font family covers, as the Google Fonts CSS service lists them for a desktop browser.
using FontRanges = std::map<std::string, UnicodeRanges>;

struct SheetFetchOptions {
    // The fetch_from_web setting: off, no sheet is asked of the web.
    bool fetch = false;
    // The host name of the Google Fonts CSS service.
    std::string fonts_host = "fonts.googleapis.com";
    // GET with an optional User-Agent (the program's HTTP client by default).
    std::function<std::optional<std::string>(const std::string& url, const std::optional<std::string>& user_agent)> get;
};

// The desktop-browser agent the font service is asked with, so its answer lists every face's ranges.
inline constexpr const char* desktop_browser_agent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/156.0.0.0 Safari/537.36";

// The loader of one imported page's sheets. With a base folder, local sheets load from inside it only
// (design-core's FileLoader); without one (pasted HTML) no local sheet loads at all. Remote sheets go
// through the fetch rules above; font-service answers fill `ranges`.
std::unique_ptr<design_core::Loader> page_loader(std::optional<std::string> base_folder, SheetFetchOptions options,
                                                 std::shared_ptr<FontRanges> ranges);

}  // namespace olvik::file
