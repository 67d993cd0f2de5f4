#pragma once
// Web page capture: the page at a URL downloaded as a desktop browser requests it, imported as design
// nodes with its style sheets (no script of the page runs), every relative reference of those nodes and
// of its @font-face sources made absolute against the page's address, and the fonts those rules name
// downloaded. `fetch` blocks on the network and must run on the background executor;
// `fetch_in_background` runs it there for a task on the UI thread.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/task.h"
#include "app/file/import.h"
#include "app/text/web_font.h"
#include "design-core/base/result.h"
#include "design-core/css/syntax.h"
#include "design-core/document/parsed_node.h"
#include "design-core/stylesheet/prefetch.h"
#include "design-core/style/theme.h"
#include "design-core/stylesheet/stylesheet.h"

namespace olvik::capture {

// The page is requested as this desktop browser, so that sites serve it what they serve people: the
// same one the import of files names for font services.
inline constexpr std::string_view browser_user_agent = file::desktop_browser_agent;

// How long the page and everything it pulls in (style sheets, fonts) may take together. Each request
// keeps the HTTP client's own time limit as well; once this one has passed, no further sheet or font is
// requested, so a page of endless or stalling resources ends instead of hanging.
inline constexpr std::chrono::milliseconds default_time_limit{90'000};

struct CaptureOptions {
    float width = 1440.0f;  // the viewport, CSS pixels
    float height = 900.0f;
    float scale = 1.0f;  // device pixels per CSS pixel
    bool dark = false;   // seen in the dark colour scheme
    std::chrono::milliseconds time_limit = default_time_limit;
};

struct Capture {
    // The page frame alone (or the page's top-level nodes when no frame was built), every image source
    // and background url() already absolute.
    std::vector<design_core::ParsedNode> nodes;
    design_core::Theme theme;         // the tokens and modes the page declares
    std::vector<WebFont> fonts;       // the fonts of its @font-face rules that could be downloaded
    std::optional<std::string> text;  // the page's title, as the import read it
    // The page's @font-face rules with their "src" sources made absolute, as the fonts were fetched.
    std::vector<std::vector<design_core::Declaration>> font_faces;
};

// The capture of the page at `url`, or the page download's failure text unchanged (such as
// "{url}: HTTP 404 Not Found"). Sheets and fonts that cannot be loaded are left out. Blocks: never on
// the UI thread.
design_core::Result<Capture, std::string> fetch(std::string_view url, const CaptureOptions& options);

// `fetch` on the background executor, resuming the awaiting task on the UI thread.
async::Task<design_core::Result<Capture, std::string>> fetch_in_background(std::string url,
                                                                           CaptureOptions options);

// `reference` as written in a page made absolute against the page's address `base`; nothing when it is
// to stay as written: empty, a fragment ("#..."), already absolute ("http://", "https://", in any
// case), "data:" or "javascript:", or when `base` has no "://". Simpler than RFC 3986 §5.2: a
// reference with another scheme (such as "mailto:") is read as a relative path, a query-only reference
// joins the base's directory, and a network-path reference ("//host/...") is not normalised.
std::optional<std::string> resolve(std::string_view base, std::string_view reference);

// A "src" descriptor with every url() reference made absolute against `base` (the reference itself
// where `resolve` gives nothing) and written between double quotes; format hints and the rest stay.
std::string absolute_font_sources(std::string_view src, std::string_view base);

// The style sheet loader of a capture: a linked or imported sheet resolved against the sheet that
// names it (the page for links and the page's own style elements), fetched only from an "http://" or
// "https://" address with the program's own user agent, within the capture's deadline and at most
// MAX_IMPORTED_SHEETS requests (failed ones count too, so a page of endless missing sheets ends).
// Anything else, and any failure, loads nothing, and the import goes on without that sheet. The page's
// linked sheets are fetched side by side when the import names them first.
class WebLoader final : public design_core::Loader, public design_core::SheetPrefetch {
  public:
    // `page_encoding`: the encoding the page was read in, which a sheet that names none is read in.
    explicit WebLoader(std::string page_url,
                       std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                       std::string page_encoding = "UTF-8");

    std::optional<design_core::LoadedSheet> stylesheet(std::string_view url, std::string_view base) override;
    void prefetch(const std::vector<std::string>& hrefs, std::string_view base) override;

    const std::string& page_url() const { return page_url_; }

  private:
    // The web address a reference names, when it may be requested.
    std::optional<std::string> address_of(std::string_view url, std::string_view base) const;
    std::optional<design_core::LoadedSheet> fetch_sheet(const std::string& address) const;

    std::string page_url_;
    std::chrono::steady_clock::time_point deadline_;
    std::string page_encoding_;
    std::size_t requests_ = 0;
    // Sheets fetched ahead, by address, each handed out once.
    std::map<std::string, std::optional<design_core::LoadedSheet>> prefetched_;
};

}  // namespace olvik::capture
