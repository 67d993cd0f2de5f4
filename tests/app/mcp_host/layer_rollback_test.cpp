// The layer editing tools inside the call's transaction: one undo step per edit, none for a call that
// changed nothing, and a failing edit rolled back whole with its note of the new revision.

#include <gtest/gtest.h>

#include <string>

#include "app/editor/editor_fixture.h"
#include "app/mcp_host/transaction.h"

namespace olvik {
namespace {

using mcp_host::ordered_json;

// Drives the layer tools through execute_edit_with and watches what stays behind in the document,
// the selection and the undo history. Tests take a snapshot of the page as HTML and of the number
// of undo steps, make a call, and compare. The page is read back with the get_html tool itself, so
// reading must not add a step either. Document versions are compared as well, because a rolled
// back edit still moves the version on.
class RollbackTest : public testing::EditorTest {
  protected:
    mcp_host::ToolResult call(std::string_view name, const ordered_json& arguments) {
        // The update has to span the whole call; the result is built before this object is
        // destroyed.
        Editor::Update update(*editor);
        return mcp_host::execute_edit_with(*editor, name, arguments, mcp_tools::LocalImages{}, nullptr);
    }
    ordered_json data(std::string_view name, const ordered_json& arguments) {
        auto result = call(name, arguments);
        EXPECT_TRUE(result.ok()) << name << ": " << (result.ok() ? "" : result.error());
        // The failure is already recorded above; null lets the helper return without reading a
        // value that is not there.
        if (!result.ok()) return nullptr;
        for (const auto& item : result.value())
            if (const auto* j = std::get_if<design_mcp::ToolContent::Json>(&item.item)) return j->value;
        return nullptr;
    }
    std::string html() { return data("get_html", ordered_json::object())["html"].get<std::string>(); }
    std::size_t steps() const { return editor->document.undo_steps().size(); }
};

TEST_F(RollbackTest, FailuresLeaveTheDocumentTheSelectionAndTheHistoryAsBefore) {
    const ordered_json written = data("write_html", {{"html", "<div style='width: 10px'><p>a</p></div><div></div>"}});
    const std::string a = written["node_ids"][0], b = written["node_ids"][1];
    data("select_nodes", {{"node_ids", {b}}});
    const std::string page = html();
    // Taken after the setup calls, so the same count must hold after every case below.
    const std::size_t history = steps();

    struct Case {
        const char* what;
        const char* tool;
        ordered_json arguments;
        std::string message;  // without the note
        bool changed_first;
    };
    // An unknown id next to a known one is refused before any style is applied, so the version
    // stays put. With two updates the first has already been applied when the second fails, so
    // there is something to roll back.
    const std::vector<Case> cases = {
        {"an unknown layer beside a known one", "update_styles",
         {{"updates", {{{"node_ids", {a, "n99999"}}, {"styles", {{"width", "5px"}}}}}}}, "no layer with id n99999",
         false},
        {"a second update failing after the first applied", "update_styles",
         {{"updates", {{{"node_ids", {a, b}}, {"styles", {{"width", "5px"}}}},
                       {{"node_ids", {"n99999"}}, {"styles", {{"width", "1px"}}}}}}},
         "no layer with id n99999", true},
        {"an operation's own refusal", "set_text", {{"node_id", a}, {"text", "x"}}, a + " is not a text layer", false},
        {"a bad mode", "write_html", {{"html", "<i>x</i>"}, {"mode", "sideways"}}, "unknown mode `sideways`", false},
        {"a move into a text layer", "move_nodes",
         {{"node_ids", {b}}, {"parent_id", written["all_node_ids"][1]}},
         written["all_node_ids"][1].get<std::string>() + " cannot contain children", false},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = editor->document.version();
        // Selecting the second root anew gives each case the same known selection to keep.
        editor->selection = {editor->document.roots()[1]};
        auto result = call(c.tool, c.arguments);
        ASSERT_FALSE(result.ok()) << c.what;
        if (c.changed_first) {
            // The note names the version reached after the rollback. It is higher than the one
            // before the call, although the content is the same again, so an agent cannot go on
            // using the revision it held.
            const std::string note = " (changes were rolled back; the document is now at revision " +
                                     std::to_string(editor->document.version()) + ")";
            EXPECT_EQ(result.error(), c.message + note) << c.what;
            EXPECT_GT(editor->document.version(), before) << c.what;
        } else {
            EXPECT_EQ(result.error(), c.message) << c.what;
            EXPECT_EQ(editor->document.version(), before) << c.what;
        }
        EXPECT_EQ(html(), page) << c.what;
        // Checked after html() has run, so this also shows that get_html leaves no undo step.
        EXPECT_EQ(steps(), history) << c.what;
        EXPECT_EQ(editor->selection, std::vector<design_core::NodeId>{editor->document.roots()[1]}) << c.what;
    }
}

TEST_F(RollbackTest, EachEditIsOneUndoStepAndANoOpLeavesNone) {
    const ordered_json written = data("write_html", {{"html", "<div style='width: 10px'></div><div></div>"}});
    EXPECT_EQ(steps(), 1u);
    const std::string a = written["node_ids"][0], b = written["node_ids"][1];
    const std::string page = html();
    // Two layers with two properties each are four changes, yet they make a single step.
    data("update_styles", {{"updates", {{{"node_ids", {a, b}}, {"styles", {{"width", "30px"}, {"height", "4px"}}}}}}});
    EXPECT_EQ(steps(), 2u);
    // The width is already 30px, so the call succeeds without changing anything and must not leave
    // an empty step for the user to undo.
    data("update_styles", {{"updates", {{{"node_ids", {a}}, {"styles", {{"width", "30px"}}}}}}});
    EXPECT_EQ(steps(), 2u);  // nothing changed
    data("select_nodes", {{"node_ids", {a}}});
    data("get_tree", ordered_json::object());
    EXPECT_EQ(steps(), 2u);
    // The last step is still the edit of both layers, as the calls since then added none; one undo
    // therefore takes back all four changes.
    data("undo", ordered_json::object());
    EXPECT_EQ(html(), page);  // both layers back
}

}  // namespace
}  // namespace olvik
