// The synchronous road of agent calls: the revision guard, one undo step per edit, and the rollback of a
// failing edit with the selection and the pictures it read.

#include <gtest/gtest.h>

#include "app/editor/editor_fixture.h"
#include "app/mcp_host/run_tool.h"
#include "app/mcp_host/registry.h"
#include "design-mcp/tools.h"
#include "app/mcp_host/transaction.h"
#include "design-core/html/writer.h"

namespace olvik::mcp_host {
namespace {

using design_core::NodeId;
using json = nlohmann::ordered_json;

// Each test puts a small function in `tool`, and call() runs it through execute_edit_through. What
// is tested is therefore the transaction around a tool, not a real tool. The page starts with a
// 10px layer, which is selected, and a 20px layer.
class Transaction : public testing::EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        ids = add("<div style=\"width:10px\"></div><div style=\"width:20px\"></div>");
        // Selecting the first layer gives the rollback test a selection to return to, since
        // changes_then moves it to the second.
        editor->select({ids[0]});
    }

    // Writes the whole document as HTML, so one string comparison detects a change in either
    // layer.
    std::string page() const { return design_core::html::document_to_html(editor->document, {}, "", "t", true); }
    std::size_t steps() const { return editor->document.undo_steps().size(); }
    std::uint64_t revision() const { return editor->document.version(); }

    // Reads `tool` at the time of the call, so a test may swap it between calls. An `arguments`
    // object without `if_revision` runs unguarded.
    ToolResult call(std::string_view name, json arguments, mcp_tools::LocalImages images = {}) {
        return execute_edit_through(tool, *editor, name, arguments, std::move(images), nullptr);
    }

    // Widens both layers and selects the second, then fails when asked to.
    Dispatch changes_then(bool fail) {
        // The run is counted before anything else, so a count of 0 proves that the call was
        // refused before the tool started. The failure comes after both style edits and the
        // selection, which gives the rollback all three to undo.
        return [this, fail](Editor& e, std::string_view, const json&, mcp_tools::LocalImages&, QWidget*) -> ToolResult {
            ++runs;
            e.set_styles({ids[0]}, {{"width", "50px"}});
            e.set_styles({ids[1]}, {{"width", "60px"}});
            e.select({ids[1]});
            if (fail) return design_core::err(std::string("second step failed"));
            return text("done");
        };
    }

    std::vector<NodeId> ids;
    int runs = 0;
    Dispatch tool;
};

TEST_F(Transaction, RevisionGuardTable) {
    tool = changes_then(false);
    const std::string wrong = "if_revision must be an unsigned integer";
    struct Case {
        json if_revision;
        bool runs;
        std::string error;
    };
    for (int i = 0; i < 7; ++i) {
        const std::uint64_t now = revision();
        // The table is rebuilt on each pass because a successful call can move the revision, and
        // the expected values and messages depend on the current one.
        const Case cases[] = {
            {now, true, ""},
            {double(now), true, ""},  // 5.0 counts as 5
            {now - 1, false,
             "Document changed: expected revision " + std::to_string(now - 1) + ", current revision " +
                 std::to_string(now) + ". Re-read before editing."},
            {std::to_string(now), false, wrong},
            {-1, false, wrong},
            {now + 0.5, false, wrong},
            {nullptr, false, wrong},
        };
        const Case& c = cases[i];
        // The counter belongs to the fixture and would otherwise add up over the passes.
        runs = 0;
        const std::string before = page();
        auto result = call("update_styles", json{{"if_revision", c.if_revision}});
        EXPECT_EQ(runs, c.runs ? 1 : 0) << c.if_revision;
        if (c.runs) {
            EXPECT_TRUE(result.ok()) << c.if_revision;
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.error);
            EXPECT_EQ(page(), before);
            // A refused call leaves the revision as it was, unlike a rollback, which moves it on.
            EXPECT_EQ(revision(), now);
        }
    }
}

TEST_F(Transaction, AFailingEditRollsBackTheDocumentAndTheSelection) {
    tool = changes_then(true);
    const std::string before_page = page();
    const std::uint64_t before = revision();
    const std::size_t before_steps = steps();
    auto result = call("update_styles", json::object());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(page(), before_page);
    EXPECT_EQ(editor->selection, std::vector<NodeId>{ids[0]});
    EXPECT_EQ(steps(), before_steps);
    // The rollback restores the content but not the number. A caller still holding the old
    // revision then fails the guard and has to read again.
    EXPECT_GT(revision(), before);
    // The message names the revision after the rollback, so an agent can use it for its next
    // `if_revision`.
    EXPECT_EQ(result.error(), "second step failed (changes were rolled back; the document is now at revision " +
                                  std::to_string(revision()) + ")");
    // If history stayed suspended, the next edit would be taken for a nested transaction and
    // abort.
    EXPECT_FALSE(editor->document.history_suspended());
}

