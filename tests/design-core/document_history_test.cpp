// Snapshots of the copy-on-write store, checkpoints, undo and redo, and the save copy.

#include <gtest/gtest.h>

#include <algorithm>

#include "design-core/document/document.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;

TEST(DocumentStore, SnapshotsShareEveryShard) {
    Document doc;
    for (int i = 0; i < 200; ++i) add_frame(doc);
    Snapshot snapshot = doc.snapshot();
    // Taking a snapshot copies no shard: both stores refer to the same ones until one of them is
    // written.
    EXPECT_EQ(snapshot.nodes.shared_shards(doc.nodes()), Nodes::SHARDS);
    EXPECT_TRUE(Nodes::same_contents(snapshot.nodes, doc.nodes()));
}

TEST(DocumentStore, WritingCopiesOneShardAndOneNode) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId text = add_text(doc, root, "before");
    // An id exactly SHARDS higher falls into the same shard as `text`. This node therefore sits in
    // the shard that gets copied without being written itself. The loop below adds frames until
    // that id has been handed out.
    NodeId neighbour{text.value + Nodes::SHARDS};
    while (doc.next_id() <= neighbour.value) add_frame(doc, root);
    ASSERT_TRUE(doc.contains(neighbour));
    Snapshot snapshot = doc.snapshot();
    // The address is kept to show that the snapshot still holds the very same node after the
    // write, not an equal copy.
    const Node* old_text = doc.get(text);

    // The write must separate exactly one shard from the snapshot, and in it only the written
    // node. Everything else stays shared.
    doc.node_mut(text)->content = Content::text("after");
    EXPECT_EQ(snapshot.nodes.shared_shards(doc.nodes()), Nodes::SHARDS - 1);
    EXPECT_EQ(snapshot.nodes.get(text), old_text);
    EXPECT_EQ(*snapshot.nodes.get(text)->content.text_value(), "before");
    EXPECT_EQ(*doc.get(text)->content.text_value(), "after");
    // The copied shard still points at the same unchanged nodes.
    EXPECT_EQ(snapshot.nodes.get(neighbour), doc.get(neighbour));
    EXPECT_FALSE(Nodes::same_contents(snapshot.nodes, doc.nodes()));
}

TEST(DocumentStore, WriteAccessWithoutChangeStillCountsAsChanged) {
    Document doc;
    NodeId root = add_frame(doc);
    Snapshot snapshot = doc.snapshot();
    // Asking for write access is enough to count as a change, even when the result is unused. Code
    // that only reads should use get(), or an idle checkpoint no longer looks unchanged.
    doc.node_mut(root);
    EXPECT_FALSE(Nodes::same_contents(snapshot.nodes, doc.nodes()));
}

TEST(DocumentStore, EqualContentsInUnsharedShards) {
    Document a;
    Document b;
    add_frame(a);
    add_frame(b);
    // Documents built separately share nothing, so sharing cannot be a condition for equality:
    // same_contents also has to compare the nodes themselves.
    EXPECT_EQ(a.nodes().shared_shards(b.nodes()), 0u);
    EXPECT_TRUE(Nodes::same_contents(a.nodes(), b.nodes()));
    add_frame(b);
    EXPECT_FALSE(Nodes::same_contents(a.nodes(), b.nodes()));
}

TEST(DocumentStore, IterationVisitsEveryNode) {
    Document doc;
    for (int i = 0; i < 130; ++i) add_frame(doc);
    std::size_t count = 0;
    for (const Node& node : doc.nodes()) {
        EXPECT_TRUE(doc.contains(node.id));
        // A skipped node would lower the count and a repeated one would raise it.
        ++count;
    }
    EXPECT_EQ(count, 130u);
    EXPECT_EQ(doc.nodes().keys().size(), 130u);
}

