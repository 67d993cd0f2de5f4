#include "design-core/text/prepare.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <span>

#include "design-core/base/check.h"
#include "design-core/css/quote.h"
#include "design-core/css/value.h"

namespace design_core {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One character of UTF-8 text: its scalar value and its length in bytes. A byte that does not start a
// well-formed sequence (a stray continuation byte, a sequence cut short, an overlong form, a surrogate
// or a value above U+10FFFF) is one character of length 1 with the value U+FFFD.
struct Char {
    char32_t value;
    std::size_t length;
};

Char next_char(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length;
    char32_t value;
    char32_t least;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, value = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, value = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, value = b0 & 0x07, least = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (text.size() - pos < length) return {kReplacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return {kReplacement, 1};
        value = (value << 6) | (b & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {kReplacement, 1};
    return {value, length};
}

bool is_collapsible(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool preserves_white_space(WhiteSpace white_space) {
    return white_space == WhiteSpace::Pre || white_space == WhiteSpace::PreWrap ||
           white_space == WhiteSpace::BreakSpaces;
}

// Unicode White_Space (the set css/value.h knows) or a hyphen-minus: what starts a word for capitalize.
bool starts_word_after(char32_t c) { return c == '-' || is_css_ws(c); }

// ---- Case mapping through ICU, root locale ----

const UCaseMap* root_case_map() {
    static const UCaseMap* map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* made = ucasemap_open("", 0, &status);
        OLVIK_CHECK(U_SUCCESS(status) && made != nullptr, "ICU case map");
        return made;
    }();
    return map;
}

using Utf8CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// The full mapping of well-formed UTF-8 `text` appended to `out`. False when ICU cannot take it (longer
// than its 32-bit lengths allow), leaving `out` as it was.
bool append_case_mapped(std::string& out, std::string_view text, Utf8CaseFunction map) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return false;
    std::size_t base = out.size();
    auto length = static_cast<int32_t>(text.size());
    int32_t capacity = length + length / 4 + 16;
    for (int round = 0; round < 2; ++round) {
        out.resize(base + static_cast<std::size_t>(capacity));
        UErrorCode status = U_ZERO_ERROR;
        int32_t written = map(root_case_map(), out.data() + base, capacity, text.data(), length, &status);
        if (U_SUCCESS(status)) {
            out.resize(base + static_cast<std::size_t>(written));
            return true;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        capacity = written;
    }
    out.resize(base);
    return false;
}

// One character's full mapping, without context.
void append_char_mapped(std::string& out, char32_t ch, UProperty changes, Utf8CaseFunction map) {
    if (!u_hasBinaryProperty(static_cast<UChar32>(ch), changes)) {
        append_utf8(out, ch);
        return;
    }
    std::string one;
    append_utf8(one, ch);
    if (!append_case_mapped(out, one, map)) out += one;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

void append_upper(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += ascii_upper(static_cast<char>(ch));
        return;
    }
    append_char_mapped(out, ch, UCHAR_CHANGES_WHEN_UPPERCASED, ucasemap_utf8ToUpper);
}

void append_lower(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += ascii_lower(static_cast<char>(ch));
        return;
    }
    append_char_mapped(out, ch, UCHAR_CHANGES_WHEN_LOWERCASED, ucasemap_utf8ToLower);
}

// The last character of well-formed UTF-8 text (none for an empty text).
std::optional<char32_t> last_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return next_char(text, start).value;
}

// ---- White-space processing (css-text-3 §4.1) ----

// The length of the run at the start of `text` that the white-space step writes unchanged, each byte
// one character written at its own offset: ASCII characters other than tabs and carriage returns when
// white space is preserved; otherwise ASCII characters other than white space, with each single space
// between two of them (written as the one space of its collapsed run, it lands at its own offset too).
std::size_t ascii_run_length(std::string_view text, bool preserve) {
    // Bit 0: ASCII, not white space. Bit 1: ASCII, kept when white space is preserved.
    static constexpr std::array<std::uint8_t, 256> kind = [] {
        std::array<std::uint8_t, 256> table{};
        for (unsigned b = 0; b < 0x80; ++b) {
            bool ws = b == ' ' || b == '\t' || b == '\n' || b == '\r';
            table[b] = static_cast<std::uint8_t>((ws ? 0 : 1) | (b != '\t' && b != '\r' ? 2 : 0));
        }
        return table;
    }();
    auto at = [&](std::size_t k) { return kind[static_cast<unsigned char>(text[k])]; };
    std::size_t n = 0;
    if (preserve) {
        while (n < text.size() && (at(n) & 2) != 0) ++n;
        return n;
    }
    for (;;) {
        while (n < text.size() && (at(n) & 1) != 0) ++n;
        if (n == 0 || n + 1 >= text.size() || text[n] != ' ' || (at(n + 1) & 1) == 0) return n;
        ++n;
    }
}

// The white-space step over `text`, telling `sink` where each source character goes, in source order:
// `sink.place(i, c)` for a character written at source offset i, `sink.place_ascii(i, run)` for a run
// of ASCII characters written unchanged, each at its own offset (`ascii_run_length`), `sink.mark(i)` for
// a dropped one, `sink.spaces(n)` for n spaces the step itself writes (the single space of a collapsed
// run, the eight of a tab).
template <typename Sink>
void process_white_space(std::string_view text, WhiteSpace white_space, Sink& sink) {
    const bool preserve = preserves_white_space(white_space);
    bool pending = false;  // collapsible white space seen after something on this line
    bool written = false;  // something written on this line
    for (std::size_t i = 0; i < text.size();) {
        // NOTE: a run of ASCII characters written as they are goes to the sink in one call, so that
        // common text costs a copy rather than a step per character.
        if (std::size_t run = ascii_run_length(text.substr(i), preserve); run > 0) {
            if (!preserve) {
                if (pending) sink.spaces(1);
                pending = false;
                written = true;
            }
            sink.place_ascii(i, text.substr(i, run));
            i += run;
            continue;
        }
        Char c = next_char(text, i);
        if (preserve) {
            // css-text-3 §4.1.1 keeps preserved white space; AD-HOC: a tab is exactly eight spaces rather
            // than the distance to the next tab stop, and a carriage return is dropped.
            if (c.value == '\t') {
                sink.mark(i);
                sink.spaces(8);
            } else if (c.value == '\r') {
                sink.mark(i);
            } else {
                sink.place(i, c);
            }
        } else if (c.value == '\n') {
            // Every mode keeps line feeds as hard breaks (empty lines survive too).
            sink.place(i, c);
            pending = written = false;
        } else if (is_collapsible(c.value)) {
            // Runs between other characters become one space; white space at a line's start and end goes.
            pending = pending || written;
            sink.mark(i);
        } else {
            if (pending) sink.spaces(1);
            pending = false;
            written = true;
            sink.place(i, c);
        }
        i += c.length;
    }
}

// Writes the white-space step's output unchanged.
struct PlainSink {
    std::string& out;
    void place(std::size_t, Char c) { append_utf8(out, c.value); }
    void place_ascii(std::size_t, std::string_view run) { out.append(run); }
    void mark(std::size_t) {}
    void spaces(std::size_t n) { out.append(n, ' '); }
};

// What a character is for capitalize, and its mapping under the sink's transform, kept for the
// non-ASCII characters a text repeats: ICU's property look-ups and case mapping cost more than the rest
// of a character's work.
struct MappedChar {
    char32_t key = 0xFFFFFFFF;  // no character
    std::uint8_t length = 0;    // of `bytes`; kNotKept when the mapping is longer than they hold
    bool alnum = false;         // the character is alphanumeric
    bool last_alnum = false;    // the mapping's last character is (as `alnum` when it is empty)
    char bytes[13] = {};
    static constexpr std::uint8_t kNotKept = 0xFF;
};

// Writes each character through `push_transformed` and records the offset map into storage sized
// beforehand: the map has exactly one entry per source byte plus one, and the text grows in chunks
// that are cut to its length at the end.
//
// NOTE: a byte inside a character maps like the byte after the character. Whatever that byte is (a
// character written next, white space dropped, a line feed or the end), its entry is the output's end
// just after this character, since no collapsed space can be pending right after a written character;
// so the entries are set here rather than by a second walk from the end.
//
// For capitalize the sink also follows `capitalize`'s own rule (a word starts after white space or a
// hyphen-minus) and notes each character the two rules treat differently, so that the whole-string
// result can be made from this one without a second pass.
struct MappingSink {
    // A character that one rule capitalizes and the other does not, at `at` in the text written.
    struct Difference {
        std::size_t at;
        char32_t ch;
        bool written_upper;  // this sink wrote its upper-case mapping
    };

