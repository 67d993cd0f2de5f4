#include "design-core/html/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "design-core/css/quote.h"

namespace design_core::html {
namespace {

// WHATWG Encoding §4.2: every label with the encoding it names.
struct Encoding {
    std::string_view name;
    std::vector<std::string_view> labels;
    // The ICU converter that decodes it; empty for the decoders written here.
    std::string_view icu;
};

const std::vector<Encoding>& encodings() {
    static const std::vector<Encoding> table = {
        {"UTF-8",
         {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"},
         "UTF-8"},
        {"IBM866", {"866", "cp866", "csibm866", "ibm866"}, "ibm-866_P100-1995"},
        {"ISO-8859-2",
         {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987",
          "l2", "latin2"},
         "ISO-8859-2"},
        {"ISO-8859-3",
         {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988",
          "l3", "latin3"},
         "ISO-8859-3"},
        {"ISO-8859-4",
         {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988",
          "l4", "latin4"},
         "ISO-8859-4"},
        {"ISO-8859-5",
         {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
          "iso_8859-5:1988"},
         "ISO-8859-5"},
        {"ISO-8859-6",
         {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
          "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6",
          "iso_8859-6:1987"},
         "ISO-8859-6"},
        {"ISO-8859-7",
         {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
          "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"},
         "ibm-9005_X110-2007"},
        {"ISO-8859-8",
         {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
          "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"},
         "ibm-5012_P100-1999"},
        {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}, "ibm-5012_P100-1999"},
        {"ISO-8859-10",
         {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"},
         "iso-8859_10-1998"},
        {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}, "ibm-921_P100-1995"},
        {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}, "iso-8859_14-1998"},
        {"ISO-8859-15",
         {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"},
         "ibm-923_P100-1998"},
        {"ISO-8859-16", {"iso-8859-16"}, ""},
        {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}, "ibm-878_P100-1996"},
        {"KOI8-U", {"koi8-ru", "koi8-u"}, "ibm-1168_P100-2002"},
        {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}, "macos-0_2-10.2"},
        {"windows-874",
         {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"},
         "windows-874-2000"},
        {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}, "ibm-5346_P100-1998"},
        {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}, "ibm-5347_P100-1998"},
        {"windows-1252",
         {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100",
          "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii",
          "windows-1252", "x-cp1252"},
         ""},
        {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}, "ibm-5349_P100-1998"},
        {"windows-1254",
         {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
          "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"},
         "ibm-5350_P100-1998"},
        {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}, "ibm-9447_P100-2002"},
        {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}, "ibm-9448_X100-2005"},
        {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}, "ibm-9449_P100-2002"},
        {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}, "ibm-5354_P100-1998"},
        {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}, "macos-7_3-10.2"},
        {"GBK",
         {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58",
          "x-gbk"},
         "windows-936-2000"},
        {"gb18030", {"gb18030"}, "gb18030"},
        {"Big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}, "ibm-1375_P100-2008"},
        {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}, "ibm-33722_P12A_P12A-2009_U2"},
        {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}, "ISO_2022,locale=ja,version=0"},
        {"Shift_JIS",
         {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"},
         "ibm-943_P15A-2003"},
        {"EUC-KR",
         {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989",
          "ksc5601", "ksc_5601", "windows-949"},
         "windows-949-2000"},
        {"replacement",
         {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"},
         ""},
        {"UTF-16BE", {"unicodefffe", "utf-16be"}, ""},
        {"UTF-16LE",
         {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"},
         ""},
        {"x-user-defined", {"x-user-defined"}, ""},
    };
    return table;
}

const std::map<std::string_view, const Encoding*>& by_label() {
    static const std::map<std::string_view, const Encoding*> map = [] {
        std::map<std::string_view, const Encoding*> out;
        for (const Encoding& encoding : encodings())
            for (std::string_view label : encoding.labels) out.emplace(label, &encoding);
        return out;
    }();
    return map;
}

const Encoding* named(std::string_view name) {
    for (const Encoding& encoding : encodings())
        if (encoding.name == name) return &encoding;
    return nullptr;
}

bool is_ascii_white_space(std::uint8_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
std::uint8_t ascii_lower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? std::uint8_t(c + 0x20) : c;
}
bool is_ascii_alpha(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char32_t replacement_character = 0xFFFD;

// WHATWG Encoding's index of windows-1252 for the bytes 0x80 to 0x9F; the other bytes are Latin-1.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_windows_1252(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        append_utf8(out, b >= 0x80 && b < 0xA0 ? windows_1252_high[b - 0x80] : char32_t(b));
    return out;
}

// WHATWG Encoding's index of ISO-8859-16 for the bytes 0xA0 to 0xFF (ICU has no converter for it); the
// bytes below are Latin-1.
constexpr std::array<char16_t, 96> iso_8859_16_high = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF};

