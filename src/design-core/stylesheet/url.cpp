// URLs of style sheets: resolving references against a sheet's base (RFC 3986 §5.2), rewriting the
// 'url()' references of declaration values, and the loader of local and remote imported sheets.

#include <fstream>
#include <system_error>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core {

namespace {

// ASCII letters only, whatever the locale, because this test decides what may begin a URL scheme.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The scheme of an absolute URL ('https' of 'https://a/b'); nothing for a relative reference or a path.
std::optional<std::string_view> scheme_of(std::string_view url) {
    if (url.empty() || !is_alpha(url[0])) return std::nullopt;
    for (std::size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') return url.substr(0, i);
        // A character that no scheme may hold ends the search, so a colon further on is not
        // mistaken for one: 'a/b:c' stops at the slash and counts as relative.
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::nullopt;
}

// The views point into the string given to `split_url`, which must outlive them. An absent part
// differs from an empty one: 'a?' has an empty query, and `resolve_url` writes its '?' back.
struct UrlParts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// RFC 3986 appendix B.
UrlParts split_url(std::string_view url) {
    UrlParts parts;
    if (auto scheme = scheme_of(url)) {
        parts.scheme = scheme;
        url.remove_prefix(scheme->size() + 1);
    }
    if (auto hash = url.find('#'); hash != std::string_view::npos) {
        parts.fragment = url.substr(hash + 1);
        url = url.substr(0, hash);
    }
    if (auto q = url.find('?'); q != std::string_view::npos) {
        parts.query = url.substr(q + 1);
        url = url.substr(0, q);
    }
    if (url.starts_with("//")) {
        auto slash = url.find('/', 2);
        parts.authority = url.substr(2, slash == std::string_view::npos ? slash : slash - 2);
        url = slash == std::string_view::npos ? url.substr(url.size()) : url.substr(slash);
    }
    parts.path = url;
    return parts;
}

// RFC 3986 §5.2.4.
std::string remove_dot_segments(std::string_view path) {
    // The leading slash is set aside so that '..' cannot remove it: '/../a' becomes '/a'.
    bool absolute = path.starts_with('/');
    if (absolute) path.remove_prefix(1);
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        std::string_view seg = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        bool last = slash == std::string_view::npos;
        if (seg == ".") {
            if (last) segments.emplace_back();
        } else if (seg == "..") {
            // A '..' with nothing left to remove is dropped. As the last segment it leaves an
            // empty one behind, which keeps the trailing slash: '/a/b/..' becomes '/a/'.
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else {
            segments.push_back(seg);
        }
        if (last) break;
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(segments[i]);
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a cut-off or malformed escape such as '%2' or '%zz' is copied
        // as it stands. '%20' gives 2 * 16 + 0 = 32, a space.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Compares path text without touching the disk, so both arguments must already be canonical. An
// empty relative path means that none exists between the two, for example because their roots
// differ.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::string resolve_url(std::string_view base, std::string_view reference) {
    if (base.empty() || scheme_of(reference)) return std::string(reference);
    UrlParts b = split_url(base);
    UrlParts r = split_url(reference);
    std::string path;
    std::optional<std::string_view> authority = b.authority;
    std::optional<std::string_view> query = r.query;
    if (r.authority) {
        authority = r.authority;
        path = remove_dot_segments(r.path);
    } else if (r.path.empty()) {
        path = std::string(b.path);
        if (!query) query = b.query;
    } else if (r.path.starts_with('/')) {
        path = remove_dot_segments(r.path);
    } else {
        std::string merged;
        if (b.authority && b.path.empty()) {
            merged = "/" + std::string(r.path);
        } else {
            // The reference replaces whatever follows the base's last slash: '../img/x.png'
            // against '/css/main.css' merges to '/css/../img/x.png', then reduces to '/img/x.png'.
            auto slash = b.path.rfind('/');
            merged = slash == std::string_view::npos ? std::string(r.path)
                                                     : std::string(b.path.substr(0, slash + 1)) + std::string(r.path);
        }
        path = remove_dot_segments(merged);
    }
    std::string out;
    // A reference with its own scheme has already returned, so the base's scheme applies even when
    // the reference brings its own authority, as '//host/x' does.
    if (b.scheme) out.append(*b.scheme).push_back(':');
    if (authority) out.append("//").append(*authority);
    out.append(path);
    if (query) out.append("?").append(*query);
    if (r.fragment) out.append("#").append(*r.fragment);
    return out;
}

std::string resolve_urls(std::string_view value, std::string_view base) {
    if (base.empty()) return std::string(value);
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i + 4 <= value.size()) {
        // The character before must not continue an identifier, or the end of a name like
        // 'my-url(' would match.
        if (!ascii_iequals(value.substr(i, 4), "url(") || (i > 0 && is_ident_char(value[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t j = i + 4;
        while (j < value.size() && is_ascii_ws(value[j])) ++j;
        char quote = j < value.size() && (value[j] == '"' || value[j] == '\'') ? value[j] : 0;
        std::size_t inner_start = quote ? j + 1 : j;
        std::size_t inner_end;
        if (quote) {
            inner_end = inner_start;
            while (inner_end < value.size() && value[inner_end] != quote) inner_end += value[inner_end] == '\\' ? 2 : 1;
            // A backslash skips two characters and may step past the end, hence '>='. An unclosed
            // reference stops the scan, and the final append copies the rest unchanged.
            if (inner_end >= value.size()) break;
        } else {
            inner_end = value.find(')', inner_start);
            if (inner_end == std::string_view::npos) break;
        }
        // The reference as CSS reads it: escapes resolved, so that writing it back escapes each once.
        std::string inner = unescape_css(trim_ws(value.substr(inner_start, inner_end - inner_start)));
        auto close = value.find(')', inner_end);
        if (close == std::string_view::npos) break;
        // A reference left alone does not move `copied`, so its original spelling goes out with
        // the next stretch of text.
        if (!inner.empty() && inner.front() != '#' && !scheme_of(inner)) {
            std::string resolved = resolve_url(base, inner);
            out.append(value.substr(copied, i - copied));
            out.append("url(\"");
            for (char c : resolved) {
                // The result is always written in double quotes, whatever the source used, so
                // these two characters need an escape.
                if (c == '"' || c == '\\') out.push_back('\\');
                out.push_back(c);
            }
            out.append("\")");
            copied = close + 1;
        }
        i = close + 1;
    }
    out.append(value.substr(copied));
    return out;
}

FileLoader::FileLoader(std::filesystem::path folder, Fetch fetch) : folder_(std::move(folder)), fetch_(std::move(fetch)) {}

std::optional<LoadedSheet> FileLoader::stylesheet(std::string_view url, std::string_view base) {
    std::string target = resolve_url(base, url);
    std::string local;
    if (auto scheme = scheme_of(target)) {
        std::string s = ascii_lower(*scheme);
        if (s == "http" || s == "https") {
            // Calling an empty `std::function` would throw.
            if (!fetch_) return std::nullopt;
            return fetch_(target);
        }
        if (s != "file") return std::nullopt;
        UrlParts parts = split_url(target);
        if (parts.authority && !parts.authority->empty() && *parts.authority != "localhost") return std::nullopt;
        // Decoding comes after the split, so an encoded '%23' or '%3F' stays part of the file
        // name, and before the folder check, so an encoded '..' is checked too.
        local = percent_decode(parts.path);
    } else {
        local = percent_decode(split_url(target).path);
    }

    std::error_code ec;
    std::filesystem::path path(local);
    if (path.is_relative()) path = folder_ / path;
    // Both sides are resolved through symbolic links; otherwise a folder reached through a link
    // would not match its own files.
    auto folder = std::filesystem::weakly_canonical(folder_, ec);
    if (ec) return std::nullopt;
    auto real = std::filesystem::weakly_canonical(path, ec);
    if (ec || !inside(folder, real) || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(real, ec);
    if (ec || size > MAX_IMPORTED_BYTES) return std::nullopt;

    std::ifstream in(real, std::ios::binary);
    if (!in) return std::nullopt;
    LoadedSheet sheet;
    sheet.text.resize(static_cast<std::size_t>(size));
    in.read(sheet.text.data(), static_cast<std::streamsize>(size));
    // Keeps only the bytes actually read, in case the file became shorter after its size was
    // taken.
    sheet.text.resize(static_cast<std::size_t>(in.gcount()));
    // The canonical path becomes the base for the sheet's own relative references.
    sheet.url = real.string();
    return sheet;
}

}  // namespace design_core
