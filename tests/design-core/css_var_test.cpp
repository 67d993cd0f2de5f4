/*
 * Tests for finding the parenthesis that closes another and for reading a var() call out of a
 * longer text. A parsed call gives its name, an optional fallback and the offset just past its
 * closing parenthesis, so a caller can go on scanning from there. Offsets count bytes, and name
 * and fallback are views, which stay valid only as long as the text they were read from.
 */
#include "design-core/css/var.h"

#include <gtest/gtest.h>

#include <string>

#include "design-core/css/value.h"

using namespace design_core;

namespace {

// `open` is where the search starts and `close` the byte index of the match. "é" takes two bytes,
// which puts the ")" of "(é)" at 3. A start at or past the end finds nothing.
TEST(MatchingParen, Table) {
    struct Case {
        const char* text;
        std::size_t open;
        std::optional<std::size_t> close;
    } cases[] = {
        {"a(b(c)d)e", 1, 7},
        {"a(b(c)d)e", 3, 5},
        {"a(b(c)d)e", 0, 7},  // starts before the parenthesis: the first "(" opens
        {"(()", 0, std::nullopt},
        {"((", 0, std::nullopt},
        {"x)", 0, std::nullopt},  // a stray ")" takes the depth below zero
        {"())())", 0, 1},
        {"(\")\")", 0, 2},      // quotes do not hide parentheses
        {"(\\))", 0, 2},        // nor do backslashes
        {"(\u00e9)", 0, 3},     // multi-byte characters are walked over
        {"()", 2, std::nullopt},
        {"()", 99, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(matching_paren(c.text, c.open), c.close) << c.text << " @" << c.open;
}

TEST(MatchingParen, DeepNestingIsIterative) {
    std::string deep(200000, '(');
    deep += std::string(200000, ')');
    EXPECT_EQ(matching_paren(deep, 0), deep.size() - 1);
    EXPECT_EQ(matching_paren(std::string(200000, '('), 0), std::nullopt);
}

// Only the first comma separates, so "1px, 2px" is one fallback. "var(--a)" has no fallback, while
// "var(--a,)" has an empty one, and the two must stay distinct. Names are trimmed but not checked:
// "not a name" passes.
TEST(VarCallParse, Table) {
    using S = std::optional<std::string_view>;
    struct Case {
        const char* text;
        std::size_t start;
        bool ok;
        std::string_view name;
        S fallback;
        std::size_t end;
    } cases[] = {
        {"var(--a)", 0, true, "--a", std::nullopt, 8},
        {"  var( --a , red )", 2, true, "--a", "red", 18},
        {"var(--a, var(--b, blue))", 0, true, "--a", "var(--b, blue)", 24},
        {"var(--a, rgb(1, 2, 3))", 0, true, "--a", "rgb(1, 2, 3)", 22},
        {"var(--a, 1px, 2px)", 0, true, "--a", "1px, 2px", 18},
        {"var(--a,)", 0, true, "--a", "", 9},
        {"var(--a))", 0, true, "--a", std::nullopt, 8},
        {"var(--a, \")\")", 0, true, "--a", "\"", 11},
        {"var()", 0, true, "", std::nullopt, 5},
        {"var( not a name )", 0, true, "not a name", std::nullopt, 17},
        {"1px var(--gap) 2px", 4, true, "--gap", std::nullopt, 14},
        {"var(--a\u3000,\u00a0b\u2003)", 0, true, "--a", "b", 0},
        {"var(--a", 0, false, "", std::nullopt, 0},
        {"var(--a, f(x)", 0, false, "", std::nullopt, 0},
        {"var", 0, false, "", std::nullopt, 0},
        {"var(", 10, false, "", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto call = VarCall::parse(c.text, c.start);
        ASSERT_EQ(call.has_value(), c.ok) << c.text;
        if (!call) continue;
        EXPECT_EQ(call->name, c.name) << c.text;
        EXPECT_EQ(call->fallback, c.fallback) << c.text;
        // A zero in the table means that the end is not checked for that row; a parsed call never
        // ends at 0.
        if (c.end != 0) {
            EXPECT_EQ(call->end, c.end) << c.text;
        }
        // The slices point into the parsed text, not into copies.
        std::string_view text(c.text);
        // An empty name is exempt, since an empty view need not point into the text.
        EXPECT_TRUE(call->name.empty() || (call->name.data() >= text.data() &&
                                           call->name.data() + call->name.size() <= text.data() + text.size()));
    }
}

TEST(VarCallParse, ScansConsecutiveCalls) {
    std::string_view text = "var(--a) var(--b, 1px) tail";
    auto first = VarCall::parse(text, 0);
    ASSERT_TRUE(first);
    // Searching from the end of the first call skips its fallback, so a var() nested in there
    // would not be taken for the next call.
    auto next = text.find("var(", first->end);
    ASSERT_NE(next, std::string_view::npos);
    auto second = VarCall::parse(text, next);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "--b");
    EXPECT_EQ(second->fallback, std::optional<std::string_view>("1px"));
    EXPECT_EQ(text.substr(second->end), " tail");
}

}  // namespace
