// The token and theme tools over an editor: listing, setting, renaming and removing tokens, modes,
// and re-pointing references.

#include "app/mcp_host/token_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/editor_fixture.h"
#include "design-core/ops/style.h"
#include "design-core/ops/tokens.h"

namespace olvik {
namespace {

using design_core::NodeId;
using json = nlohmann::ordered_json;
using Answer = mcp_host::ToolResult;

// Reads item 0 of an answer, which the tools here fill with the sentence for the agent. It calls
// value() without asking ok() first, so it suits successful answers; failures are read through
// error() instead. std::get throws if the item is of another kind, which fails the test.
std::string text_of(const Answer& answer) {
    return std::get<design_mcp::ToolContent::Text>(answer.value().at(0).item).text;
}

// Item 1 carries the structured form of the same answer. The JSON type keeps insertion order, so
// tests that compare dump() strings also pin the order of keys, not just their values.
json data_of(const Answer& answer) { return std::get<design_mcp::ToolContent::Json>(answer.value().at(1).item).value; }

// The helpers prepare tokens, modes and layers through the design_core operations directly instead
// of through the tools under test. A broken tool therefore can't spoil its own setup, and the
// outcome is read back from the document as well as from the answer.
class TokenTools : public testing::EditorTest {
  protected:
    void set(const std::string& name, const std::string& value) {
        ASSERT_TRUE(design_core::ops::set_token(editor->document, name, value).ok());
    }
    // Gives the token a value for one mode and leaves its base value alone. The tests call set()
    // for the token first, and the order of these calls fixes the order in which modes are listed.
    void in_mode(const std::string& mode, const std::string& name, const std::string& value) {
        ASSERT_TRUE(design_core::ops::set_token_in_mode(editor->document, mode, name, value).ok());
    }
    // Makes a new layer on each call, so two calls with the same token give two users of it. A
    // value such as `var(--a)` ends up as a token link that link() can read. The check is EXPECT
    // rather than ASSERT because gtest's ASSERT macros need a function returning void.
    NodeId layer_using(const std::string& property, const std::string& value) {
        NodeId id = add("<div style='width:10px;height:10px'></div>").at(0);
        EXPECT_TRUE(design_core::ops::set_styles(editor->document, id, {{property, value}}).ok());
        return id;
    }
    // Searches the layer's token links for the property and returns the linked text, such as
    // `var(--b)`. A property without a link gives an empty string. The id must belong to a layer
    // in the document, since the result of get() is dereferenced at once.
    std::string link(NodeId id, const std::string& property) {
        for (const auto& [name, text] : editor->document.get(id)->style.token_links)
            if (name == property) return text;
        return "";
    }
    // Returns a reference to the live theme, so later edits show through it. A test that needs the
    // earlier state has to take a copy.
    const design_core::Theme& theme() { return editor->document.theme(); }
};

TEST_F(TokenTools, SetTokensThenListThemGroupedWithUsesAndModes) {
    Answer updated = mcp_host::set_tokens(*editor, json::parse(R"({"tokens":{"--brand":"#f00","--gap":"8px"}})"));
    EXPECT_EQ(text_of(updated), "Updated 2 token(s).");
    EXPECT_EQ(data_of(updated), json::parse(R"({"updated_count":2})"));

    // Nothing uses the tokens yet, so both lines say `0 layers`. Groups without tokens get no
    // heading, and with no modes the closing `Modes:` line is left out.
    EXPECT_EQ(text_of(mcp_host::get_tokens(*editor, json::object())),
              "Colors:\n  --brand: #f00  (0 layers)\nSpacing:\n  --gap: 8px  (0 layers)\n");

    // One layer uses --brand and two use --gap, which covers the singular `(1 layer)` and the
    // plural `(2 layers)` in the listing.
    layer_using("color", "var(--brand)");
    layer_using("padding-top", "var(--gap)");
    layer_using("margin-top", "var(--gap)");
    set("--font-body", "Inter, sans-serif");
    // The modes come up as dark, then contrast, and contrast gets --gap before --brand. The JSON
    // must keep both orders, while the text attaches each mode value to the line of its token.
    in_mode("dark", "--brand", "#0f0");
    in_mode("contrast", "--gap", "12px");
    in_mode("contrast", "--brand", "#ff0");

    Answer listed = mcp_host::get_tokens(*editor, json::object());
    // The text is arranged by group, so --font-body stands before --gap although it was set after
    // it. A token shows just the modes that override it: --gap has no dark entry.
    EXPECT_EQ(text_of(listed),
              "Colors:\n"
              "  --brand: #f00  [dark: #0f0]  [contrast: #ff0]  (1 layer)\n"
              "Fonts:\n"
              "  --font-body: Inter, sans-serif  (0 layers)\n"
              "Spacing:\n"
              "  --gap: 8px  [contrast: 12px]  (2 layers)\n"
              "Modes: dark, contrast (put layers in one with set_theme_mode)\n");
    // The JSON keeps the order in which tokens were set, --brand, --gap, --font-body, unlike the
    // grouped text. Comparing dumps makes a change of that order fail.
    EXPECT_EQ(data_of(listed).dump(), json::parse(R"({
        "tokens": [{"name":"--brand","value":"#f00","usage_count":1},
                   {"name":"--gap","value":"8px","usage_count":2},
                   {"name":"--font-body","value":"Inter, sans-serif","usage_count":0}],
        "modes": {"dark": {"--brand":"#0f0"}, "contrast": {"--gap":"12px","--brand":"#ff0"}}})")
                                          .dump());
}

TEST_F(TokenTools, UsageFollowsAliasesAndCountsALayerOnce) {
    set("--base", "#f00");
    set("--alias", "var(--base)");
    // This layer reaches --base twice, once through --alias and once directly in the background
    // colour below, yet must add one to its count.
    NodeId both = layer_using("color", "var(--alias)");
    ASSERT_TRUE(design_core::ops::set_styles(editor->document, both, {{"background-color", "var(--base)"}}).ok());
    // The fallback inside var() counts as use too: this layer uses --missing, --alias and, through
    // the alias, --base. Together with the layer above that makes 2 for --base and 2 for --alias.
    layer_using("outline-color", "var(--missing, var(--alias))");
    json tokens = data_of(mcp_host::get_tokens(*editor, json::object()))["tokens"];
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const json& token : tokens) counts.emplace_back(token["name"], token["usage_count"]);
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, std::size_t>>{
                          {"--base", 2}, {"--alias", 2}}));
    // --missing is not in the theme, so the listing leaves it out, but the editor's own usage map
    // still records the one layer that refers to it.
    EXPECT_EQ(editor->token_usage().at("--missing").size(), 1u);
}

