/*
 * Checks how an imported page's style sources become style rules, from the built-in sheet through
 * Tailwind output to linked and imported sheets. Pages are parsed from inline HTML, and the
 * compiler and the loader are replaced by local fakes that record what they were asked, so the
 * tests can check both the result and the questions. The Tailwind tests go through `run_tailwind`,
 * which hands the parsed page to `tailwind_css` with a recording callback. The linked-sheet tests
 * pass the parsed sources to `page_sheets` with a `TableLoader` and compare rule order and
 * requests.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design-core/import/html_parser.h"
#include "design-core/import/sheets.h"

using namespace design_core;
using namespace design_core::import;

namespace {

// What the compiler was asked for, each call.
struct Call {
    tailwind::Mode mode;
    std::vector<std::string> classes;
    std::vector<std::string> styles;
    std::vector<std::string> scripts;
};

// `sources` is the page's source list as it stands after `tailwind_css` has run, so a test can see
// what was added and where.
struct Recorded {
    std::vector<Call> calls;
    std::vector<SheetSource> sources;
};

// Every compile request gets the same `answer`, a tiny valid sheet unless a test passes an error.
// The callback captures `out` and `answer` by reference, so it may run only while this function is
// active.
Recorded run_tailwind(const std::string& html,
                      Result<std::string, std::string> answer = std::string(".x{}")) {
    Recorded out;
    HtmlParser parsed = HtmlParser::parse(html);
    TailwindSettings settings;
    settings.compile = [&](tailwind::Mode mode, const std::vector<std::string>& classes,
                           const std::vector<std::string>& styles, const std::vector<std::string>& scripts) {
        out.calls.push_back({mode, classes, styles, scripts});
        return answer;
    };
    // `tailwind_css` changes the list it is given, so it works on a copy held in the result. This
    // must be filled before the call, or the page's own styles would be missing from the order
    // checks.
    out.sources = parsed.sources;
    tailwind_css(parsed.dom, parsed.script_srcs, parsed.scripts, parsed.tailwind_styles, out.sources,
                 settings);
    return out;
}

// Null means either no sources at all or a last source of another kind. The pointer refers into
// `r`, so `r` must outlive it.
const SheetSource::Style* last_style(const Recorded& r) {
    return r.sources.empty() ? nullptr : std::get_if<SheetSource::Style>(&r.sources.back().source);
}

// Answers from a fixed table of addresses, counting the questions.
class TableLoader final : public Loader {
  public:
    std::map<std::string, std::string> sheets;
    std::vector<std::string> asked;

    // The address is recorded before the lookup, so misses count as questions too. An address
    // outside the table gives `nullopt`.
    std::optional<LoadedSheet> stylesheet(std::string_view url, std::string_view) override {
        asked.emplace_back(url);
        auto it = sheets.find(std::string(url));
        if (it == sheets.end()) return std::nullopt;
        return LoadedSheet{it->second, {}};
    }
};

// Reduces each rule to one short name so that rule order can be compared as plain strings. It
// takes the last compound of the first selector: its first class with a dot, otherwise its tag,
// otherwise `*`. Each rule must have at least one selector with one compound, since `front()` and
// `back()` are not guarded.
std::vector<std::string> first_selectors(const Stylesheets& sheets) {
    std::vector<std::string> out;
    for (const Rule& rule : sheets.rules) {
        const auto& compound = rule.selectors.selectors.front().compounds.back().second;
        out.push_back(compound.classes.empty() ? compound.tag.value_or("*") : "." + compound.classes.front());
    }
    return out;
}

}  // namespace

TEST(ImportSheets, UserAgentSheetOnlyInWholePageImports) {
    // The exact length pins the embedded text, so any edit to the sheet that changes its size must
    // update this number as well.
    EXPECT_EQ(UA_SHEET.size(), 4056u);
    // Chromium draws its controls in its fixed interface face on Linux.
    EXPECT_NE(UA_SHEET.find("input, textarea, select, button { margin: 0; font-size: 13.3333px; font-family: Arial;"),
              std::string_view::npos);
    EXPECT_TRUE(UA_SHEET.starts_with("\nhtml, address,"));
    MediaEnv env;
    Stylesheets page = ua_sheets(env, true);
    ASSERT_FALSE(page.rules.empty());
    // Every rule of the sheet parses: the last one is the replaced elements' display.
    const Rule& last = page.rules.back();
    EXPECT_EQ(last.selectors.selectors.size(), 5u);
    EXPECT_EQ((*last.declarations)[0], (Declaration{"display", "inline", false}));
    EXPECT_TRUE(ua_sheets(env, false).rules.empty());
}

TEST(ImportSheets, TailwindModeFromTheFirstScriptThatNamesACompiler) {
    struct Case {
        const char* html;
        std::optional<tailwind::Mode> mode;
    } cases[] = {
        {R"(<style type="text/tailwindcss">@theme { --c: red }</style><div class="p-4"></div>)",
         std::nullopt},
        {R"(<script src="https://example.com/app.js"></script><div class="p-4"></div>)", std::nullopt},
        {R"(<script src="https://cdn.tailwindcss.com/3.4.17"></script>
            <script src="https://unpkg.com/@tailwindcss/browser@4"></script>)",
         tailwind::Mode::v3},
        {R"(<script src="https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4"></script>
            <script src="https://cdn.tailwindcss.com"></script>)",
         tailwind::Mode::v4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        Recorded r = run_tailwind(c.html);
        // A Tailwind style block without a compiler script triggers nothing: no compile call, and
        // the block does not show up as an ordinary source either.
        if (!c.mode) {
            EXPECT_TRUE(r.calls.empty());
            EXPECT_TRUE(r.sources.empty());
            continue;
        }
        // Two compiler scripts on one page still lead to a single call, in the mode of the earlier
        // script.
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0].mode, *c.mode);
        ASSERT_NE(last_style(r), nullptr);
        EXPECT_EQ(last_style(r)->css, ".x{}");
        EXPECT_FALSE(last_style(r)->media);
    }
}

TEST(ImportSheets, TailwindInputsAndOutputComeLast) {
    Recorded r = run_tailwind(R"(<html class="dark"><head>
        <script src="https://cdn.tailwindcss.com"></script>
        <script>tailwind.config = { darkMode: 'class' }</script>
        <script>console.log('Tailwind')</script>
        <style type="text/tailwindcss">.btn { @apply p-2; }</style>
        <style>p { color: red }</style></head>
        <body><p class="a  b" id="x">t</p><span></span><svg class="inside"><g class="no"/></svg></body></html>)");
    ASSERT_EQ(r.calls.size(), 1u);
    // Class attributes arrive whole, one entry per element in document order, with the double
    // space in `a  b` kept. The `svg` itself counts but the `g` inside it does not, and the `span`
    // without a class adds nothing.
    EXPECT_EQ(r.calls[0].classes, (std::vector<std::string>{"dark", "a  b", "inside"}));
    EXPECT_EQ(r.calls[0].styles, (std::vector<std::string>{".btn { @apply p-2; }"}));
    // Of the two inline scripts only the one that sets the config is passed on; merely mentioning
    // the word Tailwind in a string is not enough.
    EXPECT_EQ(r.calls[0].scripts, (std::vector<std::string>{"tailwind.config = { darkMode: 'class' }"}));
    ASSERT_EQ(r.sources.size(), 2u);
    EXPECT_EQ(std::get<SheetSource::Style>(r.sources[0].source).css, "p { color: red }");
    EXPECT_EQ(last_style(r)->css, ".x{}");
}

TEST(ImportSheets, TailwindErrorGivesAnEmptySheetAndTheHostIsASetting) {
    const char* page = R"(<script src="https://cdn.tailwindcss.com"></script><b class="x"></b>)";
    // A failed compile still appends a source, with empty text, so the failure does not stop the
    // import.
    Recorded failed = run_tailwind(page, err(std::string("Tailwind compile timed out")));
    ASSERT_NE(last_style(failed), nullptr);
    EXPECT_EQ(last_style(failed)->css, "");

    HtmlParser parsed = HtmlParser::parse(R"(<script src="https://mirror.example/tw.js"></script>)");
    int calls = 0;
    // The first setting replaces the host that is looked for, so a script from `mirror.example`
    // now triggers the compile.
    TailwindSettings settings{"mirror.example", [&](auto, const auto&, const auto&, const auto&) {
                                  ++calls;
                                  return Result<std::string, std::string>(std::string());
                              }};
    std::vector<SheetSource> sources;
    tailwind_css(parsed.dom, parsed.script_srcs, parsed.scripts, parsed.tailwind_styles, sources, settings);
    EXPECT_EQ(calls, 1);
}

TEST(ImportSheets, PageSourcesByMediaInDocumentOrder) {
    HtmlParser parsed = HtmlParser::parse(R"html(<head>
        <style>.one { color: red }</style>
        <style media="print">.print { color: red }</style>
        <link rel="stylesheet" href="two.css">
        <style media="(min-width: 1000px)">.wide { color: red }</style>
        <style media="(min-width: 2000px)">.huge { color: red }</style>
        <link rel="stylesheet" media="print" href="print.css">
        <style media="  ">.blank { color: red }</style></head>)html");
    TableLoader loader;
    loader.sheets = {{"two.css", ".two { color: red }"}, {"print.css", ".printed { color: red }"}};
    // The default environment matches the 1000px minimum but not the 2000px one, and it is not
    // print. A media attribute of blanks counts as no condition, so `.blank` stays.
    Stylesheets sheets = page_sheets(parsed.sources, MediaEnv{}, loader);
    EXPECT_EQ(first_selectors(sheets), (std::vector<std::string>{".one", ".two", ".wide", ".blank"}));
    // The print link is dropped before loading, so its address is never asked for, although the
    // table could answer it.
    EXPECT_EQ(loader.asked, (std::vector<std::string>{"two.css"}));

    NoLoader none;
    HtmlParser linked_only =
        HtmlParser::parse(R"(<link rel="stylesheet" href="a.css"><link rel=stylesheet href=b.css>)");
    EXPECT_TRUE(page_sheets(linked_only.sources, MediaEnv{}, none).rules.empty());
}

TEST(ImportSheets, LinkedSheetsShareTheImportBudget) {
    // The same address linked twice and imported once is read once.
    std::string html =
        R"(<style>@import "a.css";</style><link rel=stylesheet href="a.css"><link rel=stylesheet href="a.css">)";
    TableLoader loader;
    loader.sheets = {{"a.css", ".a { color: red }"}};
    Stylesheets once = page_sheets(HtmlParser::parse(html).sources, MediaEnv{}, loader);
    EXPECT_EQ(first_selectors(once), (std::vector<std::string>{".a"}));
    EXPECT_EQ(loader.asked.size(), 1u);

    // More links than the budget of sheets: the first MAX_IMPORTED_SHEETS are read, then no more.
    std::string many;
    TableLoader counted;
    // Each sheet holds exactly one rule, so the rule count below equals the number of sheets read.
    // The ten extra links must be neither read nor requested.
    for (std::size_t i = 0; i < MAX_IMPORTED_SHEETS + 10; ++i) {
        std::string name = "s" + std::to_string(i) + ".css";
        many += "<link rel=stylesheet href=" + name + ">";
        counted.sheets[name] = ".s" + std::to_string(i) + " { color: red }";
    }
    Stylesheets bounded = page_sheets(HtmlParser::parse(many).sources, MediaEnv{}, counted);
    EXPECT_EQ(bounded.rules.size(), MAX_IMPORTED_SHEETS);
    EXPECT_EQ(counted.asked.size(), MAX_IMPORTED_SHEETS);

    // Bytes: two sheets of more than half the budget each; only the first fits.
    TableLoader big;
    // The padding is blanks, which add bytes but no rules. With a budget of 100 each sheet would
    // carry 51 blanks plus its rule, so one fits and two exceed it.
    std::string half(MAX_IMPORTED_BYTES / 2 + 1, ' ');
    big.sheets = {{"x.css", ".x { color: red }" + half}, {"y.css", ".y { color: red }" + half}};
    Stylesheets sized = page_sheets(
        HtmlParser::parse("<link rel=stylesheet href=x.css><link rel=stylesheet href=y.css>").sources,
        MediaEnv{}, big);
    EXPECT_EQ(first_selectors(sized), (std::vector<std::string>{".x"}));
}