    MappingSink(const char* source, std::string& out, std::size_t* map, TextTransform transform)
        : source(source), out(out), map(map), transform(transform) {}

    const char* source;
    std::string& out;
    std::size_t* map;
    TextTransform transform;
    std::size_t length = 0;    // of the text written; `out` is longer until `finish`
    bool after_alnum = false;  // the text written ends with an alphanumeric character
    bool word_start = true;    // `capitalize`'s rule: the next alphanumeric character starts a word
    std::vector<Difference> differences;
    std::array<MappedChar, 512> kept{};
    std::string scratch;

    static constexpr std::array<std::uint8_t, 128> ascii_flags = [] {
        std::array<std::uint8_t, 128> flags{};
        for (unsigned c = 0; c < 128; ++c) {
            bool alnum = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
            // The ASCII part of the Unicode White_Space set, and the hyphen-minus.
            bool word_start = c == '-' || c == ' ' || (c >= 0x09 && c <= 0x0D);
            flags[c] = static_cast<std::uint8_t>((alnum ? 1 : 0) | (word_start ? 2 : 0));
        }
        return flags;
    }();

    // Room for `n` more bytes after the text written.
    char* room(std::size_t n) {
        if (length + n > out.size()) out.resize(std::max(out.size() * 2, length + n + 64));
        return out.data() + length;
    }
    void write(const char* bytes, std::size_t n) {
        std::memcpy(room(n), bytes, n);
        length += n;
    }
    void finish() { out.resize(length); }

