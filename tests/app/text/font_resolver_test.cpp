// The font resolver over a fake Fontconfig and a fake installed list, so that the tables do not depend
// on the machine's fonts.
#include "app/text/font_resolver.h"

#include <gtest/gtest.h>

#include <map>

using olvik::FontResolver;
using olvik::WebFont;
using olvik::fontconfig::Match;

namespace {

// A Fontconfig stand-in: the family it serves for each requested name (exact), counting the calls.
struct FakeFontconfig {
    // The transparent `std::less<>` lets `find` take the `string_view` as it comes. Keys compare
    // byte for byte, so "Helvetica" and "helvetica" are two entries, and a test sees which
    // spelling the resolver asked for.
    std::map<std::string, std::string, std::less<>> serves;
    // The answer for a name without an entry. The fake never says "no match", so the resolver has
    // to tell a real substitute from a mere default by the family's name.
    std::string otherwise = "DejaVu Sans";
    int calls = 0;

    // The closure keeps a pointer to this object, so the fake has to be alive whenever the
    // resolver asks it. It reads `serves` at the time of the call: entries added after the
    // resolver was built still count.
    FontResolver::Matcher matcher() {
        return [this](std::string_view name) -> std::optional<Match> {
            ++calls;
            auto found = serves.find(name);
            return Match{found == serves.end() ? otherwise : found->second, "/fonts/x.ttf", 0};
        };
    }
};

// A reader for which each family is unreadable, for the tests that look at names only.
FontResolver::MetricsReader no_metrics() {
    return [](std::string_view) { return std::optional<olvik::text::EmMetrics>(); };
}

// One machine of the table. What is installed and what Fontconfig serves are kept apart, so that a
// row can have Fontconfig name a family that is not installed.
struct Machine {
    std::vector<std::string> installed;
    std::map<std::string, std::string, std::less<>> serves;
};

// The first star opens the optional, the second the shared string. A missing answer becomes
// "(none)", so a failure prints as text and no empty optional is dereferenced.
std::string answer(const std::optional<olvik::SharedString>& found) {
    return found ? **found : "(none)";
}

// Builds the list anew from the names on each call, so that EqualListsShareOneEntry can ask with
// equal lists instead of one list held over.
design_core::Shared<design_core::FontFamily> families(std::vector<std::string> names) {
    return design_core::Shared<design_core::FontFamily>::make(design_core::FontFamily{std::move(names)});
}

struct Case {
    const char* what;
    Machine machine;
    std::vector<std::string> list;
    std::string expected;
};

}  // namespace

