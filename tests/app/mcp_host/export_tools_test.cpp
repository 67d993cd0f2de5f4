// The export, font and statistics tools over an editor.

#include "app/mcp_host/export_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/editor/editor_fixture.h"
#include "app/mcp_tools/rendered_family.h"
#include "design-core/html/writer.h"
#include "design-core/react/export.h"

namespace olvik {
namespace {

using design_core::NodeId;
using json = nlohmann::ordered_json;
using Answer = mcp_host::ToolResult;

// Calls the export, font and statistics tools directly on an editor and compares their whole
// answers. An export or font answer holds a readable text first and the same facts as JSON second,
// and the two helpers here read one each; the statistics answer has the text alone. Expected
// exports are built with the same design-core writers that turn a document into HTML or React, so
// these tests cover argument handling and assembly, not the markup itself. Font answers rest on a
// made-up table, which keeps them independent of the machine.
std::string text_of(const Answer& answer) {
    return std::get<design_mcp::ToolContent::Text>(answer.value().at(0).item).text;
}

// Returns a copy, so the answer may be a temporary. Callers that loop over a part of it first keep
// the copy in a variable, since looping over a part of a temporary could read destroyed data.
json data_of(const Answer& answer) { return std::get<design_mcp::ToolContent::Json>(answer.value().at(1).item).value; }

using ExportTools = testing::EditorTest;

TEST_F(ExportTools, HtmlIsTheDefaultFormatAndIdsComeOnlyFromABoolean) {
    std::vector<NodeId> boards = add("<div style='width:10px;height:10px'></div><div style='width:20px;height:5px'></div>");
    const design_core::Document& doc = editor->document;
    const std::string whole = design_core::html::document_to_html(doc, {}, editor->default_family, editor->title(), false);
    const std::string with_ids = design_core::html::document_to_html(doc, {}, editor->default_family, editor->title(), true);
    const std::string second = design_core::html::document_to_html(doc, {boards[1]}, editor->default_family, editor->title(), false);
    // The format is matched exactly, so upper-case REACT and a number both fall back to HTML. An
    // empty or non-list node_ids means the whole document, and the string "true" does not switch
    // ids on. The expected text is held by reference to the strings above.
    const struct {
        const char* arguments;
        const std::string& html;
    } cases[] = {
        {R"({})", whole},
        {R"({"format":"html"})", whole},
        {R"({"format":"REACT"})", whole},
        {R"({"format":7})", whole},
        {R"({"node_ids":[]})", whole},
        {R"({"node_ids":"n1"})", whole},
        {R"({"include_ids":"true"})", whole},
        {R"({"include_ids":true})", with_ids},
        {R"({"format":"html","include_ids":true,"node_ids":[]})", with_ids},
    };
    for (const auto& c : cases) {
        Answer answer = mcp_host::export_html(*editor, json::parse(c.arguments));
        ASSERT_TRUE(answer.ok()) << c.arguments;
        EXPECT_EQ(text_of(answer), c.html) << c.arguments;
        EXPECT_EQ(data_of(answer), (json{{"format", "html"}, {"html", c.html}})) << c.arguments;
    }
    // The leading space has to be trimmed before the id is looked up.
    Answer one = mcp_host::export_html(*editor, json{{"node_ids", json::array({" " + boards[1].to_string()})}});
    EXPECT_EQ(text_of(one), second);
    // If ids made no difference to the markup, the cases above could not tell whether the flag had
    // been obeyed.
    EXPECT_NE(with_ids, whole);

    // One bad entry fails the whole call, even after a good one. A null is reported as an empty
    // id, and a well-formed id that is not in the document gets a different message from one that
    // cannot be parsed.
    for (auto [ids, error] : {std::pair{json::array({"x"}), "`x` is not a layer id"},
                              std::pair{json::array({boards[0].to_string(), nullptr}), "`` is not a layer id"},
                              std::pair{json::array({"n999"}), "no layer with id n999"}}) {
        Answer answer = mcp_host::export_html(*editor, json{{"node_ids", ids}});
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), error);
    }
}