std::string decode_iso_8859_16(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) append_utf8(out, b >= 0xA0 ? iso_8859_16_high[b - 0xA0] : char32_t(b));
    return out;
}

// WHATWG Encoding §14.3: the bytes 0x80 to 0xFF stand for U+F780 to U+F7FF.
std::string decode_x_user_defined(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes) append_utf8(out, b < 0x80 ? char32_t(b) : char32_t(0xF780 + b - 0x80));
    return out;
}

// UTF-16 code units to UTF-8: surrogate pairs joined, a lone surrogate one U+FFFD.
void append_units(std::string& out, std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, replacement_character);
        } else {
            append_utf8(out, unit);
        }
    }
}

// WHATWG Encoding §14.2: code units of two bytes, a lone surrogate and an odd last byte each one U+FFFD.
std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += big_endian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]);
    std::string out;
    append_units(out, units);
    if (bytes.size() % 2 != 0) append_utf8(out, replacement_character);
    return out;
}

// A byte sequence a converter cannot map becomes one U+FFFD, whatever the converter's own substitute.
void substitute_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* error) {
    if (reason > UCNV_IRREGULAR) return;
    *error = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

std::string decode_with_icu(std::span<const std::uint8_t> bytes, std::string_view icu_name) {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(std::string(icu_name).c_str(), &error));
    // NOTE: every converter of the table is in ICU's standard data (a test opens each); a missing one
    // reads as windows-1252 rather than losing the page.
    if (U_FAILURE(error) || !converter) return decode_windows_1252(bytes);
    ucnv_setToUCallBack(converter.get(), substitute_replacement, nullptr, nullptr, nullptr, &error);
    std::u16string units;
    std::u16string chunk(bytes.size() + 64, u'\0');
    const char* source = reinterpret_cast<const char*>(bytes.data());
    const char* source_end = source + bytes.size();
    for (;;) {
        UChar* start = reinterpret_cast<UChar*>(chunk.data());
        UChar* target = start;
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, start + chunk.size(), &source, source_end, nullptr, true,
                       &error);
        units.append(chunk.data(), std::size_t(target - start));
        if (error != U_BUFFER_OVERFLOW_ERROR) break;
    }
    std::string out;
    append_units(out, units);
    return out;
}

bool starts_with_bytes(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view prefix) {
    if (at + prefix.size() > bytes.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + std::ptrdiff_t(at),
                      [](char p, std::uint8_t b) { return std::uint8_t(p) == b; });
}

bool starts_with_lower(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view prefix) {
    if (at + prefix.size() > bytes.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + std::ptrdiff_t(at),
                      [](char p, std::uint8_t b) { return std::uint8_t(p) == ascii_lower(b); });
}

// The prescan's cursor over the first 1024 bytes; running off their end ends the prescan.
struct Prescan {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;

    bool at_end() const { return position >= bytes.size(); }
    std::uint8_t byte() const { return bytes[position]; }
};

struct Attribute {
    std::string name;
    std::string value;
};

