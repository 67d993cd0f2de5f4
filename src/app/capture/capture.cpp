#include "app/capture/capture.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "app/async/executor.h"
#include "app/disk/paths.h"
#include "app/net/api.h"
#include "app/net/page_fetch.h"
#include "app/net/webfonts.h"
#include "design-core/css/quote.h"
#include "design-core/css/value.h"
#include "design-core/html/encoding.h"
#include "design-core/import/import.h"
#include "design-core/import/urls.h"

namespace olvik::capture {

namespace {

using Clock = std::chrono::steady_clock;
using design_core::Declaration;
using design_core::trim_ws;

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && design_core::ascii_iequals(text.substr(0, prefix.size()), prefix);
}

// The first "url(" at or after `from`, in any ASCII case (css-syntax-3 §4.3.4 compares function names
// that way).
std::size_t find_url_call(std::string_view text, std::size_t from) {
    for (std::size_t at = from; at + 4 <= text.size(); ++at) {
        if (starts_with_ci(text.substr(at), "url(")) return at;
    }
    return std::string_view::npos;
}

// Does the reference begin with a scheme (RFC 3986 §3.1: a letter, then letters, digits, "+", "-" or
// ".", then ":")?
bool has_scheme(std::string_view reference) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (reference.empty() || !letter(reference[0])) return false;
    for (char c : reference.substr(1)) {
        if (c == ':') return true;
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// A fetched style sheet's text as CSS Syntax 3 §3.2 decodes it: a byte order mark's encoding, else the
// answer's charset, else the encoding an `@charset "...";` at the very start names (UTF-16 read as
// UTF-8), else the page's own encoding; UTF-8 when none of them names one.
std::string sheet_text(const net::Bytes& bytes, std::string_view content_type, std::string_view page_encoding) {
    const std::span<const std::uint8_t> all(bytes.data(), bytes.size());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) return design_core::html::decode(all.subspan(3), "UTF-8");
    if (text.starts_with("\xFE\xFF")) return design_core::html::decode(all.subspan(2), "UTF-16BE");
    if (text.starts_with("\xFF\xFE")) return design_core::html::decode(all.subspan(2), "UTF-16LE");
    std::optional<std::string_view> encoding = design_core::html::content_type_encoding(content_type);
    constexpr std::string_view rule = "@charset \"";
    if (!encoding && text.starts_with(rule)) {
        const std::size_t end = text.find("\";", rule.size());
        if (end != std::string_view::npos && end - rule.size() <= 64) {
            encoding = design_core::html::encoding_for_label(text.substr(rule.size(), end - rule.size()));
            if (encoding == "UTF-16BE" || encoding == "UTF-16LE") encoding = "UTF-8";
        }
    }
    if (!encoding && !page_encoding.empty()) encoding = page_encoding;
    return design_core::html::decode(all, encoding.value_or("UTF-8"));
}

Clock::time_point deadline_after(std::chrono::milliseconds limit) {
    const auto now = Clock::now();
    if (limit >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + limit;
}

// The unicode-range pairs of each family, gathered over the rules that name it.
webfonts::RangesMap declared_ranges(const std::vector<std::vector<Declaration>>& rules) {
    webfonts::RangesMap ranges;
    for (const auto& rule : rules) {
        const Declaration* family = nullptr;
        const Declaration* range = nullptr;
        for (const Declaration& d : rule) {
            if (d.name == "font-family") family = &d;
            if (d.name == "unicode-range") range = &d;
        }
        if (family == nullptr || range == nullptr) continue;
        auto pairs = webfonts::unicode_ranges(range->value);
        auto& entry = ranges[std::string(webfonts::descriptor_family(family->value))];
        entry.insert(entry.end(), pairs.begin(), pairs.end());
    }
    return ranges;
}

// The fonts of the rules, one rule at a time so that the deadline is looked at between them; a source
// that an earlier rule already tried is not fetched again.
std::vector<WebFont> download_fonts(const std::vector<std::vector<Declaration>>& rules,
                                    Clock::time_point deadline) {
    const webfonts::RangesMap ranges = declared_ranges(rules);
    std::vector<WebFont> fonts;
    std::set<std::string, std::less<>> tried;
    for (const auto& rule : rules) {
        if (Clock::now() >= deadline) break;
        std::vector<std::string> sources;
        for (const Declaration& d : rule) {
            if (d.name == "src") sources = webfonts::candidates(trim_ws(d.value));
        }
        bool fresh = false;
        for (std::string& source : sources) fresh = tried.insert(std::move(source)).second || fresh;
        if (!fresh) continue;
        // No base folder: a page from the web never reads files of this machine.
        for (WebFont& font : webfonts::download({rule}, std::nullopt, ranges))
            fonts.push_back(std::move(font));
    }
    return fonts;
}

}  // namespace

std::optional<std::string> resolve(std::string_view base, std::string_view reference) {
    // An empty reference stays.
    reference = trim_ws(reference);
    if (reference.empty()) return std::nullopt;
    // Fragments and references usable as they stand stay.
    if (reference.starts_with('#')) return std::nullopt;
    for (std::string_view kept : {"data:", "javascript:", "http://", "https://"}) {
        if (starts_with_ci(reference, kept)) return std::nullopt;
    }
    // The base without its query and fragment, split into scheme and the rest.
    base = base.substr(0, base.find_first_of("#?"));
    const std::size_t separator = base.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view scheme = base.substr(0, separator);
    const std::string_view rest = base.substr(separator + 3);
    // A network-path reference takes the base's scheme.
    if (reference.starts_with("//")) return std::string(scheme) + "://" + std::string(reference.substr(2));
    // The origin.
    const std::string_view host = rest.substr(0, rest.find('/'));
    // The path: absolute, or joined to the base's directory.
    std::string path;
    if (reference.starts_with('/')) {
        path = reference;
    } else {
        const std::size_t last = rest.rfind('/');
        path = last == std::string_view::npos ? "/"
                                              : std::string(rest.substr(host.size(), last + 1 - host.size()));
        path += reference;
    }
    // The query and fragment are kept as written.
    const std::size_t split = path.find_first_of("?#");
    const std::string_view part = std::string_view(path).substr(0, split);
    const std::string_view suffix =
        split == std::string::npos ? std::string_view() : std::string_view(path).substr(split);
    // Dot segments: "." is dropped, ".." drops the last kept piece (never climbing above the root).
    std::vector<std::string_view> kept;
    std::size_t start = part.find('/') + 1;
    for (;;) {
        const std::size_t slash = part.find('/', start);
        const std::string_view piece =
            part.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (piece == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (piece != ".") {
            kept.push_back(piece);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // A path ending in a dot segment names a directory.
    // AD-HOC: not when nothing is kept, where the root's own "/" already ends the path ("O/" for "..",
    // where a second mark would make "O//", another address).
    const bool directory = !kept.empty() && (part.ends_with("/.") || part.ends_with("/.."));
    // Joined.
    std::string out(scheme);
    out.append("://").append(host).push_back('/');
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(kept[i]);
    }
    if (directory) out.push_back('/');
    out.append(suffix);
    return out;
}

std::string absolute_font_sources(std::string_view src, std::string_view base) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = find_url_call(src, pos);
        if (open == std::string_view::npos) {
            out.append(src.substr(pos));
            return out;
        }
        open += 4;
        out.append(src.substr(pos, open - pos));
        const std::size_t close = src.find(')', open);
        // An unclosed call takes the rest of the value, and stays unclosed.
        const std::string_view inner =
            src.substr(open, close == std::string_view::npos ? close : close - open);
        const std::string_view reference = design_core::strip_quotes(trim_ws(inner));
        out.push_back('"');
        if (auto absolute = resolve(base, reference)) {
            out.append(*absolute);
        } else {
            out.append(reference);
        }
        out.push_back('"');
        if (close == std::string_view::npos) return out;
        pos = close;
    }
}

WebLoader::WebLoader(std::string page_url, Clock::time_point deadline, std::string page_encoding)
    : page_url_(std::move(page_url)), deadline_(deadline), page_encoding_(std::move(page_encoding)) {}

std::optional<std::string> WebLoader::address_of(std::string_view url, std::string_view base) const {
    // Against the sheet that names it; the import gives no base for the page's own links and styles.
    // NOTE: an imported sheet's references are relative to that sheet (css-cascade-5 §2.1), not to the page.
    const std::string_view reference = trim_ws(url);
    if (reference.empty()) return std::nullopt;
    // AD-HOC: `resolve` reads "file:..." as a path on the page's server; a sheet named by another
    // scheme is not requested at all.
    if (has_scheme(reference) && !starts_with_ci(reference, "http://") &&
        !starts_with_ci(reference, "https://"))
        return std::nullopt;
    std::string address = resolve(base.empty() ? page_url_ : base, reference).value_or(std::string(reference));
    // Only the web: never file: or any other scheme.
    if (!address.starts_with("http://") && !address.starts_with("https://")) return std::nullopt;
    return address;
}

std::optional<design_core::LoadedSheet> WebLoader::fetch_sheet(const std::string& address) const {
    // The program's own user agent; a sheet larger than the import's whole budget would be dropped
    // anyway, so it is not read further.
    auto agent = net::agent_until(deadline_, design_core::MAX_IMPORTED_BYTES);
    if (!agent) return std::nullopt;
    auto got = net::get_as_located(address, std::nullopt, *agent);
    if (!got) return std::nullopt;
    return design_core::LoadedSheet{sheet_text(got->body, got->content_type, page_encoding_),
                                    got->url.empty() ? address : std::move(got->url)};
}

std::optional<design_core::LoadedSheet> WebLoader::stylesheet(std::string_view url, std::string_view base) {
    const std::optional<std::string> address = address_of(url, base);
    if (!address) return std::nullopt;
    if (auto ahead = prefetched_.find(*address); ahead != prefetched_.end()) {
        std::optional<design_core::LoadedSheet> sheet = std::move(ahead->second);
        prefetched_.erase(ahead);
        return sheet;
    }
    if (Clock::now() >= deadline_ || requests_ >= design_core::MAX_IMPORTED_SHEETS) return std::nullopt;
    ++requests_;
    return fetch_sheet(*address);
}

void WebLoader::prefetch(const std::vector<std::string>& hrefs, std::string_view base) {
    std::vector<std::string> addresses;
    for (const std::string& href : hrefs) {
        std::optional<std::string> address = address_of(href, base);
        if (!address || prefetched_.contains(*address) || requests_ >= design_core::MAX_IMPORTED_SHEETS) continue;
        ++requests_;
        prefetched_.emplace(*address, std::nullopt);
        addresses.push_back(std::move(*address));
    }
    std::vector<std::optional<design_core::LoadedSheet>> sheets(addresses.size());
    net::side_by_side(addresses.size(), [&](std::size_t i) { sheets[i] = fetch_sheet(addresses[i]); });
    for (std::size_t i = 0; i < addresses.size(); ++i) prefetched_[addresses[i]] = std::move(sheets[i]);
}

design_core::Result<Capture, std::string> fetch(std::string_view url, const CaptureOptions& options) {
    const Clock::time_point deadline = deadline_after(options.time_limit);
    // The page, as a desktop browser asks for it.
    auto agent = net::agent_until(deadline, net::body_limit);
    if (!agent) return design_core::err(std::string(url) + ": the capture's time limit has passed");
    auto page = net::get_as_located(url, std::string(browser_user_agent), *agent);
    if (!page) return design_core::err(std::move(page).error());
    // The page's references resolve against the address it finally came from (HTML §2.4.1, the
    // document's URL after redirects).
    std::string page_url = std::move(page->url);
    if (page_url.empty()) page_url = url.starts_with("//") ? "https:" + std::string(url) : std::string(url);

    // And 3. Decoded as a browser decodes it, the answer's charset first, and imported as a whole page
    // under the browser's default sheet.
    const design_core::html::DecodedPage decoded =
        design_core::html::decode_page(page->body, design_core::html::content_type_encoding(page->content_type));
    design_core::import::ImportOptions import_options;
    import_options.loader = std::make_shared<WebLoader>(page_url, deadline, std::string(decoded.encoding));
    import_options.media.width = options.width;
    import_options.media.height = options.height;
    import_options.media.resolution = options.scale;
    import_options.media.dark = options.dark;
    import_options.page_import = true;
    design_core::import::Imported imported =
        design_core::import::import(decoded.text, import_options);

    // Font sources made absolute.
    for (auto& rule : imported.font_faces) {
        for (Declaration& d : rule) {
            if (d.name == "src") d.value = absolute_font_sources(d.value, page_url);
        }
    }
    // The fonts.
    std::vector<WebFont> fonts = download_fonts(imported.font_faces, deadline);

    // The nodes, their references made absolute.
    std::vector<design_core::ParsedNode> nodes;
    if (imported.page) {
        nodes.push_back(std::move(*imported.page));
    } else {
        nodes = std::move(imported.nodes);
    }
    design_core::import::rewrite_urls(
        nodes, [&](std::string_view reference) { return resolve(page_url, reference); });

    // The capture: nodes, theme, fonts, title and the page's font faces.
    return Capture{std::move(nodes), std::move(imported.theme), std::move(fonts), std::move(imported.title),
                   std::move(imported.font_faces)};
}

async::Task<design_core::Result<Capture, std::string>> fetch_in_background(std::string url,
                                                                           CaptureOptions options) {
    // NOTE: the job copies the address: g++ 12 frees a coroutine parameter that a lambda captured by move
    // a second time when the coroutine ends.
    auto job = async::background([url, options] { return fetch(url, options); });
    co_return co_await std::move(job);
}

}  // namespace olvik::capture
