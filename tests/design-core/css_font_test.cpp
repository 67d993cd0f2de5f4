/*
 * Checks that font properties parse to one canonical print or fail with an exact message, and that
 * family names survive being written out and read again. The property tables all run through
 * check_rows, which handles any type that offers parse_css and to_css(). Direct checks beside the
 * tables cover what a print cannot show, such as whether a value is held as a number or which
 * names a list was split into. The final test takes the quoting helpers by themselves, since
 * family names depend on how quotes, backslashes and edge characters are escaped.
 */
#include "design-core/css/font.h"

#include <gtest/gtest.h>

#include "design-core/css/quote.h"

using namespace design_core;

namespace {

// A table row: the input, then either the canonical print or the exact error message.
struct Row {
    const char* in;
    const char* out;
    // A non-null error marks a row that must be refused, and out is then not read. Accepted rows
    // leave it null.
    const char* error;
};

// T needs a static parse_css whose result offers ok(), value() and error(). The function has to
// return void because ASSERT leaves it with a bare return; that ends the table at the first wrong
// row, but checks after the call in the test still run.
template <typename T>
void check_rows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        auto parsed = T::parse_css(row.in);
        if (row.error) {
            ASSERT_FALSE(parsed.ok()) << row.in << " gave " << parsed.value().to_css();
            EXPECT_EQ(parsed.error().message(), row.error) << row.in;
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << row.in << ": " << parsed.error().message();
        EXPECT_EQ(parsed.value().to_css(), row.out) << row.in;
    }
}

TEST(FontWeight, Table) {
    // Fractions are rounded to whole weights, so 400.5 gives 401. The range 1 to 1000 applies
    // before rounding: 0.5 and 1000.5 are refused, although 0.5 would round up to a valid 1. The
    // relative words map to fixed weights, as no parent weight is known here.
    check_rows<FontWeight>({
        {"normal", "400", nullptr},
        {"Bold", "700", nullptr},
        {"bolder", "700", nullptr},
        {" LIGHTER ", "300", nullptr},
        {"400.5", "401", nullptr},
        {"999.5", "1000", nullptr},
        {"1", "1", nullptr},
        {"1000", "1000", nullptr},
        {"1e2", "100", nullptr},
        {"0.5", nullptr, "invalid font-weight value `0.5`"},
        {"1000.5", nullptr, "invalid font-weight value `1000.5`"},
        {"0", nullptr, "invalid font-weight value `0`"},
        {" bold 700", nullptr, "invalid font-weight value ` bold 700`"},
        {"100px", nullptr, "invalid font-weight value `100px`"},
        {"inf", nullptr, "invalid font-weight value `inf`"},
        {"nan", nullptr, "invalid font-weight value `nan`"},
        {"", nullptr, "invalid font-weight value ``"},
    });
}

TEST(FontSize, Table) {
    // Size keywords become fixed pixel sizes, while `smaller` and `larger` stay relative as em.
    // 12pt is 12 * 96 / 72 = 16px. Two kinds of error appear: a length keyword that makes no sense
    // here, such as `auto`, is reported as font-size, but text that is no length at all carries
    // the length parser's message.
    check_rows<FontSize>({
        {"xx-small", "9px", nullptr},
        {"x-small", "10px", nullptr},
        {"small", "13px", nullptr},
        {"medium", "16px", nullptr},
        {"large", "18px", nullptr},
        {"x-large", "24px", nullptr},
        {"xx-large", "32px", nullptr},
        {"xxx-large", "48px", nullptr},
        {"smaller", "0.833em", nullptr},
        {"LARGER", "1.2em", nullptr},
        {"120%", "120%", nullptr},
        {"14px", "14px", nullptr},
        {"12pt", "16px", nullptr},
        {"1.5rem", "1.5rem", nullptr},
        {"auto", nullptr, "invalid font-size value `auto`"},
        {"none", nullptr, "invalid font-size value `none`"},
        {" min-content", nullptr, "invalid font-size value ` min-content`"},
        {"big", nullptr, "invalid length value `big`"},
    });
}