    const MappedChar& lookup(char32_t ch) {
        MappedChar& entry = kept[(ch ^ (ch >> 9)) & (kept.size() - 1)];
        if (entry.key == ch) return entry;
        entry.key = ch;
        entry.alnum = transform == TextTransform::Capitalize && is_alphanumeric(ch);
        scratch.clear();
        if (transform == TextTransform::Lowercase) {
            append_lower(scratch, ch);
        } else {
            append_upper(scratch, ch);
        }
        std::optional<char32_t> last = last_char(scratch);
        entry.last_alnum = last ? transform == TextTransform::Capitalize && is_alphanumeric(*last) : entry.alnum;
        if (scratch.size() <= sizeof entry.bytes) {
            entry.length = static_cast<std::uint8_t>(scratch.size());
            std::memcpy(entry.bytes, scratch.data(), scratch.size());
        } else {
            entry.length = MappedChar::kNotKept;
        }
        return entry;
    }
    // Writes the mapping of `entry`'s character (the one `lookup` just gave).
    void write_mapped(const MappedChar& entry) {
        if (entry.length != MappedChar::kNotKept) {
            write(entry.bytes, entry.length);
            return;
        }
        scratch.clear();
        if (transform == TextTransform::Lowercase) {
            append_lower(scratch, entry.key);
        } else {
            append_upper(scratch, entry.key);
        }
        write(scratch.data(), scratch.size());
    }
    void write_as_is(std::size_t i, Char c) {
        if (c.value == kReplacement && c.length == 1) {
            write("\xEF\xBF\xBD", 3);
        } else {
            write(source + i, c.length);  // well-formed, so the same bytes as its UTF-8 encoding
        }
    }