// WHATWG HTML §13.2.3.2, "get an attribute". None when the tag ends (at ">") or the bytes run out.
std::optional<Attribute> get_an_attribute(Prescan& scan) {
    // 1. Skip white space and "/".
    while (!scan.at_end() && (is_ascii_white_space(scan.byte()) || scan.byte() == '/')) ++scan.position;
    if (scan.at_end()) return std::nullopt;
    // 2. At ">", no attribute.
    if (scan.byte() == '>') return std::nullopt;
    // 3. An empty name and value.
    Attribute attribute;
    // 4, 5. The name, up to "=" (then straight to the value), white space, "/" or ">".
    bool at_value = false;
    for (; !at_value; ++scan.position) {
        if (scan.at_end()) return std::nullopt;
        const std::uint8_t b = scan.byte();
        if (b == '=' && !attribute.name.empty()) {
            at_value = true;
        } else if (is_ascii_white_space(b)) {
            break;
        } else if (b == '/' || b == '>') {
            return attribute;
        } else {
            attribute.name += char(ascii_lower(b));
        }
    }
    if (!at_value) {
        // 6. Spaces.
        while (!scan.at_end() && is_ascii_white_space(scan.byte())) ++scan.position;
        if (scan.at_end()) return std::nullopt;
        // 7. Without "=", the attribute has no value.
        if (scan.byte() != '=') return attribute;
        // 8. Past the "=".
        ++scan.position;
    }
    // 9. The value.
    while (!scan.at_end() && is_ascii_white_space(scan.byte())) ++scan.position;
    if (scan.at_end()) return std::nullopt;
    // 10. A quoted value runs to the same quote, lowercased.
    if (const std::uint8_t quote = scan.byte(); quote == '"' || quote == '\'') {
        for (;;) {
            ++scan.position;
            if (scan.at_end()) return std::nullopt;
            if (scan.byte() == quote) {
                ++scan.position;
                return attribute;
            }
            attribute.value += char(ascii_lower(scan.byte()));
        }
    }
    if (scan.byte() == '>') return attribute;
    attribute.value += char(ascii_lower(scan.byte()));
    // 11 to 13. An unquoted value runs to white space or ">", lowercased.
    for (++scan.position;; ++scan.position) {
        if (scan.at_end()) return std::nullopt;
        const std::uint8_t b = scan.byte();
        if (is_ascii_white_space(b) || b == '>') return attribute;
        attribute.value += char(ascii_lower(b));
    }
}

// WHATWG HTML §2.7.3 (urls-and-fetching), "algorithm for extracting a character encoding from a meta
// element".
std::optional<std::string_view> encoding_from_content(std::string_view content) {
    std::size_t position = 0;
    for (;;) {
        // 2. Find "charset"; none means no encoding.
        std::size_t found = std::string_view::npos;
        for (std::size_t i = position; i + 7 <= content.size(); ++i) {
            bool match = true;
            for (std::size_t k = 0; k < 7 && match; ++k)
                match = ascii_lower(std::uint8_t(content[i + k])) == std::uint8_t("charset"[k]);
            if (match) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos) return std::nullopt;
        position = found + 7;
        // 3. Skip white space.
        while (position < content.size() && is_ascii_white_space(std::uint8_t(content[position]))) ++position;
        // 4. Without "=", look for the next "charset".
        if (position >= content.size() || content[position] != '=') continue;
        // 5. Past the "=" and its white space.
        ++position;
        while (position < content.size() && is_ascii_white_space(std::uint8_t(content[position]))) ++position;
        // 6. A quoted value to its closing quote, or an unquoted one to white space or ";".
        if (position >= content.size()) return std::nullopt;
        const char first = content[position];
        if (first == '"' || first == '\'') {
            const std::size_t close = content.find(first, position + 1);
            if (close == std::string_view::npos) return std::nullopt;
            return encoding_for_label(content.substr(position + 1, close - position - 1));
        }
        std::size_t end = position;
        while (end < content.size() && !is_ascii_white_space(std::uint8_t(content[end])) &&
               content[end] != ';')
            ++end;
        return encoding_for_label(content.substr(position, end - position));
    }
}