TEST_F(Transaction, AFailureBeforeAnyChangeHasNoSuffixAndNoStep) {
    tool = [](Editor&, std::string_view, const json&, mcp_tools::LocalImages&, QWidget*) -> ToolResult {
        return design_core::err(std::string("no node with id n99"));
    };
    const std::size_t before_steps = steps();
    const std::uint64_t before = revision();
    // One name is an edit and the other a reading tool; for both, a failure that changed nothing
    // passes its message through as it is.
    for (const char* name : {"update_styles", "get_tree"}) {
        auto result = call(name, json::object());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "no node with id n99");
        EXPECT_EQ(steps(), before_steps);
        EXPECT_EQ(revision(), before);
    }
}

TEST_F(Transaction, OneUndoStepForSeveralLayersAndNoneForANoOp) {
    tool = changes_then(false);
    const std::string before_page = page();
    const std::size_t before_steps = steps();
    ASSERT_TRUE(call("update_styles", json::object()).ok());
    // The tool made two separate style edits, but they are recorded as one step, and the single
    // undo below takes back both widths.
    EXPECT_EQ(steps(), before_steps + 1);
    EXPECT_NE(page(), before_page);
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(page(), before_page);

    tool = [this](Editor& e, std::string_view, const json&, mcp_tools::LocalImages&, QWidget*) -> ToolResult {
        e.set_styles({ids[0]}, {{"width", "10px"}});  // the value it has
        return text("unchanged");
    };
    // Counted again here because the undo above came after the first count.
    const std::size_t now_steps = steps();
    ASSERT_TRUE(call("update_styles", json::object()).ok());
    EXPECT_EQ(steps(), now_steps);
}

TEST_F(Transaction, ReadingToolsNeverAddAStep) {
    tool = [](Editor& e, std::string_view, const json&, mcp_tools::LocalImages&, QWidget*) -> ToolResult {
        // Checked inside the tool, since history is no longer suspended once a call has returned,
        // whichever kind of tool ran.
        EXPECT_FALSE(e.document.history_suspended());
        return text("read");
    };
    const std::size_t before_steps = steps();
    for (const char* name : {"get_tree", "get_node", "select_nodes", "export_html"}) {
        EXPECT_TRUE(call(name, json::object()).ok());
    }
    EXPECT_EQ(steps(), before_steps);
}

TEST_F(Transaction, PicturesAreStoredOnlyAfterSuccess) {
    auto bytes = std::make_shared<const images::Bytes>(images::Bytes{1, 2, 3});
    // Builds a new set for each call, because call() moves the images away.
    auto pictures = [&] {
        mcp_tools::LocalImages images;
        images.pictures["/tmp/a.png"] = bytes;
        // A path that was asked for but gave no picture. It must not become an entry in the
        // editor's sources even when the edit succeeds.
        images.pictures["/tmp/missing.png"] = std::nullopt;
        return images;
    };
    tool = changes_then(true);
    (void)call("update_styles", json::object(), pictures());
    EXPECT_FALSE(editor->images.sources.contains("/tmp/a.png"));
    tool = changes_then(false);
    ASSERT_TRUE(call("write_html", json::object(), pictures()).ok());
    // Shared pointers compare by address, so this shows that the very buffer passed in was stored.
    EXPECT_EQ(editor->images.sources.at("/tmp/a.png"), bytes);
    EXPECT_FALSE(editor->images.sources.contains("/tmp/missing.png"));
}

TEST_F(Transaction, UnknownToolsReachThePlaceholderDispatcher) {
    // Goes through the real dispatcher instead of the fixture's `tool`, so the error comes from
    // its own lookup by name.
    auto result = execute_edit_with(*editor, "no_such_tool", json::object(), {}, nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "unknown tool `no_such_tool`");
}

TEST_F(Transaction, ANestedTransactionIsABrokenInvariant) {
    // In this style gtest starts the test program anew for the death check instead of just
    // forking, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tool = changes_then(false);
    // Suspended history is how a transaction already under way looks to the next one.
    editor->document.set_history_suspended(true);
    EXPECT_DEATH((void)call("update_styles", json::object()), "nested document transaction");
    // The abort happens in the child process. This process still has the flag set and must clear
    // it itself.
    editor->document.set_history_suspended(false);
}

TEST(DocumentEdits, TwentySixCatalogueToolsAndNothingElse) {
    std::size_t edits = 0;
    // Each true result adds one, so the sum is the number of catalogue tools that count as
    // document edits. Adding or removing an edit tool means changing the 26 below.
    for (const auto& entry : design_mcp::tools::registry::TOOLS) edits += is_document_edit(entry.tool.name);
    EXPECT_EQ(edits, 26u);
    // Names must match exactly: a capital letter or a trailing space is enough to be refused.
    // batch_edit is not in the set either, although it runs as one undo step when called through
    // execute_edit_with.
    for (const char* name : {"batch_edit", "get_tree", "undo", "Set_text", "set_text ", "", "save_document"}) {
        EXPECT_FALSE(is_document_edit(name)) << name;
    }
    EXPECT_TRUE(is_document_edit("create_component"));
}

}  // namespace
}  // namespace olvik::mcp_host