TEST_F(ExportTools, ReactGivesOneFilePerLayerThenTheTheme) {
    // Taken while the document is empty and used again after two layers are added, so the test
    // also relies on those layers leaving the theme unchanged.
    const std::string theme = design_core::react::theme_css(editor->document, editor->default_family);
    Answer empty = mcp_host::export_html(*editor, json{{"format", "react"}});
    EXPECT_EQ(text_of(empty), "/* theme.css */\n" + theme);
    EXPECT_EQ(data_of(empty), (json{{"format", "react"}, {"files", json::array({json{{"name", "theme.css"}, {"content", theme}}})}}));

    std::vector<NodeId> boards = add("<div data-name='Hero card' style='width:10px'></div><div style='width:20px'></div>");
    auto hero = design_core::react::layer_to_react(editor->document, boards[0], editor->default_family);
    auto other = design_core::react::layer_to_react(editor->document, boards[1], editor->default_family);
    Answer all = mcp_host::export_html(*editor, json{{"format", "react"}, {"node_ids", json::array()}});
    // Each part starts with a comment naming its file, and a line break separates it from the one
    // before. The theme's header uses the block form because CSS has no line comments.
    EXPECT_EQ(text_of(all), "// " + hero.name + ".tsx\n" + hero.tsx + "\n// " + other.name + ".tsx\n" + other.tsx +
                                "\n/* theme.css */\n" + theme);
    json files = data_of(all)["files"];
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], (json{{"name", hero.name + ".tsx"}, {"content", hero.tsx}}));
    EXPECT_EQ(files[1]["name"], other.name + ".tsx");
    EXPECT_EQ(files[2]["name"], "theme.css");

    // Choosing one layer still brings the theme along, hence two files.
    Answer one = mcp_host::export_html(*editor, json{{"format", "react"}, {"node_ids", json::array({boards[1].to_string()})}});
    EXPECT_EQ(data_of(one)["files"].size(), 2u);
    EXPECT_EQ(data_of(one)["files"][0]["name"], other.name + ".tsx");
}

// An editor whose resolver sees only the families the test names, and Fontconfig answers from a table.
class FontTools : public testing::EditorTest {
  protected:
    // Replaces the editor's resolver with one that answers from the given table. The table is
    // captured by value because the resolver goes on using it after this method returns, and a
    // name that is not in it has no match.
    void use_fonts(std::vector<std::string> installed, std::map<std::string, std::string> matches) {
        editor->fonts = FontResolver(
            [matches](std::string_view name) -> std::optional<fontconfig::Match> {
                auto found = matches.find(std::string(name));
                if (found == matches.end()) return std::nullopt;
                return fontconfig::Match{found->second, "/fonts/" + found->second, 0};
            },
            [](std::string_view) { return std::nullopt; });
        // The list goes in last, because it belongs to the resolver just assigned; set earlier, it
        // would be lost with the old one.
        editor->fonts.set_installed(std::move(installed));
    }
};