// WHATWG HTML §13.2.3.2, "prescan a byte stream to determine its encoding", the steps for one `<meta`
// tag, the position on the byte after "<meta". The encoding it declares, or none.
std::optional<std::string_view> meta_encoding(Prescan& scan) {
    // 2. Names seen, got pragma, need pragma and charset, all unset.
    std::vector<std::string> seen;
    bool got_pragma = false;
    std::optional<bool> need_pragma;
    std::optional<std::string_view> charset;
    // 3 to 7. Each attribute once, by name: "http-equiv", "content" or "charset".
    while (std::optional<Attribute> attribute = get_an_attribute(scan)) {
        if (std::find(seen.begin(), seen.end(), attribute->name) != seen.end()) continue;
        seen.push_back(attribute->name);
        if (attribute->name == "http-equiv") {
            if (attribute->value == "content-type") got_pragma = true;
        } else if (attribute->name == "content") {
            if (auto encoding = encoding_from_content(attribute->value); encoding && !charset) {
                charset = encoding;
                need_pragma = true;
            }
        } else if (attribute->name == "charset") {
            charset = encoding_for_label(attribute->value);
            need_pragma = false;
        }
    }
    // 8 to 10. Without a charset, or with one from "content" but no pragma, nothing.
    if (!need_pragma || (*need_pragma && !got_pragma) || !charset) return std::nullopt;
    // 11, 12. UTF-16 becomes UTF-8, x-user-defined windows-1252.
    if (*charset == "UTF-16BE" || *charset == "UTF-16LE") return "UTF-8";
    if (*charset == "x-user-defined") return "windows-1252";
    return charset;
}

bool is_utf8(std::span<const std::uint8_t> bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const std::int32_t length = std::int32_t(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string_view> encoding_for_label(std::string_view label) {
    std::size_t start = 0, end = label.size();
    while (start < end && is_ascii_white_space(std::uint8_t(label[start]))) ++start;
    while (end > start && is_ascii_white_space(std::uint8_t(label[end - 1]))) --end;
    std::string lower;
    for (std::size_t i = start; i < end; ++i) lower += char(ascii_lower(std::uint8_t(label[i])));
    const auto found = by_label().find(lower);
    if (found == by_label().end()) return std::nullopt;
    return found->second->name;
}

std::optional<std::string_view> prescan_encoding(std::span<const std::uint8_t> bytes) {
    Prescan scan{bytes.first(std::min<std::size_t>(bytes.size(), 1024))};
    for (; !scan.at_end(); ++scan.position) {
        const std::size_t at = scan.position;
        if (starts_with_bytes(scan.bytes, at, "<!--")) {
            // The first ">" after "<" that ends a "-->", whose dashes may be those of "<!--".
            std::size_t i = at + 4;
            while (i < scan.bytes.size() &&
                   !(scan.bytes[i] == '>' && scan.bytes[i - 1] == '-' && scan.bytes[i - 2] == '-'))
                ++i;
            if (i >= scan.bytes.size()) return std::nullopt;
            scan.position = i;
        } else if (starts_with_lower(scan.bytes, at, "<meta") && at + 5 < scan.bytes.size() &&
                   (is_ascii_white_space(scan.bytes[at + 5]) || scan.bytes[at + 5] == '/')) {
            scan.position = at + 5;
            if (auto encoding = meta_encoding(scan)) return encoding;
            if (scan.at_end()) return std::nullopt;
        } else if (scan.byte() == '<' && at + 1 < scan.bytes.size() &&
                   (is_ascii_alpha(scan.bytes[at + 1]) ||
                    (scan.bytes[at + 1] == '/' && at + 2 < scan.bytes.size() &&
                     is_ascii_alpha(scan.bytes[at + 2])))) {
            // A start or end tag: its name, then its attributes, skipped.
            scan.position = at + 1;
            while (!scan.at_end() && !is_ascii_white_space(scan.byte()) && scan.byte() != '>')
                ++scan.position;
            while (get_an_attribute(scan)) {
            }
            if (scan.at_end()) return std::nullopt;
        } else if (starts_with_bytes(scan.bytes, at, "<!") || starts_with_bytes(scan.bytes, at, "</") ||
                   starts_with_bytes(scan.bytes, at, "<?")) {
            std::size_t i = at + 2;
            while (i < scan.bytes.size() && scan.bytes[i] != '>') ++i;
            if (i >= scan.bytes.size()) return std::nullopt;
            scan.position = i;
        }
    }
    return std::nullopt;
}

bool looks_binary(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 &&
        ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return false;
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
        return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
    });
}