TEST_F(TokenTools, ATokenlessThemeAnswersTheFixedSentence) {
    Answer listed = mcp_host::get_tokens(*editor, json::object());
    EXPECT_EQ(text_of(listed), "The document has no tokens yet. Add some with set_tokens.");
    // Without tokens the JSON has no `modes` key at all. Once there is a token the key appears, as
    // an empty object when no mode exists.
    EXPECT_EQ(data_of(listed).dump(), R"({"tokens":[]})");

    set("--brand", "#f00");
    EXPECT_EQ(data_of(mcp_host::get_tokens(*editor, json::object())).dump(),
              R"({"tokens":[{"name":"--brand","value":"#f00","usage_count":0}],"modes":{}})");
}

TEST_F(TokenTools, SetTokensEntriesRenamesAndModes) {
    set("--brand", "#f00");
    set("--old", "1px");
    in_mode("dark", "--brand", "#000");
    in_mode("dark", "--old", "2px");

    // Non-string values become their JSON text; null removes; a rename of no token still counts.
    Answer updated = mcp_host::set_tokens(*editor, json::parse(R"({"tokens":{"--size":8,"--flag":true,"--old":null},
                                                              "rename":{"--brand":"--primary","--none":"--x","--skip":5}})"));
    // The five are the three entries under `tokens` plus the renames of --brand and --none. --skip
    // has a number for its new name and is passed over without being counted.
    EXPECT_EQ(text_of(updated), "Updated 5 token(s).");
    EXPECT_EQ(theme().get("--size"), "8");
    EXPECT_EQ(theme().get("--flag"), "true");
    EXPECT_FALSE(theme().get("--old"));
    EXPECT_FALSE(theme().get("--brand"));
    EXPECT_EQ(theme().get("--primary"), "#f00");
    ASSERT_EQ(theme().modes.size(), 1u);  // the renamed token's mode value followed it
    // Dark held values for --brand and --old. The first now stands under the new name, and the
    // second went away together with its token.
    EXPECT_EQ(theme().modes[0].overrides, (std::vector<design_core::Token>{{"--primary", "#000"}}));

    // With a mode: values in that mode, the mode text echoed untrimmed; an empty value drops the override.
    Answer moded = mcp_host::set_tokens(*editor, json::parse(R"({"tokens":{"--size":"10"},"mode":" dim "})"));
    EXPECT_EQ(text_of(moded), "Updated 1 token(s) in the ` dim ` mode.");
    EXPECT_EQ(data_of(moded).dump(), R"({"updated_count":1,"mode":" dim "})");
    // The name is echoed as ` dim ` but stored trimmed, so the theme finds the mode under `dim`.
    // Setting a value was enough to create it.
    EXPECT_EQ(theme().in_mode("dim").get("--size"), "10");
    ASSERT_TRUE(mcp_host::set_tokens(*editor, json::parse(R"({"tokens":{"--primary":""},"mode":"dark"})")).ok());
    ASSERT_EQ(theme().modes.size(), 1u);
    // --primary was the last override in dark, so dropping it removes the whole mode. Of dark and
    // dim, one is left at index 0.
    EXPECT_EQ(theme().modes[0].name, "dim");
    EXPECT_EQ(theme().get("--primary"), "#f00");  // only the override went

    // A blank mode is no mode.
    Answer blank = mcp_host::set_tokens(*editor, json::parse(R"({"tokens":{"--size":"12"},"mode":"  "})"));
    EXPECT_EQ(text_of(blank), "Updated 1 token(s).");
    EXPECT_EQ(data_of(blank).dump(), R"({"updated_count":1})");
    // The value went to the base theme, replacing the 8 set earlier, and the answer carries no
    // `mode` key.
    EXPECT_EQ(theme().get("--size"), "12");
}

TEST_F(TokenTools, SetTokensFailuresChangeNothing) {
    set("--brand", "#f00");
    // Several cases put a valid change to --brand ahead of the bad entry, so a tool that applied
    // entries before checking the rest would be caught. In the rename case --brand2 is not in the
    // theme beforehand; the second rename collides with the name the first one takes.
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
        {R"({})", "pass `tokens` and/or `rename`"},
        {R"({"tokens":{},"rename":{"--brand":5}})", "pass `tokens` and/or `rename`"},
        {R"({"tokens":"--brand"})", "pass `tokens` and/or `rename`"},
        {R"({"rename":{"--brand":"--x"},"mode":"dark"})", "rename tokens without `mode`; their mode values follow"},
        {R"({"tokens":{"--ok":"1px","bad":"2px"}})", "`bad` is not a token name; tokens start with `--`"},
        {R"({"tokens":{"--brand":"#00f","--gone":""}})", "there is no token `--gone`"},
        {R"({"tokens":{"--brand":"#00f"},"rename":{"--brand":"--brand2","--x":"--brand2"}})",
         "a token named `--brand2` already exists"},
        {R"({"tokens":{"--brand":"#0f0","--missing":"#fff"},"mode":"dark"})",
         "there is no token `--missing`; give it a value without a mode first"},
        {R"({"tokens":{"--brand":"#0f0"},"mode":"da[rk"})", "`da[rk` is not a mode name"},
    };
    for (const auto& c : cases) {
        // Taken by value, because theme() refers to the live theme and would otherwise be compared
        // with itself.
        const design_core::Theme before = theme();
        const std::size_t steps = editor->document.undo_steps().size();
        Answer answer = mcp_host::set_tokens(*editor, json::parse(c.arguments));
        ASSERT_FALSE(answer.ok()) << c.arguments;
        EXPECT_EQ(answer.error(), c.error) << c.arguments;
        EXPECT_EQ(theme(), before) << c.arguments;
        // A failed call must not leave an empty undo step behind either.
        EXPECT_EQ(editor->document.undo_steps().size(), steps) << c.arguments;
    }
}

TEST_F(TokenTools, SetThemeModePutsSubtreesInAModeOrBack) {
    set("--bg", "#fff");
    in_mode("dark", "--bg", "#000");
    NodeId board = add("<div style='width:10px;height:10px'><p>hi</p></div>").at(0);

    // A repeated id is neither merged nor refused: it is counted twice and echoed twice. The mode
    // is trimmed here before it is echoed, whereas set_tokens echoes it as given.
    Answer dark = mcp_host::set_theme_mode(*editor, json{{"node_ids", json::array({board.to_string(), board.to_string()})}, {"mode", " dark "}});
    EXPECT_EQ(text_of(dark), "2 layer(s) now use the `dark` mode.");
    EXPECT_EQ(data_of(dark), (json{{"node_ids", json::array({board.to_string(), board.to_string()})}, {"mode", "dark"}}));
    EXPECT_EQ(editor->document.mode_of(board), "dark");

    // A mode of blanks puts the layer back on the base theme, which the JSON reports as null
    // rather than as an empty string.
    Answer base = mcp_host::set_theme_mode(*editor, json{{"node_ids", json::array({board.to_string()})}, {"mode", "   "}});
    EXPECT_EQ(text_of(base), "1 layer(s) now use the base theme.");
    EXPECT_EQ(data_of(base), (json{{"node_ids", json::array({board.to_string()})}, {"mode", nullptr}}));
    EXPECT_FALSE(editor->document.mode_of(board));

    // An id that is not a string is read as an empty one, hence the empty quotes in the message.
    // That case lists the valid board first, so it also shows that good ids are not changed ahead
    // of a bad one.
    const struct {
        json arguments;
        std::string error;
    } cases[] = {
        {json{{"mode", "dark"}}, "pass `node_ids`"},
        {json{{"node_ids", json::array()}, {"mode", "dark"}}, "pass `node_ids`"},
        {json{{"node_ids", board.to_string()}, {"mode", "dark"}}, "pass `node_ids`"},
        {json{{"node_ids", json::array({board.to_string(), 5})}, {"mode", "dark"}}, "`` is not a layer id"},
        {json{{"node_ids", json::array({"n999"})}, {"mode", "dark"}}, "no layer with id n999"},
        {json{{"node_ids", json::array({board.to_string()})}, {"mode", "night"}},
         "the theme has no `night` mode; give tokens values in it with set_tokens first"},
    };
    for (const auto& c : cases) {
        Answer answer = mcp_host::set_theme_mode(*editor, c.arguments);
        ASSERT_FALSE(answer.ok()) << c.arguments;
        EXPECT_EQ(answer.error(), c.error) << c.arguments;
        // The board went back to the base theme above, so a mode found here could only come from
        // the refused call.
        EXPECT_FALSE(editor->document.mode_of(board));
    }
}

TEST_F(TokenTools, ReplaceTokensSwapsPairsAtOnce) {
    set("--a", "#f00");
    set("--b", "#00f");
    NodeId board = add("<div style='width:10px;height:10px'></div>").at(0);
    NodeId red = layer_using("color", "var(--a)");
    NodeId blue = layer_using("color", "var(--b)");
    NodeId plain = layer_using("color", "#123");
    // Red and blue move into the board so that passing the board's id alone reaches them. The
    // answer lists them in this order, and the board itself is absent because it uses no token.
    ASSERT_TRUE(editor->document.move_node(red, board, std::nullopt, {}));
    ASSERT_TRUE(editor->document.move_node(blue, board, std::nullopt, {}));

    // Both pairs apply to the links as they were before the call. Done one after the other, red
    // would go from --a to --b and straight back to --a.
    Answer swapped = mcp_host::replace_tokens(
        *editor, json{{"node_ids", json::array({board.to_string()})}, {"tokens", {{"--a", "--b"}, {"--b", "--a"}}}});
    EXPECT_EQ(text_of(swapped), "Restyled 2 layer(s).");
    EXPECT_EQ(data_of(swapped), (json{{"node_ids", json::array({red.to_string(), blue.to_string()})}}));
    EXPECT_EQ(link(red, "color"), "var(--b)");
    EXPECT_EQ(link(blue, "color"), "var(--a)");

    // A literal colour matches no pair. That is a success with zero layers, not an error.
    Answer none = mcp_host::replace_tokens(*editor, json{{"node_ids", json::array({plain.to_string()})}, {"tokens", {{"--a", "--b"}}}});
    EXPECT_EQ(text_of(none), "Restyled 0 layer(s).");
    EXPECT_EQ(data_of(none).dump(), R"({"node_ids":[]})");

    // In the last case --a to --b is valid and --b to --c is not. Blue uses --a at this point, so
    // it would show a half-applied replacement.
    const struct {
        json arguments;
        std::string error;
    } cases[] = {
        {json{{"tokens", {{"--a", "--b"}}}}, "pass `node_ids` and `tokens`"},
        {json{{"node_ids", json::array({board.to_string()})}, {"tokens", {{"--a", 5}}}}, "pass `node_ids` and `tokens`"},
        {json{{"node_ids", json::array({"x"})}, {"tokens", {{"--a", "--b"}}}}, "`x` is not a layer id"},
        {json{{"node_ids", json::array({board.to_string()})}, {"tokens", {{"--a", "--b"}, {"--b", "--c"}}}},
         "there is no token `--c`; add it with set_tokens first"},
    };
    for (const auto& c : cases) {
        Answer answer = mcp_host::replace_tokens(*editor, c.arguments);
        ASSERT_FALSE(answer.ok()) << c.arguments;
        EXPECT_EQ(answer.error(), c.error) << c.arguments;
        EXPECT_EQ(link(red, "color"), "var(--b)");
        EXPECT_EQ(link(blue, "color"), "var(--a)");
    }
}

}  // namespace
}  // namespace olvik