TEST(DocumentStore, ManyCreationsAndRemovals) {
    Document doc;
    std::vector<NodeId> live;
    for (int i = 0; i < 6000; ++i) live.push_back(add_frame(doc));
    Snapshot full = doc.snapshot();
    // Remove a scattered two thirds, then create more.
    std::vector<NodeId> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
        // 7 leaves remainder 1 when divided by 3, so this keeps the indices 0, 3, 6 and so on:
        // 2000 nodes stay and 4000 are removed. With the 1000 added below, 3000 remain.
        if ((i * 7) % 3 == 0) {
            kept.push_back(live[i]);
        } else {
            doc.remove(live[i]);
        }
    }
    for (int i = 0; i < 1000; ++i) kept.push_back(add_frame(doc));
    EXPECT_EQ(doc.nodes().size(), kept.size());
    for (NodeId id : kept) EXPECT_EQ(doc.get(id)->id, id);
    std::vector<NodeId> keys = doc.nodes().keys();
    // Keys are sorted because their order is not relied on. `kept` needs no sorting: ids only grow
    // and removed ones are not handed out again, so the new nodes follow the old ones.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, kept);
    EXPECT_FALSE(doc.contains(live[1]));
    // The snapshot taken before still holds every node.
    EXPECT_EQ(full.nodes.size(), live.size());
    for (NodeId id : live) EXPECT_TRUE(full.nodes.contains(id));
    // A store built the same way elsewhere shares no shard but holds equal nodes.
    Document other;
    for (int i = 0; i < 6000; ++i) add_frame(other);
    // Equality includes the ids, which match because both documents created their frames in the
    // same order from the start.
    EXPECT_TRUE(Nodes::same_contents(full.nodes, other.nodes()));
    EXPECT_FALSE(Nodes::same_contents(doc.nodes(), other.nodes()));
}

TEST(DocumentHistory, UnchangedCheckpointIsDroppedAgain) {
    Document doc;
    NodeId root = add_frame(doc);
    doc.checkpoint();
    doc.set_root_position(root, {1, 1});
    ASSERT_TRUE(doc.undo());
    ASSERT_EQ(doc.redo_steps().size(), 1u);
    const std::size_t undo_before = doc.undo_steps().size();

    // The new checkpoint sets the redo step aside instead of destroying it, so that dropping the
    // checkpoint can bring it back.
    doc.checkpoint();
    // checkpoints() counts the checkpoints taken, not the undo steps held: the undo above did not
    // lower it.
    EXPECT_EQ(doc.checkpoints(), 2u);
    EXPECT_TRUE(doc.redo_steps().empty());
    EXPECT_TRUE(doc.unchanged_since_checkpoint());
    // Right only when nothing has changed since the checkpoint, as checked just above. After an
    // edit, revert_checkpoint() is the call that also restores the contents.
    doc.discard_checkpoint();
    EXPECT_EQ(doc.undo_steps().size(), undo_before);
    EXPECT_EQ(doc.redo_steps().size(), 1u);
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.root_position(root), (Point{1, 1}));
}

// Each case edits one part of the document, so a part left out of the comparison shows up under
// its own name. The detached node is in no page's root list, so only the node store can reveal it.
TEST(DocumentHistory, UnchangedSinceCheckpointSeesEveryPart) {
    struct Case {
        const char* what;
        std::function<void(Document&, NodeId)> edit;
    };
    const Case cases[] = {
        {"write access without a change", [](Document& d, NodeId id) { d.node_mut(id); }},
        {"a canvas position", [](Document& d, NodeId id) { d.set_root_position(id, {0, 1}); }},
        {"a page name", [](Document& d, NodeId) { d.rename_page(0, "Renamed"); }},
        {"a new page", [](Document& d, NodeId) { d.add_page("Two", std::nullopt); }},
        {"the theme", [](Document& d, NodeId) { d.set_theme(Theme{{Token{"--a", "1px"}}, {}}); }},
        {"the canvas colour", [](Document& d, NodeId) { d.set_canvas_color(Color{1, 1, 1, 1}); }},
        {"a new root", [](Document& d, NodeId) { add_frame(d); }},
        {"a detached node", [](Document& d, NodeId) { d.create("div", Style{}, Content::children()); }},
    };
    for (const Case& c : cases) {
        // A fresh document for each case keeps one edit from hiding that another went unnoticed.
        Document doc;
        NodeId root = add_frame(doc);
        EXPECT_FALSE(doc.unchanged_since_checkpoint()) << "no checkpoint yet";
        doc.checkpoint();
        ASSERT_TRUE(doc.unchanged_since_checkpoint());
        c.edit(doc, root);
        EXPECT_FALSE(doc.unchanged_since_checkpoint()) << c.what;
    }
}