TEST(FontResolver, FamilyNameTable) {
    // Most names stand here in both spellings because the fake compares bytes. "calibri" stands
    // only in lower case: "Calibri" itself would get "Fallback Sans", so the Carlito row passes
    // only if the resolver also asks for the lower-cased name.
    const Machine linux_fonts{{"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Serif",
                               "Nimbus Sans", "Carlito", "Inter"},
                              {{"Helvetica", "Nimbus Sans"},
                               {"helvetica", "Nimbus Sans"},
                               {"Arial", "Liberation Sans"},
                               {"arial", "Liberation Sans"},
                               {"Times New Roman", "Liberation Serif"},
                               {"times new roman", "Liberation Serif"},
                               {"calibri", "Carlito"},
                               {"serif", "DejaVu Serif"},
                               {"sans-serif", "DejaVu Sans"},
                               {"monospace", "DejaVu Sans Mono"}}};
    // Installed families and answers are chosen so that the result shows which entry of the list
    // gave it. For {"Helvetica", "sans-serif"} with "sans-serif" served by DejaVu Serif, the odd
    // answer "DejaVu Serif" can only come from the second entry, after Helvetica's own substitute
    // was refused.
    const std::vector<Case> cases = {
        {"an installed family in any case", linux_fonts, {"INTER"}, "Inter"},
        {"Times with only Times New Roman installed",
         {{"Times New Roman"}, {}},
         {"Times"},
         "Times New Roman"},
        {"Helvetica with only Arial installed", {{"Arial"}, {}}, {"helvetica"}, "Arial"},
        {"Courier New with only Courier installed", {{"Courier"}, {}}, {"Courier New"}, "Courier"},
        {"generic serif: the model's substitute", linux_fonts, {"serif"}, "Liberation Serif"},
        {"upper-case SERIF is the generic rule", linux_fonts, {"SERIF"}, "Liberation Serif"},
        {"generic monospace: Fontconfig's family, not installed",
         linux_fonts,
         {"monospace", "Inter"},
         "Inter"},
        // Chromium takes a Fontconfig answer only for the family itself or its metric twin: Helvetica
        // resolves through Arial's substitute.
        {"Helvetica served by Arial's substitute",
         {{"Liberation Sans", "DejaVu Sans"}, {{"helvetica", "Nimbus Sans"}, {"arial", "Liberation Sans"}}},
         {"Helvetica", "sans-serif"},
         "Liberation Sans"},
        {"Helvetica served by Nimbus Sans is refused",
         {{"Nimbus Sans", "DejaVu Serif"}, {{"helvetica", "Nimbus Sans"}, {"sans-serif", "DejaVu Serif"}}},
         {"Helvetica", "sans-serif"},
         "DejaVu Serif"},
        {"Times and Courier through their twins' substitutes",
         {{"Nimbus Roman", "Liberation Serif"}, {{"times", "Nimbus Roman"}, {"times new roman", "Liberation Serif"}}},
         {"Times"},
         "Liberation Serif"},
        {"Courier through its twin's substitute",
         {{"Nimbus Mono PS", "Liberation Mono"}, {{"courier", "Nimbus Mono PS"}, {"courier new", "Liberation Mono"}}},
         {"Courier"},
         "Liberation Mono"},
        // Chromium draws cursive and fantasy with Comic Sans MS and Impact, or passes them over.
        {"cursive without Comic Sans MS is passed over",
         {{"Inter", "DejaVu Sans"}, {{"cursive", "DejaVu Sans"}}},
         {"cursive", "Inter"},
         "Inter"},
        {"fantasy by Impact", {{"Impact", "DejaVu Sans"}, {{"fantasy", "DejaVu Sans"}}}, {"fantasy"}, "Impact"},
        {"Helvetica served by DejaVu Sans is refused",
         {{"DejaVu Sans", "DejaVu Serif"}, {{"helvetica", "DejaVu Sans"}, {"sans-serif", "DejaVu Serif"}}},
         {"Helvetica", "sans-serif"},
         "DejaVu Serif"},
        {"a substitute before a later installed family", linux_fonts, {"Helvetica", "Inter"}, "Liberation Sans"},
        {"a substitute outside the table is refused", linux_fonts, {"Verdana", "Inter"}, "Inter"},
        {"Calibri by Carlito", linux_fonts, {"Calibri"}, "Carlito"},
        {"a substitute that is not installed",
         {{"Inter"}, {{"calibri", "Carlito"}}},
         {"Calibri", "Inter"},
         "Inter"},
        {"nothing resolves: Times as last resort",
         {{"Times"}, {{"serif", "Nimbus Roman"}}},
         {"Nope"},
         "Times"},
        {"nothing resolves, nothing installed", {{}, {}}, {"Nope", "serif"}, ".SystemUIFont"},
        {"an empty list: the serif substitute", linux_fonts, {}, "Liberation Serif"},
    };
    for (const Case& c : cases) {
        // A new fake and a new resolver for each row: an answer remembered from one machine must
        // not reach the next.
        FakeFontconfig fc;
        fc.serves = c.machine.serves;
        // No row has this family installed, so a name without an entry cannot be resolved through
        // the fake's default.
        fc.otherwise = "Fallback Sans";
        FontResolver resolver(fc.matcher(), no_metrics());
        resolver.set_installed(c.machine.installed);
        EXPECT_EQ(*resolver.family_name(c.list), c.expected) << c.what;
    }
}

// `linux_family` knows the generic names only in lower case, while `installed_family` finds them
// in any case. "Serif" has an entry of its own here, so that the two ways of reading it end in
// different answers.
TEST(FontResolver, LinuxFamilyComparesBytes) {
    FakeFontconfig fc;
    fc.serves = {{"serif", "DejaVu Serif"}, {"Serif", "DejaVu Sans"}};
    FontResolver resolver(fc.matcher(), no_metrics());
    resolver.set_installed({"DejaVu Serif", "DejaVu Sans", "Liberation Serif"});
    // Only this entry serves Liberation Serif. The answer expected for "serif" is therefore not
    // what Fontconfig gives for "serif" itself, which is DejaVu Serif, although that is installed
    // too.
    fc.serves["Times New Roman"] = "Liberation Serif";
    EXPECT_EQ(answer(resolver.linux_family("serif")), "Liberation Serif");
    // Capitalised, it is no generic family: the substitution of the name itself, which is not in the
    // table, refuses Fontconfig's DejaVu Sans.
    EXPECT_EQ(answer(resolver.linux_family("Serif")), "(none)");
    // The same capitalised name that `linux_family` refused: with case ignored it is the generic
    // family again.
    EXPECT_EQ(answer(resolver.installed_family("Serif")), "Liberation Serif");
}

