// `list_fonts` on this machine's fonts against Fontconfig's own command-line tools. Run by the oracle
// tests (OLVIK_ORACLE=1); skipped in unit runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "app/mcp_host/export_tools.h"
#include "command_output.h"
#include "qt_loop.h"

namespace olvik {
namespace {

using json = nlohmann::ordered_json;

// Compares the font list with what the fc-match and fc-list commands print on the same machine, so
// the expected values are computed at run time and not written down. One test checks which family
// each generic name renders as, the other that the listed families exist and that queries filter
// them. This helper copies the JSON out of the second content item, after the text.
json data_of(const mcp_host::ToolResult& answer) {
    return std::get<design_mcp::ToolContent::Json>(answer.value().at(1).item).value;
}

// The format prints only the first family of the match, as a font can carry several names. The
// name is put between single quotes for the shell, so it must not contain one.
std::string fc_match(const std::string& name) {
    return testing::output_of("fc-match -f '%{family[0]}' '" + name + "'");
}

class ListFontsOracle : public testing::QtTest {
  protected:
    void SetUp() override {
        // The skip returns before Qt and the editor are set up, and the test body then does not
        // run, so nothing uses the empty handle.
        if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
        QtTest::SetUp();
        editor = Editor::create();
    }
    EditorHandle editor;
};

TEST_F(ListFontsOracle, GenericFamiliesRenderAsFontconfigMatchesThem) {
    // An empty query filters nothing, so all five generics come back. The count is asserted
    // because the loop below uses the same index for the table of names, which also fixes their
    // order.
    json generics = data_of(mcp_host::list_fonts(*editor, json{{"query", ""}}))["generic_families"];
    ASSERT_EQ(generics.size(), 5u);
    // NOTE: serif and sans-serif render with the metric-compatible twins of Times New Roman and Arial,
    // as browsers on Linux do, so Fontconfig is asked for those; ui-monospace is no generic family
    // here and falls back to the serif default.
    const std::pair<const char*, const char*> asked[] = {{"system-ui", "system-ui"},
                                                         {"sans-serif", "Arial"},
                                                         {"serif", "Times New Roman"},
                                                         {"monospace", "monospace"},
                                                         {"ui-monospace", "Times New Roman"}};
    for (std::size_t i = 0; i < generics.size(); ++i) {
        EXPECT_EQ(generics[i]["css"], asked[i].first);
        const std::string expected = fc_match(asked[i].second);
        // No output means that the command failed, which should not look like a wrong font.
        ASSERT_FALSE(expected.empty()) << "fc-match failed";
        EXPECT_EQ(generics[i]["renders_as"], expected) << asked[i].first;
    }
}

TEST_F(ListFontsOracle, FamiliesAreFontconfigsFamiliesAndQueriesFilterThem) {
    json all = data_of(mcp_host::list_fonts(*editor, json::object()));
    std::set<std::string> fontconfig_names;
    std::istringstream lines(testing::output_of("fc-list : family"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream names(line);
        // One line can hold several names for a font, separated by commas, and each of them
        // counts.
        for (std::string name; std::getline(names, name, ',');) fontconfig_names.insert(name);
    }
    ASSERT_FALSE(fontconfig_names.empty());
    // Names that the list may contain although Fontconfig does not report them. The check goes one
    // way only: a Fontconfig family that is not listed does not fail the test.
    const std::set<std::string> aliases = {"Times", "Courier", "Geneva", "Monaco", "Lucida Grande"};
    ASSERT_FALSE(all["families"].empty());
    for (const json& family : all["families"]) {
        const std::string name = family;
        EXPECT_FALSE(name.starts_with(".")) << name;
        EXPECT_TRUE(fontconfig_names.contains(name) || aliases.contains(name)) << name;
    }

    auto generic_names = [&](const char* query) {
        std::vector<std::string> names;
        const json data = data_of(mcp_host::list_fonts(*editor, json{{"query", query}}));
        for (const json& g : data["generic_families"]) names.push_back(g["css"]);
        return names;
    };
    // This result is the same on any machine, so it is compared in full. Which generics match mono
    // also depends on the families they render as here, so only the two with mono in their own
    // names are required.
    EXPECT_EQ(generic_names("SYS"),
              (std::vector<std::string>{"system-ui", "sans-serif", "serif", "monospace", "ui-monospace"}));
    std::vector<std::string> mono = generic_names("mono");
    EXPECT_NE(std::find(mono.begin(), mono.end(), "monospace"), mono.end());
    EXPECT_NE(std::find(mono.begin(), mono.end(), "ui-monospace"), mono.end());

    // Without a match both keys are still there, each with an empty list.
    json none = data_of(mcp_host::list_fonts(*editor, json{{"query", "no such family anywhere"}}));
    EXPECT_EQ(none["families"], json::array());
    EXPECT_EQ(none["generic_families"], json::array());
}

}  // namespace
}  // namespace olvik