TEST(LineHeight, Table) {
    // The font-level message quotes the text as written, whereas a message from the length parser
    // quotes it trimmed: ` abc ` is reported as `abc`.
    check_rows<LineHeight>({
        {"1.5", "1.5", nullptr},
        {"0", "0", nullptr},
        {"NORMAL", "normal", nullptr},
        {"150%", "150%", nullptr},
        {"24px", "24px", nullptr},
        {"calc(1.5)", "1.5", nullptr},
        {"calc(3 / 2)", "1.5", nullptr},
        {" 2 ", "2", nullptr},
        {"auto", nullptr, "invalid line-height value `auto`"},
        {" abc ", nullptr, "invalid length value `abc`"},
    });
    // The print `0` would look the same for other representations, so the variant is compared
    // directly: a bare zero is a multiplier, not a length.
    EXPECT_EQ(LineHeight::parse_css("0").value(), LineHeight{LineHeight::Number{0}});
    EXPECT_EQ(LineHeight::parse_css("calc(1.5)").value(), LineHeight{LineHeight::Number{1.5f}});
    // Wrapping in string_view compares the characters; two C strings would be compared by address.
    EXPECT_EQ(LineHeight::parse_css(" abc ").error().kind, std::string_view("length"));
}

TEST(LetterSpacing, Table) {
    // An absolute zero means the same as `normal` in any unit and sign, so 0, -0px and 0in
    // collapse to it. 0em keeps its unit and is not folded.
    check_rows<LetterSpacing>({
        {"normal", "normal", nullptr},
        {"Normal ", "normal", nullptr},
        {"0", "normal", nullptr},
        {"0px", "normal", nullptr},
        {"-0px", "normal", nullptr},
        {"0in", "normal", nullptr},
        {"0em", "0em", nullptr},
        {"0.5px", "0.5px", nullptr},
        {"-1px", "-1px", nullptr},
        {"0.1em", "0.1em", nullptr},
        {"auto", nullptr, "invalid letter-spacing value `auto`"},
        {"wide", nullptr, "invalid length value `wide`"},
    });
}

TEST(FontFamily, Table) {
    // Only names that are plain identifiers print bare; a space, an underscore, a non-ASCII letter
    // or a leading digit brings quotes. Empty entries between commas are dropped, and a list with
    // nothing left is refused.
    check_rows<FontFamily>({
        {"\"Helvetica Neue\", Arial", "\"Helvetica Neue\", Arial", nullptr},
        {"\"Open Sans\", Arial, sans-serif", "\"Open Sans\", Arial, sans-serif", nullptr},
        {"'Helvetica Neue'", "\"Helvetica Neue\"", nullptr},
        {"Helvetica Neue", "\"Helvetica Neue\"", nullptr},
        {"Font_1", "\"Font_1\"", nullptr},
        {"\"a,b\", c", "\"a,b\", c", nullptr},
        {"  Inter ,, system-ui,", "Inter, system-ui", nullptr},
        {"BlinkMacSystemFont, -apple-system", "BlinkMacSystemFont, -apple-system", nullptr},
        {"\"'Mixed\"'", "Mixed", nullptr},
        {"Caf\u00e9", "\"Caf\u00e9\"", nullptr},
        // A leading digit is no identifier: such a name stays a string.
        {"\"8bit\"", "\"8bit\"", nullptr},
        {"\"-2x\", -x", "\"-2x\", -x", nullptr},
        // Names are held without escapes and printed so that nothing ends the string early.
        {"\"a\\\"b\", c", "\"a\\22 b\", c", nullptr},
        {"\"a\\22 b\"", "\"a\\22 b\"", nullptr},
        {"\"back\\\\slash\"", "\"back\\5c slash\"", nullptr},
        {"\"x\\\", y\"", "\"x\\22 , y\"", nullptr},
        {"\"line\\a break\"", "\"line\\a break\"", nullptr},
        {"Foo\\ Bar", "\"Foo Bar\"", nullptr},
        {"\"it's\"", "\"it's\"", nullptr},
        {"\"Foo\\27\"", "\"Foo\\27 \"", nullptr},
        {"\"\\20 pad\"", "\"\\20 pad\"", nullptr},
        {"\"\", '', \"'", nullptr, "invalid font-family value `\"\", '', \"'`"},
        {"  , ,", nullptr, "invalid font-family value `  , ,`"},
        {"", nullptr, "invalid font-family value ``"},
        {"\\", nullptr, "invalid font-family value `\\`"},
    });
    EXPECT_EQ(FontFamily::parse_css("\"a,b\", c").value().names, (std::vector<std::string>{"a,b", "c"}));
    EXPECT_EQ(FontFamily::parse_css("\"a\\\"b\", c").value().names, (std::vector<std::string>{"a\"b", "c"}));
    // An escaped quote does not close the string, so the comma after it is part of the name and
    // the list has one entry, not two.
    EXPECT_EQ(FontFamily::parse_css("\"x\\\", y\"").value().names, (std::vector<std::string>{"x\", y"}));
    // An apostrophe written as \27 belongs to the name and stays. Bare quotes at the edges are
    // stripped instead, as in the `Mixed` row.
    EXPECT_EQ(FontFamily::parse_css("\"Foo\\27\"").value().names, (std::vector<std::string>{"Foo'"}));
}