TEST(DocumentHistory, UndoKeepsAtMost200Steps) {
    Document doc;
    // Each checkpoint is taken before its frame is added, so checkpoint number i, counted from 0,
    // holds i nodes. With 201 taken and 200 kept, the steps run from 1 to 200 nodes.
    for (int i = 0; i < 201; ++i) {
        doc.checkpoint();
        add_frame(doc);
    }
    EXPECT_EQ(doc.checkpoints(), 201u);
    ASSERT_EQ(doc.undo_steps().size(), MAX_UNDO_STEPS);
    // The first checkpoint (an empty document) is gone; the oldest kept one holds one node.
    EXPECT_EQ(doc.undo_steps().front().nodes.size(), 1u);
    EXPECT_EQ(doc.undo_steps().back().nodes.size(), 200u);
    int undone = 0;
    while (doc.undo()) ++undone;
    EXPECT_EQ(undone, 200);
    // The empty start can no longer be reached, because its step was the one dropped.
    EXPECT_EQ(doc.nodes().size(), 1u);
}

TEST(DocumentHistory, UndoRedoRestoreStatesAndVersionOnlyGrows) {
    Document doc;
    NodeId root = add_frame(doc, std::nullopt, {5, 5});
    doc.checkpoint();
    NodeId text = add_text(doc, root, "a");
    doc.set_root_position(root, {9, 9});
    const std::uint64_t after_edit = doc.version();

    ASSERT_TRUE(doc.undo());
    // The contents go back but the version goes forward, so anything that remembers an earlier
    // version number sees that the document has changed.
    EXPECT_GT(doc.version(), after_edit);
    EXPECT_FALSE(doc.contains(text));
    EXPECT_EQ(doc.root_position(root), (Point{5, 5}));
    EXPECT_TRUE(doc.undo_steps().empty());
    EXPECT_EQ(doc.redo_steps().size(), 1u);

    const std::uint64_t after_undo = doc.version();
    ASSERT_TRUE(doc.redo());
    EXPECT_GT(doc.version(), after_undo);
    EXPECT_TRUE(doc.contains(text));
    EXPECT_EQ(doc.root_position(root), (Point{9, 9}));
    EXPECT_EQ(doc.undo_steps().size(), 1u);
    EXPECT_FALSE(doc.redo());
}

TEST(DocumentHistory, ANewEditLosesRedo) {
    Document doc;
    NodeId root = add_frame(doc);
    doc.checkpoint();
    doc.set_root_position(root, {1, 1});
    ASSERT_TRUE(doc.undo());
    ASSERT_EQ(doc.redo_steps().size(), 1u);

    doc.checkpoint();
    doc.set_root_position(root, {2, 2});
    // The edit after the checkpoint makes the old redo step unusable: applying it would jump to
    // {1, 1} and lose {2, 2}.
    EXPECT_FALSE(doc.redo());
    EXPECT_TRUE(doc.redo_steps().empty());
    EXPECT_EQ(doc.root_position(root), (Point{2, 2}));
}

TEST(DocumentHistory, RevertGivesRedoBack) {
    Document doc;
    NodeId root = add_frame(doc);
    doc.checkpoint();
    doc.set_root_position(root, {1, 1});
    ASSERT_TRUE(doc.undo());

    const std::uint64_t before = doc.version();
    doc.checkpoint();
    NodeId extra = add_frame(doc);
    // Restores the contents from the checkpoint, removes that undo step and returns the redo step
    // that the checkpoint had set aside.
    doc.revert_checkpoint();
    EXPECT_FALSE(doc.contains(extra));
    EXPECT_GT(doc.version(), before);
    // Ids are not given back on a revert, so the id of `extra` cannot come to mean a different
    // node later.
    EXPECT_GT(doc.next_id(), extra.value);
    ASSERT_EQ(doc.redo_steps().size(), 1u);
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.root_position(root), (Point{1, 1}));
}

TEST(DocumentHistory, UndoDropsTheParkedRedo) {
    Document doc;
    // With no history, both calls report false and leave the document alone.
    EXPECT_FALSE(doc.undo());
    EXPECT_FALSE(doc.redo());
    NodeId root = add_frame(doc);
    doc.checkpoint();
    doc.set_root_position(root, {1, 1});
    ASSERT_TRUE(doc.undo());
    doc.checkpoint();  // parks the redo step to {1, 1}
    doc.set_root_position(root, {3, 3});
    ASSERT_TRUE(doc.undo());
    // Only the step just undone can be redone; the parked one is gone for good.
    ASSERT_EQ(doc.redo_steps().size(), 1u);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.root_position(root), (Point{3, 3}));
    EXPECT_FALSE(doc.redo());
}