TEST_F(FontTools, ListFontsFiltersFamiliesAndGenerics) {
    // Of the six names, the two that start with a dot are hidden, which leaves four in the order
    // given. Inter and inter differ only in case and are both listed; sans-serif is matched to
    // Inter in the table but reported under the later spelling. The table has no entry for
    // ui-monospace, which ends up with the same family as serif.
    use_fonts({"Inter", ".Hidden UI", "DejaVu Sans Mono", "Noto Serif", "inter", ".mono"},
              {{"system-ui", "DejaVu Sans Mono"}, {"sans-serif", "Inter"}, {"serif", "Noto Serif"},
               {"monospace", "DejaVu Sans Mono"}});
    Answer all = mcp_host::list_fonts(*editor, json::object());
    EXPECT_EQ(text_of(all),
              "4 families:\nInter\nDejaVu Sans Mono\nNoto Serif\ninter\n\n"
              "Generic families (use system-ui for the system font, which isn't listed by name):\n"
              "system-ui → DejaVu Sans Mono\nsans-serif → inter\nserif → Noto Serif\nmonospace → DejaVu Sans Mono\n"
              "ui-monospace → Noto Serif\n");
    EXPECT_EQ(data_of(all)["families"], json::array({"Inter", "DejaVu Sans Mono", "Noto Serif", "inter"}));
    EXPECT_EQ(data_of(all)["generic_families"][1], (json{{"css", "sans-serif"}, {"renders_as", "inter"}}));

    // A generic family stays if the query is in its CSS name or in the family it renders as: mono
    // keeps system-ui because that renders as DejaVu Sans Mono. SYS and tem are parts of the word
    // system and keep all five generics, even serif, which contains neither. A number counts as no
    // query, and a dot does not bring the hidden families back.
    const struct {
        json arguments;
        std::vector<std::string> families;
        std::vector<std::string> generics;
    } cases[] = {
        {json{{"query", "SYS"}}, {}, {"system-ui", "sans-serif", "serif", "monospace", "ui-monospace"}},
        {json{{"query", "tem"}}, {}, {"system-ui", "sans-serif", "serif", "monospace", "ui-monospace"}},
        {json{{"query", "mono"}}, {"DejaVu Sans Mono"}, {"system-ui", "monospace", "ui-monospace"}},
        {json{{"query", "INTER"}}, {"Inter", "inter"}, {"sans-serif"}},
        {json{{"query", "zzz"}}, {}, {}},
        {json{{"query", 5}}, {"Inter", "DejaVu Sans Mono", "Noto Serif", "inter"},
         {"system-ui", "sans-serif", "serif", "monospace", "ui-monospace"}},
        {json{{"query", "."}}, {}, {}},
    };
    for (const auto& c : cases) {
        Answer answer = mcp_host::list_fonts(*editor, c.arguments);
        json data = data_of(answer);
        EXPECT_EQ(data["families"], json(c.families)) << c.arguments;
        std::vector<std::string> generics;
        for (const json& g : data["generic_families"]) generics.push_back(g["css"]);
        EXPECT_EQ(generics, c.generics) << c.arguments;
        const std::string text = text_of(answer);
        // The text has its section on generic families only when at least one is left, so it must
        // agree with the JSON list.
        EXPECT_EQ(text.find("Generic families") != std::string::npos, !c.generics.empty()) << c.arguments;
    }
    EXPECT_EQ(text_of(mcp_host::list_fonts(*editor, json{{"query", "zzz"}})), "0 families:\n");
}

TEST_F(FontTools, AHiddenSystemFaceIsTheSystemFont) {
    // With nothing installed and nothing matched there is no family name to report, so each
    // generic gets a description instead.
    use_fonts({}, {});
    Answer answer = mcp_host::list_fonts(*editor, json{{"query", "system"}});
    const json data = data_of(answer);
    for (const json& g : data["generic_families"]) EXPECT_EQ(g["renders_as"], "the system font");
    // The loop above would also pass on an empty list, so the count is checked too.
    EXPECT_EQ(data["generic_families"].size(), 5u);
    // The first name is neither installed nor matched, so the choice moves on to serif, which the
    // table turns into Noto Serif.
    const std::string list[] = {"No Such Family", "serif"};
    use_fonts({"Noto Serif"}, {{"serif", "Noto Serif"}});
    EXPECT_EQ(mcp_tools::rendered_family(*editor, list), "Noto Serif");
}

TEST_F(ExportTools, StatsAreWidenedInTheirOrderAndReadOnly) {
    add("<div><p>a</p></div><div></div>");
    editor->fps = 60;
    // Three floats for three effects: 1.3 has no exact binary form and shows its widened digits,
    // 2.5 is exact and stays short, and not-a-number has no JSON form and is written as null.
    editor->paint_ms = 1.3f;
    editor->peak_paint_ms = 2.5f;
    editor->layout_ms = std::nanf("");
    editor->continuous_redraw = true;
    Answer first = mcp_host::get_stats(*editor, json::object());
    ASSERT_EQ(first.value().size(), 1u);
    // The layer count comes from the document because the paragraph and its text may add nodes
    // beyond the two boxes.
    const std::size_t layers = editor->document.nodes().size();
    EXPECT_EQ(text_of(first), "{\n  \"layers\": " + std::to_string(layers) +
                                  ",\n  \"artboards\": 2,\n  \"fps\": 60.0,\n  \"paint_ms\": 1.2999999523162842,\n"
                                  "  \"paint_ms_max\": 2.5,\n  \"layout_ms\": null,\n  \"zoom\": 1.0,\n"
                                  "  \"continuous_redraw\": true\n}");
    // Asking twice gives the same text and leaves the peak paint time as it was, so reading the
    // statistics does not reset them.
    EXPECT_EQ(text_of(mcp_host::get_stats(*editor, json::object())), text_of(first));
    EXPECT_EQ(editor->peak_paint_ms, 2.5f);
}

}  // namespace
}  // namespace olvik