std::string decode(std::span<const std::uint8_t> bytes, std::string_view encoding) {
    if (encoding == "windows-1252") return decode_windows_1252(bytes);
    if (encoding == "ISO-8859-16") return decode_iso_8859_16(bytes);
    if (encoding == "UTF-16LE") return decode_utf16(bytes, false);
    if (encoding == "UTF-16BE") return decode_utf16(bytes, true);
    if (encoding == "x-user-defined") return decode_x_user_defined(bytes);
    // WHATWG Encoding §4.1: the replacement decoder gives one U+FFFD for any input.
    if (encoding == "replacement") return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    // Valid UTF-8 reads as itself.
    if (encoding == "UTF-8" && is_utf8(bytes)) return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const Encoding* known = named(encoding);
    if (known == nullptr || known->icu.empty()) return decode_windows_1252(bytes);
    return decode_with_icu(bytes, known->icu);
}

DecodedPage decode_page(std::span<const std::uint8_t> bytes) {
    return decode_page(bytes, std::nullopt);
}

DecodedPage decode_page(std::span<const std::uint8_t> bytes, std::optional<std::string_view> transport) {
    // WHATWG Encoding §6, BOM sniff.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return {decode(bytes.subspan(3), "UTF-8"), "UTF-8"};
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return {decode(bytes.subspan(2), "UTF-16BE"), "UTF-16BE"};
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return {decode(bytes.subspan(2), "UTF-16LE"), "UTF-16LE"};
    // WHATWG HTML §13.2.3.1 step 3: the transport layer's encoding, with certainty.
    if (transport) {
        if (std::optional<std::string_view> encoding = encoding_for_label(*transport))
            return {decode(bytes, *encoding), *encoding};
    }
    // AD-HOC: bytes that are valid UTF-8 are read as UTF-8 before any `<meta>` is consulted. A page whose
    // `<meta>` names another encoding but whose bytes are valid UTF-8 was nearly always re-saved as UTF-8
    // by an editor that left the declaration behind; a browser would show it garbled.
    if (is_utf8(bytes))
        return {std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "UTF-8"};
    // WHATWG HTML §13.2.3.1, steps 5 (prescan) and 9 (the default for an unknown locale).
    const std::string_view encoding = prescan_encoding(bytes).value_or("windows-1252");
    return {decode(bytes, encoding), encoding};
}

std::optional<std::string_view> content_type_encoding(std::string_view content_type) {
    // The parameters after the essence, each "name=value" up to the next ";" (a quoted value may hold
    // one); the first charset one counts.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = content_type.find(';');
    while (at != std::string_view::npos) {
        ++at;
        while (at < content_type.size() && space(content_type[at])) ++at;
        const std::size_t equals = content_type.find_first_of("=;", at);
        if (equals == std::string_view::npos) return std::nullopt;
        if (content_type[equals] == ';') {
            at = equals;
            continue;
        }
        std::string name(content_type.substr(at, equals - at));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value;
        std::size_t end = equals + 1;
        if (end < content_type.size() && content_type[end] == '"') {
            const std::size_t close = content_type.find('"', end + 1);
            value = content_type.substr(end + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                 : close - end - 1);
            end = close == std::string_view::npos ? content_type.size() : close + 1;
            end = content_type.find(';', end);
        } else {
            end = content_type.find(';', equals + 1);
            value = content_type.substr(equals + 1, end == std::string_view::npos ? std::string_view::npos
                                                                                   : end - equals - 1);
            while (!value.empty() && space(value.back())) value.remove_suffix(1);
        }
        if (name == "charset") return encoding_for_label(value);
        at = end;
    }
    return std::nullopt;
}

}  // namespace design_core::html