// Two installed names that differ only in case share one place in a lookup that ignores case, and
// the later one holds it. The list that `installed` returns still has both, in the order given.
TEST(FontResolver, LaterInstalledNameWins) {
    FakeFontconfig fc;
    FontResolver resolver(fc.matcher(), no_metrics());
    resolver.set_installed({"Foo", "foo"});
    EXPECT_EQ(answer(resolver.installed_family("FOO")), "foo");
    EXPECT_EQ(resolver.installed(), (std::vector<std::string>{"Foo", "foo"}));
}

TEST(FontResolver, WebAliasWins) {
    FakeFontconfig fc;
    // Helvetica resolves through its twin Arial's substitute.
    fc.serves = {{"helvetica", "Nimbus Sans"}, {"arial", "Liberation Sans"}};
    FontResolver resolver(fc.matcher(), no_metrics());
    resolver.set_installed({"Liberation Sans"});
    auto list = families({"Helvetica"});
    EXPECT_EQ(*resolver.font_with(list, 400, false, {}).family, "Liberation Sans");
    // The same list was answered a moment ago with Liberation Sans. The new alias must also
    // displace that remembered answer, or the next call would still return the installed family.
    resolver.add_web_font(WebFont{"Helvetica", "Helvetica Web", std::nullopt, {}});
    EXPECT_EQ(*resolver.font_with(list, 400, false, {}).family, "Helvetica Web");

    resolver.add_web_font(WebFont{"Brand", "Brand Variable", std::nullopt, {}});
    // The alias is found in any case and gives the family name the font was loaded under.
    // `web_font` goes the other way, from the loaded name "Brand Variable" back to the entry whose
    // family is "Brand".
    EXPECT_EQ(answer(resolver.installed_family("brand")), "Brand Variable");
    ASSERT_NE(resolver.web_font("Brand Variable"), nullptr);
    EXPECT_EQ(resolver.web_font("Brand Variable")->family, "Brand");

    // The reset forgets the web fonts and the answers that rest on them, but keeps the installed
    // list: Helvetica resolves to Liberation Sans again without another `set_installed`.
    resolver.reset_document();
    EXPECT_EQ(*resolver.font_with(list, 400, false, {}).family, "Liberation Sans");
    EXPECT_EQ(resolver.web_font("Brand Variable"), nullptr);
}

TEST(FontResolver, EqualListsShareOneEntry) {
    FakeFontconfig fc;
    FontResolver resolver(fc.matcher(), no_metrics());
    resolver.set_installed({"Inter"});
    auto features = [] {
        return design_core::Shared<design_core::FontFeatures>::make(design_core::FontFeatures{{"liga", 0}});
    };
    olvik::text::FontDescription first =
        resolver.font_with(families({"Nope", "Inter"}), 700, true, features());
    // Taken after the first call instead of expecting a fixed number, since how often the resolver
    // asks about "Nope" is not what this test is about.
    int calls = fc.calls;
    olvik::text::FontDescription second =
        resolver.font_with(families({"Nope", "Inter"}), 700, true, features());
    EXPECT_EQ(fc.calls, calls);  // answered from the one entry
    EXPECT_TRUE(first.family.same(second.family));
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first.family, "Inter");
    EXPECT_EQ(first.weight, 700);
    EXPECT_EQ(first.style, olvik::text::FontStyle::Italic);
    // Inter is the last family of the list, so nothing follows it, and `fallbacks` stays unset.
    EXPECT_FALSE(first.fallbacks);
    // Another weight, or other features, is another entry.
    resolver.font_with(families({"Nope", "Inter"}), 400, true, features());
    // A miss shows only in the fake's count. "Nope" makes it visible: it is not installed, so
    // resolving the list again asks Fontconfig again.
    EXPECT_GT(fc.calls, calls);
}

TEST(FontResolver, LongListsAreReadOnlyToTheirStart) {
    FakeFontconfig fc;
    FontResolver resolver(fc.matcher(), no_metrics());
    resolver.set_installed({"Inter"});
    // The one installed family stands last, behind 100000 names that resolve to nothing. Reading
    // the whole list would return "Inter" and ask the fake far more often than the bound below
    // allows.
    std::vector<std::string> names(100000, "Missing Family");
    names.push_back("Inter");
    // Inter lies past the names looked at; every one of those is matched once.
    EXPECT_EQ(*resolver.family_name(names), ".SystemUIFont");
    // The four on top of the limit leave room for the questions asked once the list has given
    // nothing.
    EXPECT_LE(fc.calls, static_cast<int>(FontResolver::kMaxFamilies) + 4);
}