    void place(std::size_t i, Char c) {
        if (c.value < 0x80) {
            place_ascii(i, std::string_view(source + i, 1));
            return;
        }
        *map++ = length;
        switch (transform.value) {
            case TextTransform::None:
                write_as_is(i, c);
                break;
            case TextTransform::Uppercase:
            case TextTransform::Lowercase:
                write_mapped(lookup(c.value));
                break;
            case TextTransform::Capitalize: {
                const MappedChar& entry = lookup(c.value);
                const bool upper = !after_alnum && entry.alnum;
                const bool whole_upper = word_start && entry.alnum;
                if (upper != whole_upper) differences.push_back({length, c.value, upper});
                if (whole_upper) word_start = false;
                if (is_css_ws(c.value)) word_start = true;
                if (upper) {
                    write_mapped(entry);
                    if (entry.length != 0) after_alnum = entry.last_alnum;
                } else {
                    write_as_is(i, c);
                    after_alnum = entry.alnum;
                }
                break;
            }
        }
        for (std::size_t k = 1; k < c.length; ++k) *map++ = length;
    }
    // The same as `place` for each character of the run, all ASCII.
    void place_ascii(std::size_t, std::string_view run) {
        const std::size_t n = run.size();
        char* written = room(n);
        const std::size_t base = length;
        for (std::size_t k = 0; k < n; ++k) map[k] = base + k;
        map += n;
        switch (transform.value) {
            case TextTransform::None:
                std::memcpy(written, run.data(), n);
                break;
            case TextTransform::Uppercase:
                for (std::size_t k = 0; k < n; ++k) written[k] = ascii_upper(run[k]);
                break;
            case TextTransform::Lowercase:
                for (std::size_t k = 0; k < n; ++k) written[k] = ascii_lower(run[k]);
                break;
            case TextTransform::Capitalize:
                for (std::size_t k = 0; k < n; ++k) {
                    const std::uint8_t flags = ascii_flags[static_cast<unsigned char>(run[k]) & 0x7F];
                    const bool alnum = (flags & 1) != 0;
                    const bool upper = !after_alnum && alnum;
                    const bool whole_upper = word_start && alnum;
                    if (upper != whole_upper) differences.push_back({base + k, static_cast<char32_t>(run[k]), upper});
                    if (whole_upper) word_start = false;
                    if ((flags & 2) != 0) word_start = true;
                    written[k] = upper ? ascii_upper(run[k]) : run[k];
                    after_alnum = alnum;
                }
                break;
        }
        length += n;
    }
    void mark(std::size_t) { *map++ = length; }
    // A collapsed run's space is written before the next character, which then maps after it.
    void spaces(std::size_t n) {
        std::memset(room(n), ' ', n);
        length += n;
        after_alnum = false;
        word_start = true;
    }

    // The text `capitalize` makes of the white-space step's output, from the text written: the
    // characters the rules treat differently mapped the other way.
    std::string whole_capitalized() const {
        std::string whole;
        whole.reserve(out.size() + 16);
        std::size_t from = 0;
        for (const Difference& d : differences) {
            whole.append(out, from, d.at - from);
            std::string mine;
            if (d.written_upper) {
                append_upper(mine, d.ch);
                append_utf8(whole, d.ch);
            } else {
                append_utf8(mine, d.ch);
                append_upper(whole, d.ch);
            }
            from = d.at + mine.size();
        }
        whole.append(out, from);
        return whole;
    }
};

// css-text-3 §2.1.1 capitalize: the first typographic letter unit of each word, where a word starts
// after white space or a hyphen-minus and at the start; characters before the first alphanumeric one
// (an opening parenthesis) leave the word's start open. The rest of a word is left as it is.
std::string capitalize(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool at_start = true;
    for (std::size_t i = 0; i < text.size();) {
        Char c = next_char(text, i);
        if (at_start && is_alphanumeric(c.value)) {
            append_upper(out, c.value);
            at_start = false;
        } else {
            append_utf8(out, c.value);
        }
        if (starts_word_after(c.value)) at_start = true;
        i += c.length;
    }
    return out;
}

// Each character mapped alone: the fallback for texts longer than ICU's lengths.
std::string map_each(std::string_view text, void (*append)(std::string&, char32_t)) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Char c = next_char(text, i);
        append(out, c.value);
        i += c.length;
    }
    return out;
}

bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

bool is_closing_mark(char32_t c) {
    switch (c) {
        case '!': case ')': case ',': case '.': case ':': case ';': case '?':
        case 0x3001: case 0x3002: case 0x300D: case 0x300F:
        case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1F:
            return true;
        default:
            return false;
    }
}

constexpr char32_t kObjectPlaceholder = 0xFFFC;

bool is_breaking_hyphen(char32_t c) { return c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014; }

}  // namespace

