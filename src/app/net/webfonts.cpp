/*
 * Gets font files for page rules and passes new ones on to the text system. download walks the
 * rules, orders each rule's sources with candidates, reads them through fetch and keeps the first
 * whose bytes font_name can name; it touches no registration state. register_fonts then filters
 * such a list through unregistered, offers the rest to the text system and records their hashes
 * once it has accepted them. The Registered set carries over between calls, while the failed and
 * fetched tables last for a single download.
 */
#include "app/net/webfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/disk/disk.h"
#include "app/net/api.h"
#include "app/text/font_names.h"
#include "design-core/base/hash.h"
#include "design-core/css/value.h"

namespace olvik::webfonts {

namespace {

using design_core::trim_ws;

// Surrounding white space, then every surrounding quote character.
std::string_view unquote(std::string_view text) {
    // White space is trimmed once, before the quotes go, so blanks inside the quotes stay: "'A B
    // '" keeps the blank after B.
    text = trim_ws(text);
    while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
    return text;
}

// Searches from the back, since a later declaration in a rule overrides an earlier one of the same
// name. The pointer leads into the rule, so it is good only while the rule is unchanged, and it is
// null when the name does not occur.
const design_core::Declaration* last_named(const std::vector<design_core::Declaration>& rule,
                                           std::string_view name) {
    for (auto it = rule.rbegin(); it != rule.rend(); ++it) {
        if (it->name == name) return &*it;
    }
    return nullptr;
}

// The first place of a lower-case ASCII word in a text, ignoring ASCII case.
std::size_t find_ci(std::string_view text, std::string_view word) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                             [&](char a, char b) { return lower(a) == b; });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix just compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// RFC 2397: a base64 `data:` URL's bytes (RFC 4648 §4, padding required, no white space inside).
std::optional<text::FontBytes> data_url_bytes(std::string_view url) {
    std::string_view rest = url.substr(5);
    std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view header = rest.substr(0, comma);
    // The marker must end the header: "font/ttf;base64" passes, while a data URL in
    // percent-encoded form gives none.
    if (header.size() < 7 || header.substr(header.size() - 7) != ";base64") return std::nullopt;
    std::string_view payload = trim_ws(rest.substr(comma + 1));
    // Four characters decode to at most three bytes; the extra three cover a remainder shorter
    // than four, so 10 characters get 2 * 3 + 3 = 9 bytes.
    std::vector<std::uint8_t> bytes(payload.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, the decoder can report success after stopping at a foreign
    // character, hence the further test that it reached the end of the payload.
    if (sodium_base642bin(bytes.data(), bytes.size(), payload.data(), payload.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != payload.data() + payload.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return text::FontBytes::make(std::move(bytes));
}

// A local source: every leading "file://" removed, joined to the base (an absolute path stands alone).
std::optional<text::FontBytes> local_bytes(std::string_view url, const std::optional<std::string>& base) {
    // Without a base every local source is refused, an absolute path included.
    if (!base) return std::nullopt;
    while (starts_with(url, "file://")) url.remove_prefix(7);
    std::filesystem::path path = std::filesystem::path(*base) / std::filesystem::path(std::string(url));
    auto read = file::read_bounded(path.string(), kLocalFontLimit);
    if (!read) return std::nullopt;
    return text::FontBytes::make(std::move(read).value());
}

// Picks the way to read by the URL's prefix, heeding case. The web prefixes come first and return
// on their own, so with remote off a web URL never falls through to the disk.
std::optional<text::FontBytes> fetch(const std::string& url, const std::optional<std::string>& base, bool remote) {
    if (starts_with(url, "http://") || starts_with(url, "https://") || starts_with(url, "//")) {
        if (!remote) return std::nullopt;
        auto got = net::get_as(url);
        if (!got) return std::nullopt;
        return text::FontBytes::make(std::move(got).value());
    }
    if (starts_with(url, "data:")) return data_url_bytes(url);
    return local_bytes(url, base);
}

bool is_sfnt(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4) return false;
    std::string_view tag(reinterpret_cast<const char*>(bytes.data()), 4);
    // The first tag needs its length spelled out: it starts with a zero byte, at which a plain
    // literal would be cut to nothing.
    return tag == std::string_view("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

// One piece of a unicode-range value: "U+" and a hexadecimal start, optionally "-" and an end;
// "?" wildcards stand for 0 in the start and F in the end.
std::optional<std::uint32_t> hex_number(std::string text, char wildcard) {
    std::replace(text.begin(), text.end(), '?', wildcard);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = design_core::hex_value(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // Checked after each digit, so the 64-bit value cannot wrap however long the text is; nine
        // digits pass only when the first is zero.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<UnicodeRange> range_piece(std::string_view piece) {
    piece = trim_ws(piece);
    if (piece.size() < 2 || (piece[0] != 'U' && piece[0] != 'u') || piece[1] != '+') return std::nullopt;
    std::string_view rest = piece.substr(2);
    std::size_t dash = rest.find('-');
    std::string_view start = dash == std::string_view::npos ? rest : rest.substr(0, dash);
    std::string_view end = dash == std::string_view::npos ? rest : rest.substr(dash + 1);
    auto first = hex_number(std::string(start), '0');
    auto last = hex_number(std::string(end), 'F');
    if (!first || !last) return std::nullopt;
    return UnicodeRange{*first, *last};
}

}  // namespace

std::string_view descriptor_family(std::string_view value) {
    return unquote(value);
}

Registered& registered() {
    static Registered set;
    return set;
}

std::vector<std::string> candidates(std::string_view src) {
    struct Candidate {
        std::uint8_t rank;
        std::string url;
    };
    std::vector<Candidate> found;
    for (std::string_view part : design_core::split_commas(src)) {
        std::size_t open = find_ci(part, "url(");
        // Sources without a url(, such as local() names, are left out.
        if (open == std::string_view::npos) continue;
        std::string_view after = part.substr(open + 4);
        std::string url(unquote(after.substr(0, after.find(')'))));
        auto ends_with = [&](std::string_view suffix) {
            return url.size() >= suffix.size() &&
                   url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        std::uint8_t rank = 1;
        // The format words are looked for in the whole piece, ignoring case; the suffixes must
        // match in case and end the URL, so "a.ttf?v=1" without a format stays at rank 1.
        if (find_ci(part, "truetype") != std::string_view::npos ||
            find_ci(part, "opentype") != std::string_view::npos || ends_with(".ttf") || ends_with(".otf")) {
            rank = 0;
        } else if (find_ci(part, "woff2") != std::string_view::npos || ends_with(".woff2")) {
            rank = 2;
        }
        found.push_back({rank, std::move(url)});
    }
    // The sort must be stable to keep source order within a rank: a.woff2, b.ttf, c.woff, d.otf
    // come out as b.ttf, d.otf, c.woff, a.woff2.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
    std::vector<std::string> urls;
    urls.reserve(found.size());
    for (Candidate& c : found) urls.push_back(std::move(c.url));
    return urls;
}

std::vector<UnicodeRange> unicode_ranges(std::string_view value) {
    std::vector<UnicodeRange> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        std::size_t end = comma == std::string_view::npos ? value.size() : comma;
        if (auto pair = range_piece(value.substr(start, end - start))) out.push_back(*pair);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::optional<std::string> font_name(const text::FontBytes& bytes) {
    if (!bytes || !is_sfnt(*bytes)) return std::nullopt;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    std::optional<std::string> name;
    FT_Face face = nullptr;
    // FreeType reads straight from these bytes without copying them, so they must stay alive until
    // the face is done, and the face must go before its library.
    if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &face) == 0) {
        name = text::own_family_name(face);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return name;
}

std::vector<WebFont> download(const std::vector<std::vector<design_core::Declaration>>& rules,
                              const std::optional<std::string>& base, const RangesMap& ranges, bool remote) {
    std::vector<WebFont> fonts;
    // Each URL is asked once: a file that failed is not asked again, one that came is used again by
    // every rule naming it (two families may share one file).
    std::set<std::string, std::less<>> failed;
    std::map<std::string, std::pair<text::FontBytes, std::string>, std::less<>> fetched;
    for (const auto& rule : rules) {
        const design_core::Declaration* family_declaration = last_named(rule, "font-family");
        const design_core::Declaration* src = last_named(rule, "src");
        if (!family_declaration || !src) continue;
        std::string family(descriptor_family(family_declaration->value));
        // The rule's own unicode-range, else what the font service listed for the family.
        std::optional<std::vector<UnicodeRange>> font_ranges;
        // A unicode-range that is present but holds no valid piece gives an empty list here; it
        // does not fall back to the ranges of the family.
        if (const design_core::Declaration* range = last_named(rule, "unicode-range")) {
            font_ranges = unicode_ranges(trim_ws(range->value));
        } else if (auto found = ranges.find(family); found != ranges.end()) {
            font_ranges = found->second;
        }
        for (const std::string& url : candidates(trim_ws(src->value))) {
            if (failed.contains(url)) continue;
            auto known = fetched.find(url);
            if (known == fetched.end()) {
                std::optional<text::FontBytes> bytes = fetch(url, base, remote);
                // Bytes that are no usable font count as a failure just as a missing file does, so
                // the next candidate gets its turn.
                std::optional<std::string> name = bytes ? font_name(*bytes) : std::nullopt;
                if (!name) {
                    failed.insert(url);
                    continue;
                }
                known = fetched.emplace(url, std::make_pair(std::move(*bytes), std::move(*name))).first;
            }
            // The ranges can be moved out because the break below ends the rule at its first
            // usable source.
            fonts.push_back({family, known->second.second, std::move(font_ranges), known->second.first});
            break;
        }
    }
    return fonts;
}

std::uint64_t font_hash(const WebFont& font) {
    // Fonts without data all get the hash of empty input, so unregistered lets at most one of them
    // through.
    if (!font.data) return design_core::hash_bytes({});
    return design_core::hash_bytes(*font.data);
}

std::vector<std::pair<std::uint64_t, WebFont>> unregistered(const std::vector<WebFont>& fonts,
                                                            const Registered& registered) {
    std::vector<std::pair<std::uint64_t, WebFont>> out;
    std::unordered_set<std::uint64_t> seen;
    for (const WebFont& font : fonts) {
        std::uint64_t hash = font_hash(font);
        // The insert both tests and marks the hash, so of several fonts with equal bytes the first
        // in the list is kept, whatever family each one carries.
        if (registered.contains(hash) || !seen.insert(hash).second) continue;
        out.emplace_back(hash, font);
    }
    return out;
}

bool register_fonts(const std::vector<WebFont>& fonts, text::TextSystem& text_system,
                    Registered& registered) {
    std::vector<std::pair<std::uint64_t, WebFont>> kept = unregistered(fonts, registered);
    if (kept.empty()) return false;
    std::vector<text::FontBytes> bytes;
    bytes.reserve(kept.size());
    for (const auto& [hash, font] : kept) bytes.push_back(font.data);
    auto added = text_system.add_fonts(std::move(bytes));
    if (!added) {
        std::fprintf(stderr, "could not load web fonts: %s\n", added.error().c_str());
        return false;
    }
    for (const auto& [hash, font] : kept) registered.add(hash);
    return true;
}

}  // namespace olvik::webfonts
