/*
 * Rewrites the image references of a node tree in place and supplies a mapping that joins relative
 * references to a folder. rewrite_urls walks the tree and hands each reference to the caller's
 * map, where an empty result means that the reference stays. absolutize_urls builds such a map,
 * and valid_utf8 cleans the joined path before it becomes a string of the document.
 */
#include "design-core/import/urls.h"

#include "design-core/css/value.h"

namespace design_core::import {

namespace {

std::string_view strip_quote_marks(std::string_view s) {
    while (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
    return s;
}

// Copies the text between references unchanged. If the map turns a.png into img/a.png,
// "url(a.png), none" first yields "url(", then the quoted img/a.png; pos rests on the ")", so the
// next round copies "), none".
std::string rewrite_background(std::string_view value, const UrlMapping& map) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = value.find("url(", pos);
        if (open == std::string_view::npos) {
            out.append(value.substr(pos));
            return out;
        }
        open += 4;
        out.append(value.substr(pos, open - pos));
        std::size_t close = value.find(')', open);
        // An unclosed url( takes the rest of the value as its reference, and the next round finds
        // nothing more to copy.
        if (close == std::string_view::npos) close = value.size();
        const std::string_view reference = strip_quote_marks(trim_ws(value.substr(open, close - open)));
        auto replaced = map(reference);
        out.push_back('"');
        out.append(replaced ? std::string_view(*replaced) : reference);
        out.push_back('"');
        pos = close;
    }
}

// Bytes that are not UTF-8 become U+FFFD.
std::string valid_utf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Sequence length from the lead byte; 0 marks a byte that can't start a character, such as
        // a stray continuation byte.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = n > 0 && i + n <= bytes.size();
        for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        // C0 and C1 could only start overlong forms of ASCII.
        if (ok && n == 2) ok = c >= 0xC2;
        if (ok && n == 3) {
            const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
            // After E0 a second byte below A0 is overlong; after ED one from A0 up encodes a
            // surrogate.
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && n == 4) {
            const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
            // F0 needs a second byte of at least 90, or the form is overlong; F4 90 would pass
            // U+10FFFF.
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            // Moves on by one byte so that nothing valid is swallowed: E2 82 41 becomes two U+FFFD
            // and then "A".
            ++i;
        }
    }
    return out;
}

}  // namespace

void rewrite_urls(std::vector<ParsedNode>& nodes, const UrlMapping& map) {
    for (ParsedNode& node : nodes) {
        if (auto* image = std::get_if<ParsedContent::Image>(&node.content.payload)) {
            if (auto replaced = map(image->src)) image->src = std::move(*replaced);
        }
        // A background without url(, such as a plain gradient, is not written back.
        if (auto background = node.style.get("background-image");
            background && background->find("url(") != std::string::npos) {
            node.style.set("background-image", rewrite_background(*background, map));
        }
        if (auto* children = std::get_if<ParsedContent::Children>(&node.content.payload)) {
            rewrite_urls(children->nodes, map);
        }
    }
}

UrlMapping absolutize_urls(const std::filesystem::path& base) {
    // The lambda holds its own copy of base, since the mapping may outlive the argument.
    return [base](std::string_view url) -> std::optional<std::string> {
        const std::string_view reference = trim_ws(url);
        if (reference.empty() || reference.find("://") != std::string_view::npos || reference.starts_with("data:") ||
            reference.starts_with('#') || reference.starts_with('/'))
            return std::nullopt;
        return valid_utf8((base / std::filesystem::path(std::string(reference))).string());
    };
}

}  // namespace design_core::import
