/*
 * Checks the CSS keyword types against written-out keyword lists, then looks at what must be
 * refused and at text-decoration-line, which holds a set rather than one keyword. The main check
 * ties three things together by position: the type's own keywords array, its enumerators and the
 * expected list. Since a position says nothing about an enumerator's name, a separate test pins a
 * selection of names. Refusals are gathered in one table by reducing differently typed parsers to
 * a common signature.
 */
#include "design-core/css/keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace design_core;

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Shifts only a to z and leaves other bytes alone, so UTF-8 sequences pass through
        // unharmed and the result does not depend on the locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Every keyword of a type parses to its own variant (by position), in any ASCII case and with
// surrounding Unicode white space, and prints back exactly.
template <typename K>
void check_keyword_type(const char* kind, std::vector<std::string_view> expected) {
    // Adds the type's name to failures below; without it a message from this shared template would
    // not say which type failed.
    SCOPED_TRACE(kind);
    // Has to hold before the loop indexes both lists with i. It also fails when a type gains a
    // keyword that the expected list lacks.
    ASSERT_EQ(K::keywords.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(K::keywords[i], expected[i]);
        // The index is cast straight to the enum, so enumerators must be declared in keyword order
        // and start at 0. Reordering either the enum or the array alone breaks this check.
        auto v = static_cast<typename K::Value>(i);
        EXPECT_EQ(K(v).to_css(), expected[i]);
        // U+00A0 and U+3000 lie outside ASCII, so a trim that knew only blanks and tabs would fail
        // on the last form.
        for (std::string text :
             {std::string(expected[i]), upper(expected[i]), " " + std::string(expected[i]) + "\t",
              "\u00a0" + upper(expected[i]) + "\u3000"}) {
            auto r = K::parse_css(text);
            ASSERT_TRUE(r.ok()) << text;
            EXPECT_EQ(r->value, v) << text;
            EXPECT_EQ(r->to_css(), expected[i]);
        }
    }
    // White space alone trims to nothing and is refused like empty text, and so is the CSS-wide
    // `inherit`. The forms built from expected[0] rule out a match on part of the text: `xrow`,
    // `rowx`, `row row` and `-webkit-row` all fail.
    for (std::string text :
         {std::string(""), std::string("   "), std::string("\u2003"), std::string("inherit"),
          "x" + std::string(expected[0]), std::string(expected[0]) + "x",
          std::string(expected[0]) + " " + std::string(expected[0]), "-webkit-" + std::string(expected[0])}) {
        auto r = K::parse_css(text);
        ASSERT_FALSE(r.ok()) << text;
        // kind is a C string, so STREQ compares its characters; EXPECT_EQ would compare addresses.
        EXPECT_STREQ(r.error().kind, kind);
        // The error holds the text before trimming, so a lone blank is reported as a blank and not
        // as empty.
        EXPECT_EQ(r.error().value, text);
        EXPECT_EQ(r.error().message(), std::string("invalid ") + kind + " value `" + text + "`");
    }
}

