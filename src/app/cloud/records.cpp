#include "app/cloud/records.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "design-core/base/check.h"

namespace olvik::cloud {

RemoteFile::RemoteFile(std::string_view id, std::string_view name, std::string_view sha256, std::int32_t revision,
                       std::string_view updated_at)
    : revision_(revision) {
    const std::size_t total = id.size() + name.size() + sha256.size() + updated_at.size();
    OLVIK_CHECK(total <= std::numeric_limits<std::uint32_t>::max(), "a file record's texts fit in 4 GiB");
    texts_.reserve(total);
    texts_.append(id);
    ends_[0] = static_cast<std::uint32_t>(texts_.size());
    texts_.append(name);
    ends_[1] = static_cast<std::uint32_t>(texts_.size());
    texts_.append(sha256);
    ends_[2] = static_cast<std::uint32_t>(texts_.size());
    texts_.append(updated_at);
}

namespace {

using design_core::err;

// Deeper nesting than any answer of the service has; the bound keeps a hostile one from growing the stack
// of open values without end.
constexpr std::size_t kDeepest = 10'000;
constexpr const char* kFields[5] = {"id", "name", "sha256", "revision", "updated_at"};
constexpr int kRevision = 3;

// Lines from 1; columns from 1 in code points, as Python's json module counts them.
struct Place {
    std::size_t line = 1;
    std::size_t column = 1;
};

std::string at(Place place) {
    return " at line " + std::to_string(place.line) + " column " + std::to_string(place.column);
}

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
    if (digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int field_of(std::string_view name) {
    for (int field = 0; field < 5; ++field)
        if (name == kFields[field]) return field;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Whether a number's text (JSON grammar) is beyond a double's range rather than below it: the decimal
// exponent of its first significant digit is positive.
bool too_large_for_double(std::string_view number) {
    std::size_t i = number.starts_with('-') ? 1 : 0;
    long long magnitude = 0;
    bool significant = false;
    for (; i < number.size() && digit(number[i]); ++i) {
        if (number[i] != '0') significant = true;
        if (significant) ++magnitude;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && digit(number[i]); ++i) {
            if (significant) continue;
            if (number[i] != '0') significant = true;
            else --magnitude;
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
        long long exponent = 0;
        for (; i < number.size(); ++i) exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return significant && magnitude > 0;
}

// A number's text in a message, cut short when long.
std::string quoted(std::string_view number) {
    constexpr std::size_t kShown = 64;
    return "'" + std::string(number.substr(0, kShown)) + (number.size() > kShown ? "...'" : "'");
}

}  // namespace

struct RecordReader::State {
    enum class Mode {
        Value, ArrayFirst, ObjectFirst, Key, Colon, After,   // between tokens
        String, Escape, Unicode, Utf8,                       // in a string
        Minus, Zero, Integer, Dot, Fraction, Exponent, ExponentSign, ExponentDigits,  // in a number
        Literal,
    };
    // What the value being read is to the records.
    enum class Role { Ignored, Text, Revision };

    explicit State(Shape shape) : shape(shape), record_depth(shape == Shape::List ? 2 : 1) {}

    const Shape shape;
    const std::size_t record_depth;
    Mode mode = Mode::Value;
    std::vector<char> open;  // '[' or '{' for each value entered and not closed
    Place here;              // of the byte being read
    std::optional<std::string> fault;      // the text does not read
    std::optional<std::string> misshapen;  // it reads, but not as records

    // The token being read.
    Role role = Role::Ignored;
    Place token_start;  // its first character
    Place mark;         // a number's "." or exponent, an escape's backslash
    Place unicode_mark; // a \u escape's "u"
    bool is_key = false;
    bool keep = false;
    std::string text;  // a kept string, its escapes read
    std::string number;
    std::size_t number_cut = 0;  // where the number ends when what follows its mark is not its own
    std::string_view literal;
    std::size_t literal_at = 0;
    std::uint32_t code = 0;
    int hex_left = 0;
    std::optional<std::uint32_t> high_surrogate;
    Place high_mark;
    int utf8_left = 0;
    unsigned char utf8_low = 0x80, utf8_high = 0xBF;
    bool unicode_just_ended = false;

    // The record being read.
    int field = -1;
    unsigned seen = 0;
    std::string texts[5];
    std::int32_t revision = 0;
    std::unordered_set<std::string> keys;
    std::vector<RemoteFile> files;

    void fail(std::string why, Place where) { fault = std::move(why) + at(where); }
    void misshape(std::string why) {
        if (misshapen) return;
        misshapen = std::move(why);
        files.clear();
        files.shrink_to_fit();
        keys.clear();
    }

    // What a delimiter after a value should have been, here.
    std::string after_message() const {
        if (open.empty()) return "text after the value";
        return open.back() == '[' ? "expected ',' or ']'" : "expected ',' or '}'";
    }

    void read(unsigned char c) {
        for (;;) {
            if (step(c)) break;
            if (fault) return;
        }
        if (c == '\n') {
            ++here.line;
            here.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++here.column;
        }
    }

    // Reads `c` in the current mode; false when `c` ended a number and must be read again after it.
    bool step(unsigned char c) {
        switch (mode) {
            case Mode::Value:
                if (blank(c)) return true;
                start_value(c);
                return true;
            case Mode::ArrayFirst:
                if (blank(c)) return true;
                if (c == ']') return close(), true;
                start_value(c);
                return true;
            case Mode::ObjectFirst:
            case Mode::Key:
                if (blank(c)) return true;
                if (c == '}' && mode == Mode::ObjectFirst) return close(), true;
                if (c != '"') return fail("expected a key in double quotes", here), true;
                start_string(true);
                return true;
            case Mode::Colon:
                if (blank(c)) return true;
                if (c != ':') return fail("expected ':'", here), true;
                mode = Mode::Value;
                return true;
            case Mode::After:
                if (blank(c)) return true;
                if (!open.empty() && c == ',') {
                    mode = open.back() == '[' ? Mode::Value : Mode::Key;
                    return true;
                }
                if (!open.empty() && c == (open.back() == '[' ? ']' : '}')) return close(), true;
                fail(after_message(), here);
                return true;
            case Mode::String: return string_byte(c), true;
            case Mode::Escape: return escape_byte(c), true;
            case Mode::Unicode: return unicode_byte(c), true;
            case Mode::Utf8:
                if (c < utf8_low || c > utf8_high) return fail("invalid UTF-8 in a string", here), true;
                if (keep) text.push_back(static_cast<char>(c));
                utf8_low = 0x80;
                utf8_high = 0xBF;
                if (--utf8_left == 0) mode = Mode::String;
                return true;
            case Mode::Literal:
                if (c != static_cast<unsigned char>(literal[literal_at])) return fail("expected a value", token_start), true;
                if (++literal_at == literal.size()) {
                    if (role != Role::Ignored) wrong_type();
                    value_done();
                }
                return true;
            case Mode::Minus:
                if (c == '0') return number_byte(c, Mode::Zero), true;
                if (digit(c)) return number_byte(c, Mode::Integer), true;
                return fail("expected a value", token_start), true;
            case Mode::Zero:
            case Mode::Integer:
            case Mode::Fraction:
                if (digit(c) && mode != Mode::Zero) return number_byte(c, mode), true;
                if (c == '.' && mode != Mode::Fraction) return mark_number(c, Mode::Dot), true;
                if (c == 'e' || c == 'E') return mark_number(c, Mode::Exponent), true;
                end_number();
                return false;
            case Mode::Dot:
                if (digit(c)) return number_byte(c, Mode::Fraction), true;
                return cut_number(), true;
            case Mode::Exponent:
                if (c == '+' || c == '-') return number_byte(c, Mode::ExponentSign), true;
                [[fallthrough]];
            case Mode::ExponentSign:
                if (digit(c)) return number_byte(c, Mode::ExponentDigits), true;
                return cut_number(), true;
            case Mode::ExponentDigits:
                if (digit(c)) return number_byte(c, mode), true;
                end_number();
                return false;
        }
        return true;
    }

    // The value starting with `c`, where a value is expected.
    void start_value(unsigned char c) {
        token_start = here;
        role = role_of(c);
        if (fault) return;
        switch (c) {
            case '"': return start_string(false);
            case '[':
            case '{':
                if (open.size() >= kDeepest) return fail("the answer nests deeper than " + std::to_string(kDeepest) + " levels", here);
                if (role != Role::Ignored) wrong_type();
                if (c == '{' && !misshapen && open.size() + 1 == record_depth) start_record();
                open.push_back(static_cast<char>(c));
                mode = c == '[' ? Mode::ArrayFirst : Mode::ObjectFirst;
                return;
            case 'n': return start_literal("null");
            case 't': return start_literal("true");
            case 'f': return start_literal("false");
            case '-': number.clear(); return number_byte(c, Mode::Minus);
            default:
                if (!digit(c)) return fail("expected a value", here);
                number.clear();
                return number_byte(c, c == '0' ? Mode::Zero : Mode::Integer);
        }
    }

    // What a value starting with `c` at this depth is to the records; a value the records cannot take
    // there leaves them misshapen.
    Role role_of(unsigned char c) {
        if (misshapen) return Role::Ignored;
        const std::size_t depth = open.size();
        if (depth == 0 && shape == Shape::List) {
            if (c != '[') misshape("the file list is not an array");
            return Role::Ignored;
        }
        if (depth + 1 == record_depth) {
            if (c != '{') misshape("a file record is not an object");
            return Role::Ignored;
        }
        if (depth != record_depth || field < 0) return Role::Ignored;
        return field == kRevision ? Role::Revision : Role::Text;
    }

    void wrong_type() {
        misshape((field == kRevision ? "a file record's \"revision\" is not an integer"
                                     : "a file record's \"" + std::string(kFields[field]) + "\" is not a string") +
                 at(token_start));
    }

    void start_literal(std::string_view word) {
        literal = word;
        literal_at = 1;
        mode = Mode::Literal;
    }

    void start_string(bool key) {
        token_start = here;
        is_key = key;
        if (key) {
            keep = !misshapen && open.size() == record_depth;
        } else {
            if (role == Role::Revision) wrong_type();
            keep = role == Role::Text && !misshapen;
        }
        text.clear();
        high_surrogate.reset();
        mode = Mode::String;
    }

    void string_byte(unsigned char c) {
        unicode_just_ended = false;
        if (high_surrogate && c != '\\') return fail("a lone surrogate in a string", high_mark);
        if (c == '"') return end_string();
        if (c == '\\') {
            mark = here;
            mode = Mode::Escape;
            return;
        }
        if (c < 0x20) return fail("control character in a string", here);
        if (c < 0x80) {
            if (keep) text.push_back(static_cast<char>(c));
            return;
        }
        // The first byte of a sequence tells its length and the range of the byte after it (RFC 3629 §4).
        if (c >= 0xC2 && c <= 0xDF) {
            utf8_left = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            utf8_left = 2;
            if (c == 0xE0) utf8_low = 0xA0;
            if (c == 0xED) utf8_high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            utf8_left = 3;
            if (c == 0xF0) utf8_low = 0x90;
            if (c == 0xF4) utf8_high = 0x8F;
        } else {
            return fail("invalid UTF-8 in a string", here);
        }
        if (keep) text.push_back(static_cast<char>(c));
        mode = Mode::Utf8;
    }

    void escape_byte(unsigned char c) {
        if (high_surrogate && c != 'u') return fail("a lone surrogate in a string", high_mark);
        char plain = 0;
        switch (c) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u':
                unicode_mark = here;
                code = 0;
                hex_left = 4;
                mode = Mode::Unicode;
                return;
            default: return fail("invalid escape in a string", mark);
        }
        if (keep) text.push_back(plain);
        mode = Mode::String;
    }

    void unicode_byte(unsigned char c) {
        const int value = hex_value(c);
        if (value < 0) return fail("invalid \\u escape in a string", unicode_mark);
        code = code * 16 + static_cast<std::uint32_t>(value);
        if (--hex_left > 0) return;
        mode = Mode::String;
        unicode_just_ended = true;
        const bool low = code >= 0xDC00 && code <= 0xDFFF;
        if (high_surrogate) {
            if (!low) return fail("a lone surrogate in a string", high_mark);
            code = 0x10000 + ((*high_surrogate - 0xD800) << 10) + (code - 0xDC00);
            high_surrogate.reset();
        } else if (code >= 0xD800 && code <= 0xDBFF) {
            high_surrogate = code;
            high_mark = mark;
            return;
        } else if (low) {
            return fail("a lone surrogate in a string", mark);
        }
        if (keep) append_utf8(text, code);
    }

    void end_string() {
        if (is_key) {
            if (keep) {
                if (!keys.insert(text).second) misshape("a file record has \"" + text + "\" twice" + at(token_start));
                field = field_of(text);
            }
            mode = Mode::Colon;
            return;
        }
        if (keep) {
            texts[field] = text;
            seen |= 1u << field;
        }
        value_done();
    }

    void number_byte(unsigned char c, Mode next) {
        number.push_back(static_cast<char>(c));
        mode = next;
    }
    void mark_number(unsigned char c, Mode next) {
        mark = here;
        number_cut = number.size();
        number_byte(c, next);
    }
    // The number ended before its mark, whose character cannot follow a value.
    void cut_number() {
        number.resize(number_cut);
        end_number();
        if (!fault) fail(after_message(), mark);
    }

    void end_number() {
        double value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        if (error == std::errc::result_out_of_range && too_large_for_double(number))
            return fail("number overflow parsing " + quoted(number), token_start);
        if (role == Role::Text) wrong_type();
        if (role == Role::Revision) {
            if (number.find_first_of(".eE") != std::string::npos) {
                wrong_type();
            } else {
                const auto [_, wrong] = std::from_chars(number.data(), number.data() + number.size(), revision);
                if (wrong != std::errc()) {
                    misshape("a file record's \"revision\" is out of range" + at(token_start));
                } else if (!misshapen) {
                    seen |= 1u << kRevision;
                }
            }
        }
        value_done();
    }

    void start_record() {
        seen = 0;
        field = -1;
        keys.clear();
    }

    void end_record() {
        for (int f = 0; f < 5; ++f)
            if ((seen & (1u << f)) == 0) return misshape("a file record has no \"" + std::string(kFields[f]) + "\"");
        files.emplace_back(texts[0], texts[1], texts[2], revision, texts[4]);
    }

    void close() {
        if (!misshapen && open.size() == record_depth && open.back() == '{') end_record();
        open.pop_back();
        value_done();
    }

    void value_done() {
        role = Role::Ignored;
        mode = Mode::After;
    }

    // The text ends here.
    void end() {
        switch (mode) {
            case Mode::After:
                if (!open.empty()) fail(after_message(), here);
                return;
            case Mode::Value:
            case Mode::ArrayFirst: return fail("expected a value", here);
            case Mode::ObjectFirst:
            case Mode::Key: return fail("expected a key in double quotes", here);
            case Mode::Colon: return fail("expected ':'", here);
            case Mode::String:
                // As Python has it: a \u escape needs a character after it.
                if (unicode_just_ended) return fail("invalid \\u escape in a string", unicode_mark);
                [[fallthrough]];
            case Mode::Escape:
            case Mode::Utf8: return fail("unterminated string", token_start);
            case Mode::Unicode: return fail("invalid \\u escape in a string", unicode_mark);
            case Mode::Literal:
            case Mode::Minus: return fail("expected a value", token_start);
            case Mode::Zero:
            case Mode::Integer:
            case Mode::Fraction:
            case Mode::ExponentDigits:
                end_number();
                if (!fault) end();
                return;
            case Mode::Dot:
            case Mode::Exponent:
            case Mode::ExponentSign: return cut_number();
        }
    }
};

RecordReader::RecordReader(Shape shape) : state_(std::make_unique<State>(shape)) {}
RecordReader::~RecordReader() = default;

bool RecordReader::feed(std::string_view piece) {
    State& s = *state_;
    if (s.fault) return false;
    try {
        for (const char c : piece) {
            s.read(static_cast<unsigned char>(c));
            if (s.fault) return false;
        }
    } catch (const std::bad_alloc&) {
        s.fault = "out of memory reading the answer";
        s.files = {};
        return false;
    }
    return true;
}

Result<std::vector<RemoteFile>> RecordReader::finish() {
    State& s = *state_;
    if (!s.fault) s.end();
    if (s.fault) return err(std::move(*s.fault));
    if (s.misshapen) return err(std::move(*s.misshapen));
    return std::move(s.files);
}

Result<RemoteFile> read_file_record(std::string_view text) {
    RecordReader reader(RecordReader::Shape::One);
    reader.feed(text);
    auto files = reader.finish();
    if (!files) return err(std::move(files).error());
    return std::move(files->front());
}

Result<std::vector<RemoteFile>> read_file_list(std::string_view text) {
    RecordReader reader(RecordReader::Shape::List);
    reader.feed(text);
    return reader.finish();
}

}  // namespace olvik::cloud
