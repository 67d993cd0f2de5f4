#include "app/canvas/text/text_edit.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "design-core/text/prepare.h"

namespace olvik::canvas {

namespace {

bool continues(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The start of the character after the one at `at`.
std::size_t after_char(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && continues(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// The start of the character before `at`.
std::size_t before_char(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && continues(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

// The code point of the character at `at`; U+FFFD for a malformed one.
char32_t char_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = after_char(text, at) - at;
    auto tail = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[at + i]) & 0x3F); };
    if (lead < 0x80 && length == 1) return lead;
    if (lead >= 0xC0 && lead < 0xE0 && length == 2) return (char32_t(lead & 0x1F) << 6) | tail(1);
    if (lead >= 0xE0 && lead < 0xF0 && length == 3)
        return (char32_t(lead & 0x0F) << 12) | (tail(1) << 6) | tail(2);
    if (lead >= 0xF0 && lead < 0xF8 && length == 4)
        return (char32_t(lead & 0x07) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3);
    return 0xFFFD;
}

bool word_at_offset(std::string_view text, std::size_t at) {
    return is_word_char(char_at(text, at));
}

// A character break iterator over UTF-8 text, one per thread and reused: opening one reads ICU's rules.
struct Breaks {
    UBreakIterator* iterator = nullptr;
    UText* utext = nullptr;
    Breaks() {
        UErrorCode status = U_ZERO_ERROR;
        iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) iterator = nullptr;
    }
    ~Breaks() {
        if (iterator) ubrk_close(iterator);
        if (utext) utext_close(utext);
    }
    // The iterator over `text`, or null when ICU could not give one.
    UBreakIterator* over(std::string_view text) {
        if (!iterator) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        utext = utext_openUTF8(utext, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) return nullptr;
        ubrk_setUText(iterator, utext, &status);
        return U_FAILURE(status) ? nullptr : iterator;
    }
};

Breaks& breaks() {
    thread_local Breaks made;
    return made;
}

}  // namespace

bool is_word_char(char32_t ch) {
    return design_core::is_alphanumeric(ch);
}

std::size_t TextEdit::clamp(std::size_t position) const {
    std::size_t at = std::min(position, text.size());
    while (at > 0 && at < text.size() && continues(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

void TextEdit::move_to(std::size_t position, bool extend) {
    const std::size_t p = clamp(position);
    if (!extend) {
        start = end = p;
        reversed = false;
        return;
    }
    const std::size_t from = anchor();
    reversed = p < from;
    start = std::min(from, p);
    end = std::max(from, p);
}

std::size_t TextEdit::next(std::size_t position) const {
    const std::size_t p = clamp(position);
    if (p >= text.size()) return text.size();
    UBreakIterator* it = breaks().over(text);
    if (!it) return after_char(text, p);
    const int32_t found = ubrk_following(it, static_cast<int32_t>(p));
    // ICU may name a byte inside a malformed sequence; the next character boundary at or after it.
    std::size_t at = found == UBRK_DONE ? text.size() : std::size_t(found);
    while (at < text.size() && continues(static_cast<unsigned char>(text[at]))) ++at;
    return at > p ? at : after_char(text, p);
}

std::size_t TextEdit::previous(std::size_t position) const {
    const std::size_t p = clamp(position);
    if (p == 0) return 0;
    UBreakIterator* it = breaks().over(text);
    if (!it) return before_char(text, p);
    const int32_t found = ubrk_preceding(it, static_cast<int32_t>(p));
    return found == UBRK_DONE ? 0 : clamp(std::size_t(found));
}

std::size_t TextEdit::word_left(std::size_t position) const {
    std::size_t p = clamp(position);
    while (p > 0 && !word_at_offset(text, before_char(text, p))) p = before_char(text, p);
    while (p > 0 && word_at_offset(text, before_char(text, p))) p = before_char(text, p);
    return p;
}

std::size_t TextEdit::word_right(std::size_t position) const {
    std::size_t p = clamp(position);
    while (p < text.size() && !word_at_offset(text, p)) p = after_char(text, p);
    while (p < text.size() && word_at_offset(text, p)) p = after_char(text, p);
    return p;
}

ByteRange TextEdit::word_at(std::size_t position) const {
    const std::size_t p = clamp(position);
    std::size_t from = p;
    while (from > 0 && word_at_offset(text, before_char(text, from))) from = before_char(text, from);
    std::size_t to = p;
    while (to < text.size() && word_at_offset(text, to)) to = after_char(text, to);
    return {from, std::max(from, to)};
}

std::size_t TextEdit::line_start(std::size_t position) const {
    const std::size_t p = clamp(position);
    if (p == 0) return 0;
    const std::size_t found = std::string_view(text).rfind('\n', p - 1);
    return found == std::string_view::npos ? 0 : found + 1;
}

std::size_t TextEdit::line_end(std::size_t position) const {
    const std::size_t p = clamp(position);
    const std::size_t found = std::string_view(text).find('\n', p);
    return found == std::string_view::npos ? text.size() : found;
}

ByteRange TextEdit::range_to_utf16(ByteRange range) const {
    auto units = [&](std::size_t bound) {
        const std::size_t b = clamp(bound);
        std::size_t count = 0;
        for (std::size_t i = 0; i < b; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (continues(byte)) continue;
            count += byte >= 0xF0 ? 2 : 1;
        }
        return count;
    };
    return {units(range.first), units(range.second)};
}

ByteRange TextEdit::range_from_utf16(ByteRange range) const {
    auto bytes = [&](std::size_t bound) {
        std::size_t at = 0;
        std::size_t count = 0;
        while (at < text.size() && count < bound) {
            count += static_cast<unsigned char>(text[at]) >= 0xF0 ? 2 : 1;
            at = after_char(text, at);
        }
        return at;
    };
    return {bytes(range.first), bytes(range.second)};
}

OffsetMap::OffsetMap(std::string_view raw, std::vector<std::size_t> to_prepared)
    : to_prepared_(std::move(to_prepared)) {
    boundary_.resize(raw.size() + 1);
    for (std::size_t i = 0; i <= raw.size(); ++i) {
        boundary_[i] = i == 0 || i == raw.size() || !continues(static_cast<unsigned char>(raw[i]));
    }
}

std::size_t OffsetMap::to_raw(std::size_t prepared) const {
    const std::size_t count = std::min(to_prepared_.size(), boundary_.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (boundary_[i] && to_prepared_[i] >= prepared) return i;
    }
    return to_prepared_.empty() ? 0 : to_prepared_.size() - 1;
}

std::size_t OffsetMap::to_prepared(std::size_t raw) const {
    if (to_prepared_.empty()) return 0;
    return raw < to_prepared_.size() ? to_prepared_[raw] : to_prepared_.back();
}

}  // namespace olvik::canvas