bool is_alphanumeric(char32_t ch) {
    if (ch < 0x80) return (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z');
    auto c = static_cast<UChar32>(ch);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void push_transformed(std::string& out, char32_t ch, TextTransform transform, bool after_alnum) {
    switch (transform.value) {
        case TextTransform::Uppercase:
            append_upper(out, ch);
            return;
        case TextTransform::Lowercase:
            append_lower(out, ch);
            return;
        case TextTransform::Capitalize:
            if (!after_alnum && is_alphanumeric(ch)) {
                append_upper(out, ch);
                return;
            }
            break;
        case TextTransform::None:
            break;
    }
    append_utf8(out, ch);
}

std::string prepare_text(std::string_view text, WhiteSpace white_space, TextTransform transform) {
    std::string spaced;
    spaced.reserve(text.size());
    PlainSink sink{spaced};
    process_white_space(text, white_space, sink);

    // css-text-3 §2.1: the full case mappings of Unicode SpecialCasing, with the Final_Sigma context
    // of lowercase (Unicode §3.13), applied to the whole string.
    std::string out;
    switch (transform.value) {
        case TextTransform::None:
            return spaced;
        case TextTransform::Uppercase:
            out.reserve(spaced.size());
            if (!append_case_mapped(out, spaced, ucasemap_utf8ToUpper)) out = map_each(spaced, append_upper);
            return out;
        case TextTransform::Lowercase:
            out.reserve(spaced.size());
            if (!append_case_mapped(out, spaced, ucasemap_utf8ToLower)) out = map_each(spaced, append_lower);
            return out;
        case TextTransform::Capitalize:
            return capitalize(spaced);
    }
    return spaced;
}

PreparedText prepare_text_with_map(std::string_view text, WhiteSpace white_space, TextTransform transform) {
    PreparedText result;
    result.text.resize(text.size() + 64);
    result.map.resize(text.size() + 1);
    MappingSink sink{text.data(), result.text, result.map.data(), transform};
    process_white_space(text, white_space, sink);
    *sink.map++ = sink.length;
    OLVIK_CHECK(sink.map == result.map.data() + result.map.size(), "offset map has one entry per byte plus one");
    sink.finish();

    // Capitalize: `prepare_text`'s result when it has the same length.
    if (transform == TextTransform::Capitalize && !sink.differences.empty()) {
        std::string whole = sink.whole_capitalized();
        if (whole.size() == result.text.size()) result.text = std::move(whole);
    }
    return result;
}

bool is_char_boundary(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return offset == text.size();
    return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

std::vector<std::uint32_t> char_offsets(std::string_view text) {
    std::vector<std::uint32_t> offsets(text.size() + 1);
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        Char c = next_char(text, i);
        offsets[i] = count++;
        for (std::size_t k = 1; k < c.length; ++k) offsets[i + k] = count;
        i += c.length;
    }
    offsets[text.size()] = count;
    return offsets;
}

std::vector<std::size_t> break_opportunities(std::string_view text) {
    // css-text-3 §5: soft wrap opportunities. AD-HOC: a few fixed rules in place of UAX #14 — after
    // spaces, after a hyphen between alphanumerics, and around CJK characters except before closing
    // punctuation. No dictionary or syllable breaking; tabs and no-break spaces never break. An inline
    // object's placeholder U+FFFC (an atomic inline) breaks before and after it, as UAX #14 class CB
    // (LB20), except before a space or closing punctuation (LB7, LB13); Chromium breaks after an opening
    // bracket too.
    std::vector<std::size_t> breaks;
    std::optional<char32_t> before_prev;
    std::optional<char32_t> prev;
    for (std::size_t i = 0; i < text.size();) {
        Char c = next_char(text, i);
        char32_t cur = c.value;
        if (prev) {
            bool after_space = (*prev == ' ' || *prev == 0x200B) && cur != ' ';
            bool after_hyphen = is_breaking_hyphen(*prev) && is_alphanumeric(cur) && before_prev &&
                                is_alphanumeric(*before_prev);
            bool around_cjk = (is_cjk(*prev) || is_cjk(cur)) && cur != ' ' && !is_closing_mark(cur);
            bool around_object =
                (*prev == kObjectPlaceholder || cur == kObjectPlaceholder) && cur != ' ' && !is_closing_mark(cur);
            if (after_space || after_hyphen || around_cjk || around_object) breaks.push_back(i);
        }
        before_prev = prev;
        prev = cur;
        i += c.length;
    }
    return breaks;
}

}  // namespace design_core