TEST(FontResolver, LineGapsAreCachedPerFamily) {
    int reads = 0;
    FontResolver resolver(FakeFontconfig().matcher(), [&](std::string_view family) {
        ++reads;
        // The first number is the line gap expected below; 0.25 is exact as a float, so plain
        // equality will do.
        if (family == "Inter") return std::optional<olvik::text::EmMetrics>({0.25f, 0.5f});
        return std::optional<olvik::text::EmMetrics>();
    });
    EXPECT_EQ(resolver.line_gap_per_em("Inter"), 0.25f);
    EXPECT_EQ(resolver.line_gap_per_em("Inter"), 0.25f);
    EXPECT_EQ(resolver.line_gap_per_em("Unreadable"), 0.0f);
    // Three questions, two reads: one for Inter, whose second answer is remembered, and one for
    // the unreadable family, whose gap counts as 0.
    EXPECT_EQ(reads, 2);
    resolver.set_x_height_per_em("Inter", 0.55f);
    EXPECT_EQ(resolver.x_height_per_em("Inter"), 0.55f);
    // An x-height that was set belongs to the document. After the reset there is none, not even
    // the 0.5 that the reader gave for Inter.
    resolver.reset_document();
    EXPECT_EQ(resolver.x_height_per_em("Inter"), std::nullopt);
}

// A family whose faces the text system cannot shape with is passed over at that weight, and the
// families after the chosen one, each resolved and loadable once, become its fallbacks in order.
TEST(FontResolver, FamiliesThatDoNotLoadArePassedOverAndTheRestFallBack) {
    FakeFontconfig fontconfig;
    fontconfig.serves = {
        {"arial narrow", "Nimbus Sans Narrow"}, {"arial", "Liberation Sans"}, {"Arial", "Liberation Sans"}};
    // Nimbus Sans Narrow matches a Type 1 file in bold only.
    FontResolver resolver(fontconfig.matcher(), no_metrics(),
                          [](std::string_view family, float weight, bool) {
                              // Refuses one family from weight 600 up: at 700 Nimbus Sans Narrow
                              // is passed over, at 400 it is taken. The other families load at any
                              // weight.
                              return !(family == "Nimbus Sans Narrow" && weight >= 600);
                          });
    resolver.set_installed({"Nimbus Sans Narrow", "Liberation Sans", "Noto Sans Devanagari", "DejaVu Sans"});
    struct FallbackCase {
        std::vector<std::string> list;
        std::uint16_t weight;
        std::string family;
        std::vector<std::string> fallbacks;
    };
    // In the third row "sans-serif" gives Liberation Sans and "DejaVu Sans" itself. "Arial" gives
    // Liberation Sans a second time and is dropped, and "No Such Family" adds nothing, although
    // the fake answers it with the installed DejaVu Sans. In the first row the refused family does
    // not come back as a fallback either.
    const std::vector<FallbackCase> cases = {
        {{"Arial Narrow", "Arial"}, 700, "Liberation Sans", {}},
        {{"Arial Narrow", "Arial"}, 400, "Nimbus Sans Narrow", {"Liberation Sans"}},
        {{"Noto Sans Devanagari", "sans-serif", "DejaVu Sans", "Arial", "No Such Family"},
         400,
         "Noto Sans Devanagari",
         {"Liberation Sans", "DejaVu Sans"}},
        {{"No Such Family", "DejaVu Sans"}, 400, "DejaVu Sans", {}},
    };
    for (const FallbackCase& c : cases) {
        olvik::text::FontDescription d = resolver.font_with(families(c.list), c.weight, false, {});
        EXPECT_EQ(d.family_name(), c.family) << c.list.front() << " " << c.weight;
        // A description without fallbacks has none set, which counts here as an empty list.
        std::vector<std::string> fallbacks = d.fallbacks ? *d.fallbacks : std::vector<std::string>();
        EXPECT_EQ(fallbacks, c.fallbacks) << c.list.front() << " " << c.weight;
    }
    // Without a weight, a family counts at 400.
    EXPECT_EQ(*resolver.family_name(std::vector<std::string>{"Arial Narrow", "Arial"}), "Nimbus Sans Narrow");
}
