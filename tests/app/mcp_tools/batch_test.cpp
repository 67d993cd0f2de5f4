// batch_edit: operations checked before anything runs, `$N` for the single layer an operation made,
// and the first failure naming its operation.

#include "tools_fixture.h"
#include "app/mcp_host/registry.h"
#include "app/mcp_host/transaction.h"
#include "app/mcp_tools/batch.h"

namespace olvik::testing {
namespace {

using design_core::NodeId;
using Json = mcp_tools::Json;

using Batch = ToolsTest;

// Builds one entry of the `operations` list, in the form batch_edit expects.
Json op(const char* tool, Json arguments) { return Json{{"tool", tool}, {"arguments", std::move(arguments)}}; }

TEST_F(Batch, RefusedBeforeAnythingRuns) {
    struct Case {
        Json args;
        std::string error;
    };
    // Positions in the messages count from 0. The nested batch stands second, after a valid
    // create_page, so its message must say operation 1 and not just name the first entry.
    const Case cases[] = {
        {Json::object(), "operations is required"},
        {{{"operations", Json::array()}}, "operations is required"},
        {{{"operations", {{{"tool", "create_page"}}}}}, "operation 0 needs a tool and arguments"},
        {{{"operations", {op("create_page", Json::object()), op("batch_edit", {{"operations", Json::array()}})}}},
         "operation 1: batch_edit can't be nested"},
        {{{"operations", {op("undo", Json::object())}}},
         "operation 0: undo can't run in a batch; only document edits can (no lifecycle, files, screenshots, undo or redo)"},
        {{{"operations", {op("save_document", {{"path", "/tmp/x.olvik"}})}}},
         "operation 0: save_document can't run in a batch; only document edits can (no lifecycle, files, screenshots, undo "
         "or redo)"},
        {{{"operations", {op("create_page", {{"document", "d7"}})}}},
         "operation 0: a batch edits one document; give `document` to batch_edit itself"},
        {{{"document", "d1"}, {"operations", {op("create_page", {{"document", "d2"}})}}},
         "operation 0: a batch edits one document; give `document` to batch_edit itself"},
    };
    for (const Case& c : cases) {
        // Each case is checked twice, on the validator alone and through the tool, so that both
        // give the same message. The validator is handed the predicate for what counts as an edit
        // instead of knowing the tool names itself.
        EXPECT_EQ(mcp_tools::validate_batch(c.args, mcp_host::is_document_edit).error(), c.error) << c.args.dump();
        EXPECT_EQ(fails("batch_edit", c.args), c.error);
    }
    // An operation may name a document as long as it is the one given to the batch; a different
    // one, or one the batch did not give, is refused in the table above.
    EXPECT_TRUE(mcp_tools::validate_batch({{"document", "d1"}, {"operations", {op("create_page", {{"document", "d1"}})}}},
                                          mcp_host::is_document_edit).ok());

    // Arguments that fail their tool's schema stop the batch before its first operation.
    const std::string error =
        fails("batch_edit", {{"operations", {op("create_page", {{"name", "A"}}), op("show_page", {{"page", true}})}}});
    // rfind with start 0 finds the text at the very beginning or not at all, which makes it a test
    // for a prefix.
    EXPECT_EQ(error.rfind("operation 1: ", 0), 0u) << error;
    // Operation 0 was a valid create_page. Had it run before operation 1 was checked, there would
    // be two pages.
    EXPECT_EQ(editor->document.pages().size(), 1u) << "nothing ran";
}

TEST_F(Batch, DollarNamesTheSingleLayerAnOperationCreated) {
    const NodeId a = add("<div style='width:50px;height:50px'></div>")[0];
    const NodeId b = add("<div style='width:50px;height:50px'></div>", {100, 0})[0];
    // Operation 0 makes one frame around both layers, so `$0` stands for its id in the two
    // operations after it. The name `Only $1 a day` contains `$1` but is not a reference as a
    // whole, so it must stay untouched.
    Answer answer = ok("batch_edit", {{"operations",
                                       {op("wrap_in_frame", {{"node_ids", {n(a), n(b)}}}),
                                        op("rename_nodes", {{"updates", {{{"node_id", "$0"}, {"name", "Only $1 a day"}}}}}),
                                        op("create_component", {{"node_id", "$0"}})}}});
    const std::string frame = answer.data["created"]["$0"];
    EXPECT_EQ(answer.data["created"].size(), 1u) << "operations 1 and 2 made no layer";
    EXPECT_EQ(editor->document.get(*NodeId::parse(frame))->name, "Only $1 a day");
    // create_component reports the layer it worked on, which proves that `$0` was replaced by the
    // frame's id before the tool saw it.
    EXPECT_EQ(answer.data["operations"][2]["data"]["node_id"], frame);
    EXPECT_EQ(answer.text.substr(0, answer.text.find('\n')), "Applied 3 operation(s) as one undo step:");

    // An operation can refer to earlier ones but not to itself: `$0` inside operation 0 has
    // nothing to stand for yet.
    EXPECT_EQ(fails("batch_edit", {{"operations", {op("create_component", {{"node_id", "$0"}})}}}),
              "operation 0: `$0` names operation 0, which has not run before it");
    // A page is not a layer, so create_page counts as having created 0 and leaves `$0` without a
    // meaning.
    EXPECT_EQ(fails("batch_edit", {{"operations", {op("create_page", Json::object()), op("create_component", {{"node_id", "$0"}})}}}),
              "operation 1: `$0` needs the single layer operation 0 created, but it created 0");
    // A text that merely looks like a reference is an ordinary argument.
    EXPECT_EQ(fails("batch_edit", {{"operations", {op("create_component", {{"node_id", "$00"}})}}}),
              "operation 0 (create_component) failed: `$00` is not a layer id (expected e.g. n12)");
}

TEST_F(Batch, FirstFailureNamesItsOperation) {
    const NodeId a = add("<div><p>x</p></div>")[0];
    Json operations = Json::array();
    // The 57 renames take positions 0 to 56, so the failing operation added after them is number
    // 57. A large index shows that the message gives the real position.
    for (int i = 0; i < 57; ++i) operations.push_back(op("rename_nodes", {{"updates", {{{"node_id", n(a)}, {"name", std::to_string(i)}}}}}));
    operations.push_back(op("set_texts", {{"updates", {{{"node_id", n(a)}, {"text", "t"}}}}}));
    // The layer is a div around a paragraph, so it takes no text itself. The inner message keeps
    // its own `updates[0]` position behind the operation's. No rollback suffix appears on this
    // path; the transaction adds it in the test below.
    EXPECT_EQ(fails("batch_edit", {{"operations", operations}}),
              "operation 57 (set_texts) failed: updates[0]: " + n(a) + " is not a text layer");
}

// Through the call's transaction: the whole batch is one undo step, and a failure puts everything back.
TEST_F(Batch, OneUndoStepAndAllOrNothing) {
    const NodeId a = add("<div style='width:10px'><div></div></div>")[0];
    editor->ensure_layout();
    // Names the same layer v0, v1 and so on, so the last operation decides: 100 renames leave v99.
    auto renames = [&](int count) {
        Json operations = Json::array();
        for (int i = 0; i < count; ++i)
            operations.push_back(op("rename_nodes", {{"updates", {{{"node_id", n(a)}, {"name", "v" + std::to_string(i)}}}}}));
        return operations;
    };
    const std::size_t steps = editor->document.undo_steps().size();
    // Called through execute_edit_with rather than the fixture's ok(), because the undo step and
    // the rollback belong to the transaction around the tool.
    auto done = mcp_host::execute_edit_with(*editor, "batch_edit", {{"operations", renames(100)}}, {}, nullptr);
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(editor->document.get(a)->name, "v99");
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
    ASSERT_TRUE(editor->undo());
    EXPECT_FALSE(editor->document.get(a)->name) << "one undo takes back all 100 operations";

    Json failing = renames(57);
    failing.push_back(op("set_texts", {{"updates", {{{"node_id", n(a)}, {"text", "t"}}}}}));
    // Counted after the undo above, so it is the right baseline for the failing batch and not the
    // same number as `steps` by assumption.
    const std::size_t before = editor->document.undo_steps().size();
    auto failed = mcp_host::execute_edit_with(*editor, "batch_edit", {{"operations", failing}}, {}, nullptr);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().rfind("operation 57 (set_texts) failed: ", 0), 0u) << failed.error();
    // The suffix follows the batch's own message, so the caller learns both which operation failed
    // and that the earlier ones are gone.
    EXPECT_NE(failed.error().find(" (changes were rolled back; the document is now at revision "), std::string::npos);
    EXPECT_FALSE(editor->document.get(a)->name) << "the 57 renames are rolled back";
    EXPECT_EQ(editor->document.undo_steps().size(), before);
}

}  // namespace
}  // namespace olvik::testing