TEST(DocumentHistory, SuspendedHistoryIsOneStep) {
    Document doc;
    NodeId root = add_frame(doc);
    doc.checkpoint();
    // While history is suspended, checkpoint(), discard_checkpoint() and revert_checkpoint() have
    // no effect. The checkpoint taken before it therefore stays the only step for everything done
    // meanwhile.
    doc.set_history_suspended(true);
    doc.checkpoint();
    doc.set_root_position(root, {1, 1});
    doc.discard_checkpoint();
    doc.checkpoint();
    add_frame(doc);
    // Does not take the frame back, which is why two nodes are counted below.
    doc.revert_checkpoint();
    EXPECT_EQ(doc.undo_steps().size(), 1u);
    EXPECT_EQ(doc.checkpoints(), 1u);
    EXPECT_EQ(doc.nodes().size(), 2u);
    EXPECT_FALSE(doc.unchanged_since_checkpoint());
    doc.set_history_suspended(false);
    // One undo reverses both the move and the added frame, back to the state before the
    // suspension.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.nodes().size(), 1u);
    EXPECT_EQ(doc.root_position(root), (Point{0, 0}));
}

TEST(DocumentHistory, UndoAndRedoShowThePageOfTheEdit) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    doc.checkpoint();
    // Adding a page does not switch to it, so this frame lands on page 0.
    add_frame(doc);
    // Switching pages is no edit and has no step of its own. Undo and redo must still go back to
    // page 0, or the user would see nothing change.
    ASSERT_TRUE(doc.set_current_page(1));
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_TRUE(doc.roots().empty());
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_EQ(doc.roots().size(), 1u);
}

TEST(DocumentHistory, RedoOfADeletedCurrentPageKeepsItsOwnPage) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    ASSERT_TRUE(doc.set_current_page(1));
    NodeId on_two = add_frame(doc);
    doc.checkpoint();
    // Removing the page on display makes page 0 current. Undo brings back the page with its nodes
    // and shows it again.
    ASSERT_TRUE(doc.remove_page(1));
    ASSERT_EQ(doc.current_page(), 0u);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.current_page(), 1u);
    EXPECT_TRUE(doc.contains(on_two));
    // The state after the removal has no page "Two"; it keeps showing page 0.
    EXPECT_EQ(doc.redo_steps().back().current_page, 0u);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.pages().size(), 1u);
    EXPECT_EQ(doc.current_page(), 0u);
}

TEST(DocumentHistory, SaveCopyIsIndependentOfLaterEdits) {
    Document doc;
    NodeId root = add_frame(doc, std::nullopt, {3, 4});
    NodeId text = add_text(doc, root, "saved");
    doc.checkpoint();
    // Added after the checkpoint, so the copy must be taken from the live document and not from
    // the last undo step; the page count below shows it.
    doc.add_page("Two", std::nullopt);

    // The copy takes over the version and both id counters but no history. It shares all shards,
    // so its cost does not grow with node copies, and later writes to the original separate from
    // it shard by shard.
    Document copy = doc.snapshot_for_save();
    EXPECT_EQ(copy.version(), doc.version());
    EXPECT_EQ(copy.next_id(), doc.next_id());
    EXPECT_EQ(copy.next_page_id(), doc.next_page_id());
    EXPECT_TRUE(copy.undo_steps().empty());
    EXPECT_EQ(copy.checkpoints(), 0u);
    EXPECT_EQ(copy.nodes().shared_shards(doc.nodes()), Nodes::SHARDS);

    doc.node_mut(text)->content = Content::text("edited");
    // Removing the root and its page entry from the original must not reach the copy's root list
    // or positions, which are held outside the node store.
    doc.remove(root);
    EXPECT_EQ(*copy.get(text)->content.text_value(), "saved");
    EXPECT_EQ(copy.roots(), std::vector<NodeId>{root});
    EXPECT_EQ(copy.root_position(root), (Point{3, 4}));
    EXPECT_EQ(copy.pages().size(), 2u);
    EXPECT_EQ(copy.layout_revision(), copy.version());
}

}  // namespace
}  // namespace design_core