// Each list is in enumerator order, as the check relies on position; a new keyword goes to the
// same place here as in its type. TextDecorationLine is absent because its value can combine
// several keywords.
TEST(Keywords, EveryTypeEveryKeyword) {
    check_keyword_type<FlexDirection>("FlexDirection", {"row", "row-reverse", "column", "column-reverse"});
    check_keyword_type<FlexWrap>("FlexWrap", {"nowrap", "wrap", "wrap-reverse"});
    check_keyword_type<Align>("Align", {"auto", "normal", "stretch", "start", "end", "flex-start", "flex-end",
                                        "center", "baseline", "space-between", "space-around", "space-evenly",
                                        "left", "right", "self-start", "self-end"});
    check_keyword_type<Display>("Display", {"block", "inline", "inline-block", "flex", "inline-flex", "grid",
                                            "inline-grid", "flow-root", "contents", "none"});
    check_keyword_type<Position>("Position", {"static", "relative", "absolute", "fixed", "sticky"});
    check_keyword_type<Overflow>("Overflow", {"visible", "hidden", "clip", "scroll", "auto"});
    check_keyword_type<TextAlign>("TextAlign", {"left", "right", "center", "justify", "start", "end"});
    check_keyword_type<TextTransform>("TextTransform", {"none", "uppercase", "lowercase", "capitalize"});
    check_keyword_type<WhiteSpace>("WhiteSpace",
                                   {"normal", "nowrap", "pre", "pre-wrap", "pre-line", "break-spaces"});
    check_keyword_type<BorderStyle>("BorderStyle", {"none", "hidden", "solid", "dashed", "dotted", "double",
                                                    "groove", "ridge", "inset", "outset"});
    check_keyword_type<FontStyle>("FontStyle", {"normal", "italic", "oblique"});
    check_keyword_type<Visibility>("Visibility", {"visible", "hidden", "collapse"});
    check_keyword_type<TextOverflow>("TextOverflow", {"clip", "ellipsis"});
    // The two-word entries are keywords in their own right, and `dense` alone keeps its own
    // variant instead of turning into `row dense`.
    check_keyword_type<GridAutoFlow>("GridAutoFlow", {"row", "column", "row dense", "column dense", "dense"});
    check_keyword_type<ObjectFit>("ObjectFit", {"fill", "contain", "cover", "none", "scale-down"});
    check_keyword_type<BoxSizing>("BoxSizing", {"border-box", "content-box"});
}

// Ties enumerator names to their text. Had two names been swapped in an enum, the positional check
// would still pass, but these would not.
TEST(Keywords, NamedVariants) {
    EXPECT_EQ(Display::parse_css(" Flex ")->value, Display::Flex);
    EXPECT_EQ(Display::parse_css(" Flex ")->to_css(), "flex");
    EXPECT_EQ(Display::parse_css("INLINE-GRID")->value, Display::InlineGrid);
    EXPECT_EQ(Display::parse_css("INLINE-GRID")->to_css(), "inline-grid");
    // An enumerator converts to its type implicitly and the two compare directly, which callers
    // can rely on when assigning or testing a value.
    Display d = Display::Contents;
    EXPECT_TRUE(d == Display::Contents);
    EXPECT_EQ(d, Display(Display::Contents));
    // Pins the numeric values themselves, so that a change of order in these enums shows up here.
    EXPECT_EQ(static_cast<int>(BoxSizing(BoxSizing::BorderBox).value), 0);
    EXPECT_EQ(static_cast<int>(BoxSizing(BoxSizing::ContentBox).value), 1);
    EXPECT_EQ(static_cast<int>(TextOverflow(TextOverflow::Clip).value), 0);
    EXPECT_EQ(static_cast<int>(TextOverflow(TextOverflow::Ellipsis).value), 1);
    EXPECT_EQ(Align::parse_css("space-between")->value, Align::SpaceBetween);
    EXPECT_EQ(FlexWrap::parse_css("NoWrap")->value, FlexWrap::NoWrap);
}

