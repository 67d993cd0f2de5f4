/*
 * Pins down how the CSS text helpers cut a stylesheet apart, mostly through tables that pair an
 * input with its exact expected output. The cases run from removing comments, through cutting text
 * into items and reading declarations, to joining a nested selector with its parent. Each table
 * loop streams its input into the failure message, so a broken row names itself. White space in
 * the expected strings matters: items keep theirs, while declaration values come back trimmed.
 */
#include "design-core/css/syntax.h"

#include <gtest/gtest.h>

#include <string>

using namespace design_core;

namespace {

TEST(StripComments, Table) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a/*x*/b", "a b"},
        {"a/*x", "a "},
        {"content:'/*'", "content:'/*'"},
        {"content:'/*' b /* c */", "content:'/*' b  "},
        {"a\\/*b*/", "a\\/*b*/"},
        {"a \"x\\\" /* y\" /**/z", "a \"x\\\" /* y\"  z"},
        {"/**/", " "},
        {"a/*/b*/c", "a c"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_comments(c.in), c.out) << c.in;
}

// Semicolons inside brackets or quotes do not end an item, but a brace opens a block even inside
// parentheses, as the "(a { b }) c" row shows. A stray "}" ends an item just as ";" does.
TEST(NextItem, Table) {
    struct Case {
        std::string in, head;
        std::optional<std::string> block;
        std::string rest;
    } cases[] = {
        {"color: red; x", "color: red", std::nullopt, " x"},
        {"a { b { c } } d", "a ", " b { c } ", " d"},
        {"url(a;b); c", "url(a;b)", std::nullopt, " c"},
        {"a { b", "a ", " b", ""},
        {"x } y", "x ", std::nullopt, " y"},
        {"[a;b] c", "[a;b] c", std::nullopt, ""},
        {"content: ';' ; d", "content: ';' ", std::nullopt, " d"},
        {"a { content: '}' } b", "a ", " content: '}' ", " b"},
        {"a { x: \"\\\"}\" } b", "a ", " x: \"\\\"}\" ", " b"},
        {"(a { b }) c", "(a ", " b ", ") c"},
        {"", "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        Item item = next_item(c.in);
        EXPECT_EQ(item.head, c.head) << c.in;
        // Compared apart from the text, because no block and an empty block are different answers.
        EXPECT_EQ(item.block.has_value(), c.block.has_value()) << c.in;
        if (item.block && c.block) {
            EXPECT_EQ(*item.block, *c.block) << c.in;
        }
        EXPECT_EQ(item.rest, c.rest) << c.in;
    }
}

// Ordinary names are lowercased and need a value; names starting with "--" keep their case and may
// be empty. Only a final "!important" sets the flag, so with "!ie" after it the whole text stays
// in the value.
TEST(Declaration, Table) {
    struct Case {
        std::string in;
        std::optional<Declaration> out;
    } cases[] = {
        {"Color : Red", Declaration{"color", "Red", false}},
        {"--Brand: Blue", Declaration{"--Brand", "Blue", false}},
        {"color: red ! IMPORTANT", Declaration{"color", "red", true}},
        {"content: '!'", Declaration{"content", "'!'", false}},
        {"color:", std::nullopt},
        {"color: !important", std::nullopt},
        {"--x: !important", Declaration{"--x", "", true}},
        {"--x:", Declaration{"--x", "", false}},
        {"font size: 1px", std::nullopt},
        {"a:b:c", Declaration{"a", "b:c", false}},
        {"no colon", std::nullopt},
        {": red", std::nullopt},
        {"-: x", Declaration{"-", "x", false}},
        {"color: red !important !ie", Declaration{"color", "red !important !ie", false}},
        {"width: calc(1px + 2px)\u00a0", Declaration{"width", "calc(1px + 2px)", false}},
    };
    for (const auto& c : cases) EXPECT_EQ(declaration(c.in), c.out) << c.in;
}

// The rule "x { y: z }" has no semicolon after it, so margin is found only if the closing brace
// ends the item.
TEST(Declarations, SkipsNestedRulesAndEmptyItems) {
    auto decls = declarations(" ; color: red;; ; x { y: z } margin: 0 ");
    ASSERT_EQ(decls.size(), 2u);
    EXPECT_EQ(decls[0], (Declaration{"color", "red", false}));
    EXPECT_EQ(decls[1], (Declaration{"margin", "0", false}));
    EXPECT_TRUE(declarations("").empty());
    EXPECT_TRUE(declarations(" ;; ").empty());
}

// A parent that is a list or has a combinator is wrapped in :is(), while a plain ".a" is pasted as
// it is. An "&" inside a quoted attribute value is replaced too, and counts as a reference, so no
// descendant prefix is added.
TEST(NestSelector, Table) {
    struct Case {
        std::string parent, nested, out;
    } cases[] = {
        {".a", "&:hover", ".a:hover"},
        {".a", ".b", ".a .b"},
        {".a", "> .b", ".a > .b"},
        {".a", ".b &", ".b .a"},
        {".a, .b", "&.c", ":is(.a, .b).c"},
        {".a .b", "&:hover, .x", ":is(.a .b):hover, :is(.a .b) .x"},
        {".a", "& &", ".a .a"},
        {".a", "[x='&']", "[x='.a']"},
        {".a", "&[x='&']", ".a[x='.a']"},
    };
    for (const auto& c : cases) EXPECT_EQ(nest_selector(c.parent, c.nested), c.out) << c.parent << " / " << c.nested;
}

TEST(NestSelector, DoublingStopsAtTheCap) {
    // '& &' at every level doubles the text; the composition gives up once the cap is passed.
    std::string sel = ".a";
    int levels = 0;
    while (auto next = nest_selector(sel, "& &")) {
        sel = std::move(*next);
        ++levels;
        // Ends the test if the cap never takes effect; otherwise the loop would go on doubling the
        // string.
        ASSERT_LT(levels, 32);
    }
    EXPECT_LE(sel.size(), MAX_NESTED_SELECTOR_BYTES);
    EXPECT_GT(levels, 5);
}

}  // namespace