TEST(FontFamily, HeldNamesPrintAsStringsThatReadBack) {
    // Names a document may hold from any source: quotes, backslashes, line breaks, edge apostrophes and
    // spaces, commas, parentheses. Printing must read back to the same names.
    std::vector<std::string> names = {
        "a\"b",   "a\\",   "\\",      "x\n\ry\f",      "'quoted'",   " lead",   "trail ",  "\"",
        "a, b",   "f(x",   ")",       "\u00a0nbsp",    "tab\tin",    "end\\\"", "\"\"\"",  "1",
        "serif",  "Serif", "a\\22 b", "\xe6\x97\xa5\xe6\x9c\xac",
    };
    for (const auto& name : names) {
        // Arial follows as a second entry to show that the first name neither swallows the
        // separator nor ends early. The name `a\22 b` is literal text here: its backslash must
        // print as \5c, or reading back would turn it into a quote.
        FontFamily family{{name, "Arial"}};
        std::string printed = family.to_css();
        auto back = FontFamily::parse_css(printed);
        ASSERT_TRUE(back.ok()) << printed;
        EXPECT_EQ(back.value(), family) << printed;
        // Printing again must give identical text, so repeated load and save cycles do not change
        // it.
        EXPECT_EQ(back.value().to_css(), printed);
    }
}

TEST(CssString, EscapesAndUnescapes) {
    EXPECT_EQ(quote_css_string("plain text"), "\"plain text\"");
    // The space after each hex escape ends it. Without it, `\a d` would become `\ad`, a single
    // escape for another character.
    EXPECT_EQ(quote_css_string("a\"b\\c\nd"), "\"a\\22 b\\5c c\\a d\"");
    // Apostrophes and spaces are escaped only at the edges, where the reader would strip them;
    // inside a name they stay as they are.
    EXPECT_EQ(quote_css_string("'x'"), "\"\\27 x\\27 \"");
    EXPECT_EQ(quote_css_string(" x "), "\"\\20 x\\20 \"");
    EXPECT_EQ(quote_css_string(""), "\"\"");

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\62 c", "abc"},          {"a\\000062c", "abc"},     {"\\41\\42", "AB"},
        {"\\41\r\nB", "AB"},         {"\\\"", "\""},           {"\\\\", "\\"},
        {"a\\\nb", "ab"},            {"a\\\r\nb", "ab"},       {"end\\", "end"},
        {"\\0", "\xef\xbf\xbd"},     {"\\d800", "\xef\xbf\xbd"}, {"\\110000", "\xef\xbf\xbd"},
        {"\\1F600", "\xf0\x9f\x98\x80"}, {"\\\xc3\xa9", "\xc3\xa9"}, {"\\e9 t\\e9", "\xc3\xa9t\xc3\xa9"},
        {"no escapes", "no escapes"},
    };
    // An escape takes up to six hex digits and then one white space, with CR LF counting as one:
    // `\000062c` is b followed by a plain c. Zero, surrogates and values above 10FFFF become
    // U+FFFD. A backslash before a line break removes both, and one at the very end is dropped.
    for (const auto& c : cases) EXPECT_EQ(unescape_css(c.in), c.out) << c.in;

    EXPECT_EQ(strip_quotes("\"'a'\""), "a");
    // Stripping leaves escapes untouched, and a quote behind a backslash is content. In the next
    // case two backslashes form an escaped backslash, so the quote after them is a real one and
    // goes.
    EXPECT_EQ(strip_quotes("\"a\\\"\""), "a\\\"");
    EXPECT_EQ(strip_quotes("\"a\\\\\""), "a\\\\");
    EXPECT_EQ(strip_quotes("\"\"\""), "");
}

}  // namespace