TEST(Keywords, Refused) {
    struct Case {
        // One signature for parsers with different result types, so that they fit in a single
        // table. Unit takes the place of the parsed value, because only the error matters here.
        CssResult<Unit> (*parse)(std::string_view);
        const char* text;
        const char* message;
    };
    // The pointer argument exists only to let K be deduced; it is null and is not dereferenced.
    // The inner lambda captures nothing, so the unary + can turn it into a plain function pointer.
    auto as_unit = []<typename K>(K*) {
        return +[](std::string_view t) -> CssResult<Unit> {
            auto r = K::parse_css(t);
            if (r.ok()) return Unit{};
            return err(r.error());
        };
    };
    // Two-word keywords match only with exactly one blank between the words and in the listed
    // order: two blanks, a tab and `dense row` are all refused. Decoration lines reject a repeated
    // line and `none` combined with another.
    Case cases[] = {
        {as_unit((Display*)nullptr), "flexbox", "invalid Display value `flexbox`"},
        {as_unit((Display*)nullptr), " -webkit-box ", "invalid Display value ` -webkit-box `"},
        {as_unit((GridAutoFlow*)nullptr), "dense row", "invalid GridAutoFlow value `dense row`"},
        {as_unit((GridAutoFlow*)nullptr), "row  dense", "invalid GridAutoFlow value `row  dense`"},
        {as_unit((GridAutoFlow*)nullptr), "row\tdense", "invalid GridAutoFlow value `row\tdense`"},
        {as_unit((GridAutoFlow*)nullptr), "row dense column",
         "invalid GridAutoFlow value `row dense column`"},
        {as_unit((FontStyle*)nullptr), "oblique 10deg", "invalid FontStyle value `oblique 10deg`"},
        {as_unit((TextDecorationLine*)nullptr), "underline underline",
         "invalid TextDecorationLine value `underline underline`"},
        {as_unit((TextDecorationLine*)nullptr), "none underline", "invalid TextDecorationLine value `none underline`"},
        {as_unit((TextDecorationLine*)nullptr), "blink", "invalid TextDecorationLine value `blink`"},
        {as_unit((TextDecorationLine*)nullptr), " ", "invalid TextDecorationLine value ` `"},
        {as_unit((Align*)nullptr), "first baseline", "invalid Align value `first baseline`"},
        {as_unit((Align*)nullptr), "safe center", "invalid Align value `safe center`"},
        {as_unit((Position*)nullptr), "-webkit-sticky", "invalid Position value `-webkit-sticky`"},
        {as_unit((FlexWrap*)nullptr), "no-wrap", "invalid FlexWrap value `no-wrap`"},
        {as_unit((BoxSizing*)nullptr), "", "invalid BoxSizing value ``"},
        // Only ASCII letters fold: the Kelvin sign is not a "k", and U+017F is not an "s".
        {as_unit((Display*)nullptr), "bloc\u212a", "invalid Display value `bloc\u212a`"},
        {as_unit((Position*)nullptr), "\u017Ftatic", "invalid Position value `\u017Ftatic`"},
    };
    for (const auto& c : cases) {
        auto r = c.parse(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // Messages are compared in full, which shows that inner tabs, outer blanks and vendor
        // prefixes are quoted as written.
        EXPECT_EQ(r.error().message(), c.message);
    }
    // Case folding covers both words of a two-word keyword, so the refusals above come from order
    // and spacing.
    EXPECT_EQ(GridAutoFlow::parse_css("ROW DENSE")->value, GridAutoFlow::RowDense);
}

// text-decoration-line is a set of lines in any order, printed in one order.
TEST(Keywords, DecorationLineSets) {
    struct Row {
        const char* in;
        const char* out;
    };
    // The print order is underline, overline, line-through, whatever order was written: `overline
    // underline` comes out as `underline overline`. Unlike the two-word grid keywords, the lines
    // may be separated by more than one blank.
    for (const Row& row : {Row{"none", "none"}, Row{" NONE ", "none"}, Row{"underline", "underline"},
                           Row{"Line-Through", "line-through"}, Row{"overline underline", "underline overline"},
                           Row{"line-through  underline", "underline line-through"},
                           Row{"line-through overline underline", "underline overline line-through"}}) {
        auto parsed = TextDecorationLine::parse_css(row.in);
        ASSERT_TRUE(parsed.ok()) << row.in;
        EXPECT_EQ(parsed->to_css(), row.out) << row.in;
        // Reading the print back must give an equal set, so the reordering loses nothing.
        EXPECT_EQ(TextDecorationLine::parse_css(parsed->to_css()).value(), *parsed);
    }
    auto both = TextDecorationLine::parse_css("underline line-through").value();
    EXPECT_TRUE(both.has(TextDecorationLine::Underline));
    EXPECT_TRUE(both.has(TextDecorationLine::LineThrough));
    // A line that was not written must be reported as absent; a has() that was true for any
    // non-empty set would pass the two checks above.
    EXPECT_FALSE(both.has(TextDecorationLine::Overline));
    EXPECT_EQ(GridAutoFlow::parse_css(" column dense ")->to_css(), "column dense");
}

}  // namespace
