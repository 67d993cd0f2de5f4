// Regular expressions: what node cannot show (patterns that backtrack without end, patterns no engine
// takes, flags), and the pieces of the translation whose results the node table compares.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/page.h"
#include "design-core/jsx/regexp.h"

namespace design_core::jsx {
namespace {

struct Snippet {
    DirHost host{std::filesystem::temp_directory_path()};
    Interp interp{host, std::nullopt};
    std::string json(std::string source) {
        auto m = interp.load_source(std::move(source), "/snippet.tsx");
        EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
        return to_json(interp.last_value);
    }
};

TEST(JsxRegExp, FlagsParseOnceEach) {
    struct Case {
        const char* letters;
        const char* canonical;  // nullptr: refused
    } cases[] = {{"", ""}, {"gi", "gi"}, {"yusmig", "gimsuy"}, {"dv", "dv"}, {"gg", nullptr}, {"x", nullptr},
                 {"uv", nullptr}, {"G", nullptr}};
    for (const Case& c : cases) {
        auto flags = RegExpFlags::parse(c.letters);
        if (c.canonical == nullptr) {
            EXPECT_FALSE(flags.has_value()) << c.letters;
        } else {
            ASSERT_TRUE(flags.has_value()) << c.letters;
            EXPECT_EQ(flags->letters(), c.canonical);
        }
    }
}

// Patterns that are no ECMAScript patterns under the u flag, or that are beyond the engine, fail with a
// message and never match.
TEST(JsxRegExp, BadPatternsFailWithAMessage) {
    struct Case {
        const char* source;
        const char* flags;
        const char* message;
    } cases[] = {
        {"(a", "", "unterminated group"},
        {"a)", "", "unmatched ')'"},
        {"[a", "", "unterminated character class"},
        {"[z-a]", "", "range out of order"},
        {"\\q", "u", "invalid escape"},
        {"a{", "u", "lone quantifier brackets"},
        {"(?<n>a)(?<n>b)", "", "duplicate capture group name"},
        {"\\k<m>(?<n>a)", "", "invalid named capture referenced"},
        {"(?<=a+)b", "", "beyond the engine"},  // lookbehind of unbounded length
    };
    for (const Case& c : cases) {
        auto compiled = RegExp::compile(c.source, c.flags);
        ASSERT_FALSE(compiled.ok()) << c.source;
        EXPECT_NE(compiled.error().find(c.message), std::string::npos) << c.source << ": " << compiled.error();
    }
    Snippet run;
    EXPECT_EQ(run.json("[/(?<=a+)b/.test('aab'), 'aab'.replace(/(?<=a+)b/, 'x'), 'a,b'.split(/(?<=a+),/)]"),
              "[false,\"aab\",[\"a,b\"]]");
}

TEST(JsxRegExp, GroupsAndNames) {
    auto compiled = RegExp::compile("(?<year>\\d+)-(\\d+)-(?<day>\\d+)", "");
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    const RegExp& re = *compiled.value();
    EXPECT_EQ(re.groups(), 3u);
    ASSERT_EQ(re.names().size(), 2u);
    EXPECT_EQ(re.names()[0], (std::pair<std::string, uint32_t>{"year", 1}));
    EXPECT_EQ(re.names()[1], (std::pair<std::string, uint32_t>{"day", 3}));
    std::string subject = "on 2026-10-24";
    RegExp::Search search(re, CodeUnits(subject));
    RegExpMatch m;
    ASSERT_EQ(search.find(0, m), MatchOutcome::Found);
    EXPECT_EQ(subject.substr(m.start, m.end - m.start), "2026-10-24");
    ASSERT_EQ(m.groups.size(), 3u);
    EXPECT_EQ(subject.substr(m.groups[2]->first, m.groups[2]->second - m.groups[2]->first), "24");
}

// Positions in UTF-16 code units (the emoji counts two); lookbehind sees the text before a search's start.
TEST(JsxRegExp, SearchesFromAnOffset) {
    auto compiled = RegExp::compile("(?<=\u00e9)x", "");
    ASSERT_TRUE(compiled.ok());
    const CodeUnits subject("x\U0001F600\u00e9x");
    RegExp::Search search(*compiled.value(), subject);
    RegExpMatch m;
    ASSERT_EQ(search.find(0, m), MatchOutcome::Found);
    EXPECT_EQ(m.start, 4u);
    EXPECT_EQ(search.find(5, m), MatchOutcome::NotFound);
    auto sticky = RegExp::compile("x", "y");
    ASSERT_TRUE(sticky.ok());
    RegExp::Search anchored(*sticky.value(), subject);
    EXPECT_EQ(anchored.find(1, m), MatchOutcome::NotFound);
    EXPECT_EQ(anchored.find(1, m, false), MatchOutcome::Found);
    EXPECT_EQ(m.start, 4u);
}

// A pattern that backtracks exponentially stops at the engine's time limit, winds the run down and names
// the bound; it does not hang the conversion.
TEST(JsxRegExp, CatastrophicBacktrackingStopsAtANamedBound) {
    auto start = std::chrono::steady_clock::now();
    Snippet run;
    run.json("const s = 'a'.repeat(40) + 'b'; const r = [/(a+)+$/.test(s), 'next']; r");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(run.interp.spent());
    EXPECT_EQ(run.interp.budget.stopped(), Bound::RegExp);
    EXPECT_EQ(stopped_message(run.interp.budget.stopped(), run.interp.limits),
              "the conversion stopped at the regular expression limit (a match backtracked too long)");

    DirHost host(std::filesystem::temp_directory_path());
    auto page = jsx_to_html("export default () => <p>{'x'.repeat(30).replace(/(x+x+)+y/, '-')}</p>", std::nullopt,
                            host);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error(), "the conversion stopped at the regular expression limit (a match backtracked too long)");
}

// Global matching over many matches stays linear: positions are counted forward once.
TEST(JsxRegExp, LongSubjects) {
    Snippet run;
    EXPECT_EQ(run.json("const s = 'ab '.repeat(100000); [s.replace(/b/g, 'c').length, s.match(/a/g).length, "
                       "s.split(/ /).length, [...s.matchAll(/b/g)].length]"),
              "[300000,100000,100001,100000]");
    EXPECT_FALSE(run.interp.spent());
}

}  // namespace
}  // namespace design_core::jsx
