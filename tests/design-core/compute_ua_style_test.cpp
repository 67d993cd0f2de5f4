/*
 * Checks the built-in style that each known tag starts with, and the shared inline style that
 * other names get. Expected styles are written as declaration text and run through the same
 * parser, so whole styles are compared, not single fields. Addresses tell a table entry from the
 * fallback.
 */
#include "design-core/compute/ua_style.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace design_core {
namespace {

// These 35 tags share one plain block style. With the 14 tags in the other rows they make up the
// 49 counted below.
const std::vector<std::string> BLOCK_TAGS = {
    "div",  "p",       "h1",     "h2",      "h3",     "h4",    "h5",         "h6",         "section",
    "header", "footer", "nav",   "main",    "aside",  "article", "ul",       "ol",         "li",
    "form", "figure",  "figcaption", "blockquote", "address", "dl", "dt",     "dd",         "fieldset",
    "table", "body",   "html",   "img",     "svg",    "video", "canvas",     "picture"};

TEST(UaStyle, EveryTagOfTheTableHasItsDisplay) {
    struct Row {
        std::vector<std::string> tags;
        std::string declarations;
    };
    const std::string mono(UA_MONOSPACE);
    std::vector<Row> rows = {
        {BLOCK_TAGS, "display: block"},
        {{"input", "select", "textarea"}, "display: inline-block; background-color: transparent"},
        {{"button"}, "display: inline-block; background-color: transparent; text-align: center"},
        {{"b", "strong"}, "display: inline; font-weight: 700"},
        {{"i", "em"}, "display: inline; font-style: italic"},
        {{"small"}, "display: inline; font-size: 80%"},
        {{"code", "kbd", "samp"}, "display: inline; " + mono},
        {{"pre"}, "display: block; white-space: pre; " + mono},
        {{"hr"}, "display: block; height: 0; border-top-width: 1px"},
    };
    std::size_t tags = 0;
    for (const Row& row : rows) {
        for (const std::string& tag : row.tags) {
            // Comparing whole styles also catches a declaration too many, which checks on single
            // properties would miss.
            EXPECT_EQ(ua_style(tag), Style::parse(row.declarations)) << tag;
            // The entry must be its own object, even for a tag whose display is inline.
            EXPECT_NE(&ua_style(tag), &ua_inline()) << tag;
            ++tags;
        }
    }
    EXPECT_EQ(tags, 49u);
    // The first count covers the rows above and this one the table itself. Their agreement shows
    // that the table holds no tag the rows leave out, so a new tag needs both a row and a new
    // total.
    EXPECT_EQ(ua_tag_count(), 49u);
}

TEST(UaStyle, PreAndHrEndWithTheirOwnRows) {
    const Style& pre = ua_style("pre");
    ASSERT_TRUE(pre.display() && pre.white_space() && pre.font_family());
    EXPECT_EQ(*pre.display(), Display::Block);
    EXPECT_EQ(*pre.white_space(), WhiteSpace::Pre);
    // The order is the fallback order, so the generic family has to come last.
    EXPECT_EQ(pre.font_family()->names,
              (std::vector<std::string>{"ui-monospace", "SFMono-Regular", "Menlo", "monospace"}));

    const Style& hr = ua_style("hr");
    ASSERT_TRUE(hr.display() && hr.height() && hr.border_top_width());
    EXPECT_EQ(*hr.display(), Display::Block);
    EXPECT_EQ(*hr.height(), Dim::px(0));
    EXPECT_EQ(*hr.border_top_width(), Dim::px(1));
    EXPECT_EQ(hr.border_top_style(), nullptr);  // painted solid in the current colour
}

TEST(UaStyle, OtherTagsGetInline) {
    // Lookup is exact: capitals or a trailing space miss the table. The address check shows that
    // unknown names share one object and get no copy of their own.
    for (const char* tag : {"span", "a", "label", "", "Button", "DIV", "list-item", "div "}) {
        EXPECT_EQ(&ua_style(tag), &ua_inline()) << '"' << tag << '"';
    }
    ASSERT_NE(ua_inline().display(), nullptr);
    EXPECT_EQ(*ua_inline().display(), Display::Inline);
    EXPECT_EQ(ua_inline(), Style::parse("display: inline"));
    EXPECT_EQ(*ua_style("li").display(), Display::Block);
}

}  // namespace
}  // namespace design_core
