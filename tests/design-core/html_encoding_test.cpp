// The character encoding of a page read from bytes: labels, the `<meta>` prescan, the decoders of the
// legacy encodings, and the order in which a page's encoding is chosen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design-core/html/encoding.h"

namespace design_core::html {
namespace {

// A view of the caller's bytes without a copy, so the text must outlive the span. The length comes
// from the view, not from a terminator, which lets zero bytes through.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Case and surrounding white space don't matter, but white space inside a label does: the padded
// "Latin1" is found, "latin 1" is not. Several labels lead to one encoding, as iso-8859-1 and
// US-ASCII both give windows-1252. "iso-2022-kr" is a known label whose answer is the encoding
// named "replacement", which differs from nullopt, the answer for a label that names nothing.
TEST(HtmlEncoding, Labels) {
    struct Case {
        std::string_view label;
        std::optional<std::string_view> encoding;
    };
    for (const Case& c : std::vector<Case>{
             {"utf-8", "UTF-8"},
             {"UTF8", "UTF-8"},
             {" \t Latin1 \n", "windows-1252"},
             {"iso-8859-1", "windows-1252"},
             {"US-ASCII", "windows-1252"},
             {"iso-8859-9", "windows-1254"},
             {"tis-620", "windows-874"},
             {"iso-8859-8-i", "ISO-8859-8-I"},
             {"sjis", "Shift_JIS"},
             {"windows-31j", "Shift_JIS"},
             {"gb2312", "GBK"},
             {"ks_c_5601-1987", "EUC-KR"},
             {"iso-2022-kr", "replacement"},
             {"utf-16", "UTF-16LE"},
             {"x-user-defined", "x-user-defined"},
             {"utf-7", std::nullopt},
             {"latin 1", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(encoding_for_label(c.label), c.encoding) << c.label;
    }
}

// One byte sequence of each encoding whose reading differs from windows-1252, so that every decoder
// of the table is in use (an ICU converter that failed to open would read as windows-1252).
TEST(HtmlEncoding, EveryEncodingDecodes) {
    // The encoding is given by the name that encoding_for_label returns, such as "Shift_JIS", and
    // the text is the expected UTF-8.
    struct Case {
        std::string_view encoding;
        // Bytes that hold a zero need a view with an explicit length, as in the UTF-16 rows; a
        // plain literal would end at the first zero.
        std::string_view bytes;
        std::string_view text;
    };
    // Some literals are split after a hex escape because \x takes every hex digit that follows: in
    // "\xA9b" the b would become part of the number. The UTF-16LE row of six bytes reads as
    // 0x0061, 0xD83D, 0xDE00, the last two a surrogate pair for U+1F600. A surrogate without its
    // partner gives U+FFFD, and so does an odd byte at the end. In x-user-defined, bytes from 0x80
    // move up to U+F780 and on, so 0xFF becomes U+F7FF. "replacement" turns any non-empty input
    // into a single U+FFFD, but leaves empty input empty.
    for (const Case& c : std::vector<Case>{
             {"UTF-8",
              "a\xC3\xA9"
              "b",
              "a\u00E9b"},
             {"UTF-8",
              "a\xFF"
              "b\xE2\x82",
              "a\uFFFDb\uFFFD"},
             {"IBM866", "\x80", "\u0410"},
             {"ISO-8859-2", "\xA1", "\u0104"},
             {"ISO-8859-3", "\xA1", "\u0126"},
             {"ISO-8859-4", "\xA1", "\u0104"},
             {"ISO-8859-5", "\xB0", "\u0410"},
             {"ISO-8859-6", "\xC7", "\u0627"},
             {"ISO-8859-7", "\xC1\xA4", "\u0391\u20AC"},
             {"ISO-8859-8", "\xE0", "\u05D0"},
             {"ISO-8859-8-I", "\xE0", "\u05D0"},
             {"ISO-8859-10", "\xA1", "\u0104"},
             {"ISO-8859-13", "\xA1", "\u201D"},
             {"ISO-8859-14", "\xA1", "\u1E02"},
             {"ISO-8859-15", "\xA4", "\u20AC"},
             {"ISO-8859-16", "\xA1", "\u0104"},
             {"KOI8-R", "\xC1", "\u0430"},
             {"KOI8-U", "\xA4", "\u0454"},
             {"macintosh", "\x80", "\u00C4"},
             {"windows-874", "\xA1", "\u0E01"},
             {"windows-1250", "\x8A\xA5", "\u0160\u0104"},
             {"windows-1251", "\xC0", "\u0410"},
             {"windows-1252", "\x80\x81\xE9\x9F", "\u20AC\u0081\u00E9\u0178"},
             {"windows-1253", "\xC1", "\u0391"},
             {"windows-1254", "\xD0", "\u011E"},
             {"windows-1255", "\xE0", "\u05D0"},
             {"windows-1256", "\xC7", "\u0627"},
             {"windows-1257", "\xC0", "\u0104"},
             {"windows-1258", "\xC3", "\u0102"},
             {"x-mac-cyrillic", "\x80", "\u0410"},
             {"GBK", "\xC4\xE3", "\u4F60"},
             {"gb18030", "\xC4\xE3\x81\x30\x81\x30", "\u4F60\u0080"},
             {"Big5", "\xA4\xA4", "\u4E2D"},
             {"EUC-JP", "\xC6\xFC\xCB\xDC", "\u65E5\u672C"},
             {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B!", "\u65E5\u672C!"},
             {"Shift_JIS", "\x93\xFA\x96\x7B", "\u65E5\u672C"},
             {"EUC-KR", "\xC7\xD1\xB1\xDB", "\uD55C\uAE00"},
             {"UTF-16LE", std::string_view("a\0=\xD8\x00\xDE", 6), "a\U0001F600"},
             {"UTF-16BE", std::string_view("\0a\xD8=", 4), "a\uFFFD"},
             {"UTF-16LE",
              std::string_view("\x00\xDC"
                               "b\0c",
                               5),
              "\uFFFD"
              "b\uFFFD"},
             {"x-user-defined", "a\x80\xFF", "a\uF780\uF7FF"},
             {"replacement", "anything", "\uFFFD"},
             {"replacement", "", ""},
         }) {
        EXPECT_EQ(decode(bytes_of(c.bytes), c.encoding), c.text) << c.encoding;
    }
}

// The prescan gives the encoding to use, which is not always the one declared: utf-16le becomes
// UTF-8, because a tag that can be read byte by byte as ASCII can't be in UTF-16, and
// x-user-defined becomes windows-1252. In "<!-->" the dashes that open the comment also close it,
// so the meta after it counts. A meta cut off before its ">" declares nothing.
TEST(HtmlEncoding, Prescan) {
    struct Case {
        std::string page;
        std::optional<std::string_view> encoding;
    };
    // As long as the prescan's limit: after all 1024 spaces the meta starts just past it, while
    // after 1000 the 21 bytes of the tag end at 1021, inside it.
    const std::string padding(1024, ' ');
    for (const Case& c : std::vector<Case>{
             {"<meta charset=\"iso-8859-2\">", "ISO-8859-2"},
             {"<!doctype html><html><head><META CHARSET='KOI8-R'>", "KOI8-R"},
             {"<meta/charset=shift_jis>", "Shift_JIS"},
             {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
              "windows-1251"},
             {"<meta content='text/html;charset=\"euc-kr\"' http-equiv=content-type>", "EUC-KR"},
             {"<meta content=\"text/html; charset = gbk ; x\" http-equiv=\"content-type\">", "GBK"},
             // A content without the pragma declares nothing.
             {"<meta content=\"text/html; charset=koi8-r\">", std::nullopt},
             {"<meta http-equiv=refresh content=\"charset=koi8-r\">", std::nullopt},
             // The first of two charset attributes counts.
             {"<meta charset=\"koi8-r\" charset=\"iso-8859-2\">", "KOI8-R"},
             // A meta whose charset names nothing is passed over for the next one.
             {"<meta charset=bogus><meta charset=latin2>", "ISO-8859-2"},
             {"<meta charset=\"utf-16le\">", "UTF-8"},
             {"<meta charset=x-user-defined>", "windows-1252"},
             // Comments, other tags' attributes, and processing instructions hide what they hold.
             {"<!-- <meta charset=koi8-r> --><meta charset=latin2>", "ISO-8859-2"},
             {"<!--><meta charset=koi8-r>", "KOI8-R"},
             {"<div title=\"<meta charset=koi8-r>\"></div>", std::nullopt},
             {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><meta charset=\"big5\">", "Big5"},
             {"<metax charset=koi8-r>", std::nullopt},
             {"<meta charset=koi8-r", std::nullopt},
             // Only the first 1024 bytes are read.
             {padding + "<meta charset=koi8-r>", std::nullopt},
             {padding.substr(0, 1000) + "<meta charset=koi8-r>", "KOI8-R"},
         }) {
        // The message is cut to 80 characters, so that a padded page doesn't fill the log.
        EXPECT_EQ(prescan_encoding(bytes_of(c.page)), c.encoding) << c.page.substr(0, 80);
    }
}

// Without a transport label the order is: byte order mark, valid UTF-8, meta, windows-1252. The
// two windows-1251 rows show the middle steps: 0xC3 0xA9 is valid UTF-8 and reads as U+00E9
// despite the meta, while a lone 0xC0 is not, so the meta decides and gives U+0410. A meta that
// says UTF-8 is kept even for invalid bytes, which then become U+FFFD.
TEST(HtmlEncoding, ChoosingThePagesEncoding) {
    struct Case {
        std::string_view name;
        // The UTF-16 rows pass a length of 10, mark included, to keep their zero bytes.
        std::string bytes;
        std::string_view text;
        std::string_view encoding;
    };
    for (const Case& c : std::vector<Case>{
             {"UTF-8 with its BOM, which goes", "\xEF\xBB\xBF<p>caf\xC3\xA9", "<p>caf\u00E9", "UTF-8"},
             {"UTF-16LE by BOM", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), "<p>\u00E9", "UTF-16LE"},
             {"UTF-16BE by BOM", std::string("\xFE\xFF\0<\0p\0>\0\xE9", 10), "<p>\u00E9", "UTF-16BE"},
             {"the BOM over the meta", "\xEF\xBB\xBF<meta charset=koi8-r>\xC3\xA9",
              "<meta charset=koi8-r>\u00E9", "UTF-8"},
             {"valid UTF-8 over a meta", "<meta charset=windows-1251><p>caf\xC3\xA9",
              "<meta charset=windows-1251><p>caf\u00E9", "UTF-8"},
             {"a meta for bytes that are not UTF-8", "<meta charset=windows-1251><p>\xC0",
              "<meta charset=windows-1251><p>\u0410", "windows-1251"},
             {"a meta that says UTF-8 over bytes that are not", "<meta charset=utf-8>caf\xE9!",
              "<meta charset=utf-8>caf\uFFFD!", "UTF-8"},
             {"windows-1252 without a declaration", "<p>caf\xE9 \x93quoted\x94",
              "<p>caf\u00E9 \u201Cquoted\u201D", "windows-1252"},
             {"ISO-8859-1 reads as windows-1252", "<meta charset=iso-8859-1><p>\x80",
              "<meta charset=iso-8859-1><p>\u20AC", "windows-1252"},
         }) {
        const DecodedPage page = decode_page(bytes_of(c.bytes));
        EXPECT_EQ(page.text, c.text) << c.name;
        // Checked beside the text because two encodings can read the same bytes alike: 0xE9 is
        // U+00E9 in windows-1254 as well.
        EXPECT_EQ(page.encoding, c.encoding) << c.name;
    }
}

// A known transport label ranks below the byte order mark and above all else. With windows-1252
// from the transport, 0xC3 0xA9 reads as two characters although it is valid UTF-8; with the mark
// in front, the same bytes read as U+00E9. An unknown label falls through to the page's own
// declaration, here koi8-r, where 0xF0 is U+041F.
TEST(HtmlEncoding, TheTransportLayersEncoding) {
    struct Case {
        std::string_view name;
        std::optional<std::string_view> transport;
        std::string bytes;
        std::string_view text;
        std::string_view encoding;
    };
    for (const Case& c : std::vector<Case>{
             {"over the meta", "Shift_JIS", "<meta charset=windows-1252>\x93\xFA", "<meta charset=windows-1252>\u65E5",
              "Shift_JIS"},
             {"over valid UTF-8", "windows-1252", "caf\xC3\xA9", "caf\u00C3\u00A9", "windows-1252"},
             {"under the BOM", "windows-1252", "\xEF\xBB\xBF\xC3\xA9", "\u00E9", "UTF-8"},
             {"a label of no encoding: as without one", "x-unknown", "<meta charset=koi8-r>\xF0", "<meta charset=koi8-r>\u041F",
              "KOI8-R"},
             {"none", std::nullopt, "caf\xE9", "caf\u00E9", "windows-1252"},
         }) {
        const DecodedPage page = decode_page(bytes_of(c.bytes), c.transport);
        EXPECT_EQ(page.text, c.text) << c.name;
        EXPECT_EQ(page.encoding, c.encoding) << c.name;
    }
}

// The result is an encoding's name, not the label as sent, so latin1 gives windows-1252. A
// semicolon inside a quoted value starts no new parameter: the koi8-r within the name is passed
// over and utf-8 is found. A missing charset, one without a value and an unknown label all give
// nullopt.
TEST(HtmlEncoding, ContentTypeCharset) {
    const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> cases = {
        {"text/html; charset=Shift_JIS", "Shift_JIS"},
        {"text/html;charset=\"windows-1251\"", "windows-1251"},
        {"text/html; q=1; CHARSET=latin1 ", "windows-1252"},
        {"text/html; name=\"a;charset=koi8-r\"; charset=utf-8", "UTF-8"},
        {"text/html; charset=nonsense", std::nullopt},
        {"text/html", std::nullopt},
        {"text/html; charset", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [header, encoding] : cases) EXPECT_EQ(content_type_encoding(header), encoding) << header;
}

TEST(HtmlEncoding, BinaryBytes) {
    // Tab, line breaks, form feed and escape pass as text, and so does 0xE9. Escape has to, since
    // ISO-2022-JP switches character sets with sequences such as the one at the end here.
    EXPECT_FALSE(looks_binary(bytes_of("<p>caf\xE9\t\r\n\x0C\x1B$B")));
    // The PNG signature holds 0x1A, a control byte outside that set.
    EXPECT_TRUE(looks_binary(bytes_of("\x89PNG\r\n\x1A\n")));
    EXPECT_TRUE(looks_binary(bytes_of(std::string_view("a\0b", 3))));
    // 0x0B lies between line feed and form feed, which both pass, so one unbroken range of
    // permitted bytes would not do.
    EXPECT_TRUE(looks_binary(bytes_of("a\x0B")));
    // The last control byte before the space.
    EXPECT_TRUE(looks_binary(bytes_of("a\x1F")));
    // UTF-16 holds zero bytes.
    EXPECT_FALSE(looks_binary(bytes_of(std::string_view("\xFF\xFE<\0", 4))));
}

}  // namespace
}  // namespace design_core::html
