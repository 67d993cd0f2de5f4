#include "design-core/import/text_run.h"

#include <algorithm>
#include <utility>

namespace design_core::import {

namespace {

constexpr std::string_view NO_BREAK_SPACE = "\xC2\xA0";

// Whether a character of the White_Space property may start at this byte.
bool may_start_space(unsigned char c) {
    return c <= 0x20 || c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3;
}

// The length of the UTF-8 sequence a lead byte starts (1 for a stray continuation byte).
std::size_t sequence_length(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::size_t collapsible_space_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
    const std::size_t left = text.size() - at;
    if (c == 0xC2) return left >= 2 && byte(at + 1) == 0x85 ? 2 : 0;  // U+0085
    if (left < 3) return 0;
    const unsigned char b1 = byte(at + 1), b2 = byte(at + 2);
    switch (c) {
        case 0xE1: return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
        case 0xE2:
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
                return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
        case 0xE3: return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
        default: return 0;
    }
}

std::string_view trim_white_space(std::string_view text) {
    const auto space_at = [&](std::size_t i) {
        if (text.substr(i).starts_with(NO_BREAK_SPACE)) return NO_BREAK_SPACE.size();
        return collapsible_space_at(text, i);
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t n = space_at(start);
        if (n == 0) break;
        start += n;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last character, then test it.
        std::size_t at = end - 1;
        while (at > start && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
        std::size_t n = space_at(at);
        if (n == 0 || at + n != end) break;
        end = at;
    }
    return text.substr(start, end - start);
}

// css-text-3 §4.1.1 Phase I: a sequence of collapsible white space becomes one space, and none follows
// a line break or starts the paragraph.
void TextRun::push_text(std::string_view s, bool preserve) {
    if (preserve) {
        text.append(s);
        after_space = false;
        return;
    }
    std::size_t i = 0;
    while (i < s.size()) {
        if (std::size_t n = collapsible_space_at(s, i)) {
            if (!after_space && !text.empty() && text.back() != '\n') {
                text.push_back(' ');
                after_space = true;
            }
            i += n;
            continue;
        }
        std::size_t j = i + 1;
        while (j < s.size() && !(may_start_space(static_cast<unsigned char>(s[j])) && collapsible_space_at(s, j)))
            ++j;
        text.append(s.substr(i, j - i));
        after_space = false;
        i = j;
    }
}

// NOTE: the blanks before a line break are not taken off here but by `finish`, which removes every
// blank before a line feed of a collapsing run and moves the spans with it; taking them off here would
// leave the spans that end at them past the line feed.
void TextRun::push_break() {
    text.push_back('\n');
    after_space = true;
}

void TextRun::push_object(ParsedNode object) {
    text.append(OBJECT_REPLACEMENT);
    after_space = false;
    objects.push_back(std::move(object));
}

namespace {

// A line break that ends a paragraph ends its last line and starts none after it (HTML §15.3.8: `br`
// forces a line break; css-text-3 §4.1.2), so a paragraph's last line feed makes no line of its own.
void drop_last_line_feed(RunText& run) {
    if (run.text.empty() || run.text.back() != '\n') return;
    run.text.pop_back();
    const std::size_t size = run.text.size();
    for (Span& span : run.spans) {
        span.start = std::min(span.start, size);
        span.end = std::min(span.end, size);
    }
    std::erase_if(run.spans, [](const Span& s) { return s.start >= s.end; });
}

}  // namespace

// css-text-3 §4.1.2 Phase II: spaces at the start and end of the paragraph and around line feeds go.
RunText TextRun::finish(bool preserve) {
    RunText out = trimmed(preserve);
    if (!preserve) drop_last_line_feed(out);
    return out;
}

RunText TextRun::trimmed(bool preserve) {
    RunText out{std::move(text), std::move(spans)};
    text.clear();
    spans.clear();
    objects.clear();
    depth = 0;
    after_space = false;
    if (preserve) return out;

    const std::string& old = out.text;
    const std::size_t len = old.size();
    const auto removable = [&](std::size_t a, std::size_t b) {
        return a == 0 || b == len || old[a - 1] == '\n' || old[b] == '\n';
    };
    // A quick look first: most runs have nothing to trim.
    bool any = false;
    for (std::size_t i = 0; i < len && !any; ++i) {
        if (old[i] != ' ') continue;
        std::size_t b = i;
        while (b < len && old[b] == ' ') ++b;
        any = removable(i, b);
        i = b;
    }
    if (!any) {
        std::erase_if(out.spans, [](const Span& s) { return s.start >= s.end; });
        return out;
    }

    // From old byte offsets (0 to the old length) to new ones: a removed byte maps to the next kept one,
    // the inner bytes of a character to the offset after it.
    std::vector<std::size_t> map(len + 1);
    std::string kept;
    kept.reserve(len);
    std::size_t i = 0;
    while (i < len) {
        if (old[i] == ' ') {
            std::size_t b = i;
            while (b < len && old[b] == ' ') ++b;
            if (removable(i, b)) {
                for (std::size_t k = i; k < b; ++k) map[k] = kept.size();
            } else {
                for (std::size_t k = i; k < b; ++k) map[k] = kept.size() + (k - i);
                kept.append(b - i, ' ');
            }
            i = b;
            continue;
        }
        std::size_t n = sequence_length(static_cast<unsigned char>(old[i]));
        if (n > len - i) n = len - i;
        map[i] = kept.size();
        for (std::size_t k = 1; k < n; ++k) map[i + k] = kept.size() + n;
        kept.append(old, i, n);
        i += n;
    }
    map[len] = kept.size();
    out.text = std::move(kept);
    for (Span& span : out.spans) {
        span.start = map[span.start];
        span.end = map[span.end];
    }
    std::erase_if(out.spans, [](const Span& s) { return s.start >= s.end; });
    return out;
}

std::vector<ParsedNode> TextRun::into_layers(bool preserve) {
    std::vector<ParsedNode> layers;
    // A line break makes a line even among white space alone (a `br` between two blocks).
    const bool breaks = text.find('\n') != std::string::npos;
    if (trim_white_space(text).empty() && !(breaks && !preserve)) {
        finish(true);  // leaves the run empty
        return layers;
    }
    std::vector<ParsedNode> kept_objects = std::move(objects);
    RunText done = finish(preserve);
    if (trim_white_space(done.text).empty() && !(breaks && !preserve)) return layers;
    layers.reserve(1 + kept_objects.size());
    ParsedNode node = ParsedNode::text("", std::move(done.text));
    node.spans = std::move(done.spans);
    layers.push_back(std::move(node));
    for (ParsedNode& object : kept_objects) layers.push_back(std::move(object));
    return layers;
}

}  // namespace design_core::import
