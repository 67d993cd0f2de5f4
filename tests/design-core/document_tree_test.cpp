// The node tree of a document: creation, write access, attaching, detaching, moving, removing,
// walking and copying subtrees, and the nesting limit.

#include <gtest/gtest.h>

#include "design-core/document/document.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_chain;
using testing::add_frame;
using testing::add_text;
using testing::ids;

// A new document already has version 1 and one page. Page ids and node ids are counted separately:
// page id 1 is taken, so the next is 2, while the first node will still get id 1.
TEST(Document, StartsWithOnePage) {
    Document doc;
    ASSERT_EQ(doc.pages().size(), 1u);
    EXPECT_EQ(doc.pages()[0].name, "Page 1");
    EXPECT_EQ(doc.pages()[0].id, 1u);
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_EQ(doc.next_page_id(), 2u);
    EXPECT_EQ(doc.next_id(), 1u);
    EXPECT_EQ(doc.version(), 1u);
    EXPECT_EQ(doc.checkpoints(), 0u);
    EXPECT_FALSE(doc.canvas_color().has_value());
    EXPECT_FALSE(doc.history_suspended());
}

// Creating a node takes one id and one version step, from 1 to 2, and stamps the node with the new
// version. The node is in the store but has no parent and is on no page until it is attached.
TEST(Document, CreateMakesADetachedNode) {
    Document doc;
    NodeId id = doc.create("section", Style{}, Content::children());
    EXPECT_EQ(id.value, 1u);
    EXPECT_EQ(doc.next_id(), 2u);
    EXPECT_EQ(doc.version(), 2u);
    const Node* node = doc.get(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->id, id);
    EXPECT_EQ(node->version, 2u);
    EXPECT_FALSE(node->parent.has_value());
    EXPECT_TRUE(doc.roots().empty());
    EXPECT_EQ(doc.page_of(id), std::nullopt);
}

// Every operation adds to `version`; the amounts are what agents' revision checks rely on.
TEST(Document, VersionGrowsWithEveryOperation) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    NodeId other = doc.create("div", Style{}, Content::children());
    struct Step {
        const char* what;
        std::function<void()> run;
        std::uint64_t delta;
    };
    // The steps share one document and run in this order, each relying on the state left by the
    // one before. For example, other starts loose, becomes a root, is detached, goes under root
    // and is detached again. Asking for write access to a missing id still costs one version,
    // while removing a missing id costs nothing.
    const Step steps[] = {
        {"create", [&] { doc.create("div", Style{}, Content::children()); }, 1},
        {"node_mut", [&] { doc.node_mut(child); }, 1},
        {"node_mut of a missing id", [&] { EXPECT_EQ(doc.node_mut(NodeId{999}), nullptr); }, 1},
        {"attach as root", [&] { doc.attach(other, std::nullopt, std::nullopt, {}); }, 2},
        {"detach a root", [&] { doc.detach(other); }, 3},
        {"attach under a parent", [&] { doc.attach(other, root, std::nullopt, {}); }, 2},
        {"detach a child", [&] { doc.detach(other); }, 3},
        {"set_root_position", [&] { doc.set_root_position(root, {4, 5}); }, 1},
        {"remove a child", [&] { doc.remove(child); }, 4},
        {"remove a missing id", [&] { doc.remove(NodeId{999}); }, 0},
    };
    for (const Step& step : steps) {
        // Read afresh for each step, so a delta covers that step alone and not the ones before it.
        const std::uint64_t before = doc.version();
        step.run();
        EXPECT_EQ(doc.version(), before + step.delta) << step.what;
    }
}

TEST(Document, NodeMutStampsTheNodeVersion) {
    Document doc;
    NodeId root = add_frame(doc);
    Node* node = doc.node_mut(root);
    ASSERT_NE(node, nullptr);
    // The stamp is the version reached by the node_mut call itself, so comparing node versions
    // shows which node was handed out for writing last.
    EXPECT_EQ(node->version, doc.version());
}

TEST(Document, AttachRefusals) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    NodeId grandchild = add_frame(doc, child);
    NodeId text = add_text(doc, root, "hi");
    NodeId loose = doc.create("div", Style{}, Content::children());

    struct Case {
        const char* what;
        NodeId id;
        NodeId parent;
    };
    const Case cases[] = {
        {"under itself", child, child},
        {"under its own child", child, grandchild},
        {"under its own grandchild", root, grandchild},
        {"into a missing parent", loose, NodeId{999}},
        {"into a text node", loose, text},
    };
    // Compares child lists and not the version, because a refused attach may still move the
    // version, as the text node case does.
    for (const Case& c : cases) {
        const auto root_children = ids(doc.children(root));
        const auto child_children = ids(doc.children(child));
        const auto grand_children = ids(doc.children(grandchild));
        EXPECT_FALSE(doc.attach(c.id, c.parent, std::nullopt, {})) << c.what;
        EXPECT_EQ(ids(doc.children(root)), root_children) << c.what;
        EXPECT_EQ(ids(doc.children(child)), child_children) << c.what;
        EXPECT_EQ(ids(doc.children(grandchild)), grand_children) << c.what;
    }
    // Two of the cases tried to attach loose, and neither may leave a parent set on it.
    EXPECT_FALSE(doc.get(loose)->parent.has_value());
    EXPECT_EQ(doc.get(child)->parent, root);
}

// Here the refusal comes after write access to the text node was taken, so both the document
// version and the text node's stamp grow although no link is made. A caller cannot take a changed
// version as proof that attach succeeded.
TEST(Document, AttachIntoATextNodeStillTakesItsWriteAccess) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId text = add_text(doc, root, "hi");
    NodeId loose = doc.create("div", Style{}, Content::children());
    const std::uint64_t version = doc.version();
    const std::uint64_t text_version = doc.get(text)->version;
    EXPECT_FALSE(doc.attach(loose, text, std::nullopt, {}));
    EXPECT_GT(doc.version(), version);
    EXPECT_GT(doc.get(text)->version, text_version);
}

TEST(Document, AttachPlacesAtIndex) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId a = add_frame(doc, root);
    NodeId b = doc.create("div", Style{}, Content::children());
    NodeId c = doc.create("div", Style{}, Content::children());
    ASSERT_TRUE(doc.attach(b, root, 0, {}));
    // An index past the end is clamped: with children b and a, index 99 puts c last.
    ASSERT_TRUE(doc.attach(c, root, 99, {}));
    EXPECT_EQ(ids(doc.children(root)), (std::vector<NodeId>{b, a, c}));
    EXPECT_EQ(doc.get(b)->parent, root);

    NodeId r2 = doc.create("div", Style{}, Content::children());
    // Without a parent, the index counts among the page's roots, and the point becomes the root's
    // position.
    ASSERT_TRUE(doc.attach(r2, std::nullopt, 0, {10, 20}));
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{r2, root}));
    EXPECT_EQ(doc.root_position(r2), (Point{10, 20}));
    // An id with no stored position reads as the origin, so this result cannot tell a missing node
    // from a root placed at 0, 0.
    EXPECT_EQ(doc.root_position(NodeId{999}), (Point{0, 0}));
}

// The index names a gap in the child list as it stands before the node is taken out. Moving the
// first of three children to index 2 means "before the third", which is slot 1 once the node is
// unlinked, giving 1, 0, 2. Indexes 0 and 1 are the gaps on either side of the node, so both keep
// the order, and 7 is clamped to the end.
TEST(Document, MoveWithinTheSameParentCountsIndexBeforeTheMove) {
    struct Case {
        std::size_t index;
        std::vector<int> order;  // positions of the original children after the move
    };
    const Case cases[] = {
        {0, {0, 1, 2}},
        {1, {0, 1, 2}},
        {2, {1, 0, 2}},
        {3, {1, 2, 0}},
        {7, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add_frame(doc);
        // A braced list is evaluated left to right, so kids holds the children in the order they
        // were added.
        std::vector<NodeId> kids = {add_frame(doc, root), add_frame(doc, root), add_frame(doc, root)};
        ASSERT_TRUE(doc.move_node(kids[0], root, c.index, {}));
        std::vector<NodeId> expected;
        for (int i : c.order) expected.push_back(kids[i]);
        EXPECT_EQ(ids(doc.children(root)), expected) << c.index;
    }
}

TEST(Document, MoveRootsAndBetweenParents) {
    Document doc;
    NodeId a = add_frame(doc, std::nullopt, {1, 1});
    NodeId b = add_frame(doc, std::nullopt, {2, 2});
    NodeId c = add_frame(doc, std::nullopt, {3, 3});
    // Roots follow the same index rule: in a, b, c, index 2 is the gap before c, so a lands
    // between b and c.
    ASSERT_TRUE(doc.move_node(a, std::nullopt, 2, {9, 9}));
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{b, a, c}));
    EXPECT_EQ(doc.root_position(a), (Point{9, 9}));

    ASSERT_TRUE(doc.move_node(a, b, std::nullopt, {}));
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{b, c}));
    EXPECT_EQ(doc.get(a)->parent, b);
    // Only roots keep an entry in the position map; it must go when a root becomes a child.
    EXPECT_FALSE(doc.positions().contains(a));

    // The node comes from another list here, so nothing shifts and index 0 is used as given.
    ASSERT_TRUE(doc.move_node(a, std::nullopt, 0, {5, 6}));
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{a, b, c}));
    EXPECT_TRUE(doc.children(b).empty());
    EXPECT_FALSE(doc.get(a)->parent.has_value());
}

// A refused move leaves the node where it was: it is never unlinked first.
TEST(Document, MoveRefusalsChangeNothing) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    NodeId grandchild = add_frame(doc, child);
    NodeId text = add_text(doc, root, "hi");
    struct Case {
        const char* what;
        NodeId id;
        NodeId parent;
    };
    const Case cases[] = {
        {"under itself", child, child},
        {"under its own descendant", child, grandchild},
        {"into a text node", child, text},
        {"into a missing node", child, NodeId{999}},
    };
    for (const Case& c : cases) {
        // The version must stay put as well, which means that all checks run before any write
        // access. This is stricter than attach, which touches a text node before refusing it.
        const std::uint64_t version = doc.version();
        EXPECT_FALSE(doc.move_node(c.id, c.parent, std::nullopt, {})) << c.what;
        EXPECT_EQ(doc.version(), version) << c.what;
        EXPECT_EQ(doc.get(child)->parent, root) << c.what;
        EXPECT_EQ(ids(doc.children(root)), (std::vector<NodeId>{child, text})) << c.what;
    }
}

TEST(Document, DetachARootOfAnotherPage) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    NodeId root = doc.create("div", Style{}, Content::children());
    // Pages are addressed by zero-based index here, so 1 is the page just added.
    doc.attach_to_page(root, 1, {30, 40});
    ASSERT_EQ(doc.pages()[1].roots, std::vector<NodeId>{root});
    // Detach has to find the root in the list of the page that holds it and drop its position too.
    // The node itself stays in the store and can be attached again with a new position.
    doc.detach(root);
    EXPECT_TRUE(doc.pages()[1].roots.empty());
    EXPECT_FALSE(doc.positions().contains(root));
    EXPECT_TRUE(doc.contains(root));
    ASSERT_TRUE(doc.attach(root, std::nullopt, std::nullopt, {7, 8}));
    EXPECT_EQ(doc.roots(), std::vector<NodeId>{root});
    EXPECT_EQ(doc.root_position(root), (Point{7, 8}));
}

TEST(Document, RemoveDeletesTheWholeSubtree) {
    Document doc;
    NodeId keep = add_frame(doc);
    std::vector<NodeId> chain = add_chain(doc, 6);
    add_text(doc, chain[2], "side");
    const std::size_t before = doc.nodes().size();
    // One kept frame, six chain nodes and the text hung on the third chain node make 8.
    ASSERT_EQ(before, 8u);
    Snapshot snapshot = doc.snapshot();

    doc.remove(chain[0]);
    EXPECT_EQ(doc.nodes().size(), 1u);
    for (NodeId id : chain) EXPECT_FALSE(doc.contains(id));
    EXPECT_EQ(doc.roots(), std::vector<NodeId>{keep});
    // The snapshot was taken before the removal and must still hold all 8 nodes, since undo and
    // save copies depend on removal not reaching into earlier states.
    EXPECT_EQ(snapshot.nodes.size(), before);
    for (NodeId id : chain) EXPECT_TRUE(snapshot.nodes.contains(id));
}

TEST(Document, Walks) {
    Document doc;
    std::vector<NodeId> chain = add_chain(doc, 4);
    NodeId side = add_frame(doc, chain[1]);
    NodeId text = add_text(doc, chain[0], "t");

    // Ancestors run from the root down to the parent and leave out the node itself.
    EXPECT_EQ(doc.ancestors(chain[3]), (std::vector<NodeId>{chain[0], chain[1], chain[2]}));
    EXPECT_TRUE(doc.ancestors(chain[0]).empty());
    EXPECT_TRUE(doc.ancestors(NodeId{999}).empty());
    // Descendants start with the node itself and go depth first in child order: the whole branch
    // of chain[2] comes before its sibling side, and text comes last.
    EXPECT_EQ(doc.descendants(chain[0]), (std::vector<NodeId>{chain[0], chain[1], chain[2], chain[3], side, text}));
    // A missing id is returned as its own only descendant, and root_of below does the same.
    // Callers must check that a node exists and not rely on an empty result.
    EXPECT_EQ(doc.descendants(NodeId{999}), std::vector<NodeId>{NodeId{999}});
    EXPECT_EQ(doc.root_of(chain[3]), chain[0]);
    EXPECT_EQ(doc.root_of(NodeId{999}), NodeId{999});
    EXPECT_TRUE(doc.is_ancestor(chain[0], chain[3]));
    EXPECT_FALSE(doc.is_ancestor(chain[3], chain[0]));
    // A node is not its own ancestor, although descendants does include the node it starts from.
    EXPECT_FALSE(doc.is_ancestor(chain[0], chain[0]));
    EXPECT_FALSE(doc.is_ancestor(chain[0], NodeId{999}));
    EXPECT_EQ(doc.index_in_parent(side), 1u);
    EXPECT_EQ(doc.index_in_parent(text), 1u);
    // For a root, the index is its place in its page's root list.
    EXPECT_EQ(doc.index_in_parent(chain[0]), 0u);
    EXPECT_EQ(doc.index_in_parent(NodeId{999}), std::nullopt);
    // Expands each given id to its subtree, in the order given: chain[2] brings chain[3] with it,
    // then side follows.
    EXPECT_EQ(doc.all_in_order(std::vector<NodeId>{chain[2], side}),
              (std::vector<NodeId>{chain[2], chain[3], side}));
}

TEST(Document, IndexInParentOnAnotherPage) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    NodeId a = doc.create("div", Style{}, Content::children());
    NodeId b = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(a, 1, {});
    doc.attach_to_page(b, 1, {});
    // The index is looked up in the page that holds the root, where b comes after a.
    EXPECT_EQ(doc.index_in_parent(b), 1u);
}

TEST(Document, CloneSubtreeCopiesEverythingWithFreshIds) {
    Document doc;
    NodeId root = add_frame(doc, std::nullopt, {5, 5});
    NodeId text = add_text(doc, root, "Hello bold");
    {
        Node* node = doc.node_mut(text);
        node->name = "Greeting";
        node->attributes = {{"data-x", "1"}};
        // The span covers offsets 6 up to but not including 10, which is "bold" in "Hello bold".
        node->spans = {Span{"strong", {{"class", "b"}}, Style{}, 6, 10}};
        node->hidden = true;
        node->locked = true;
    }
    NodeId inner = add_frame(doc, root);
    // A dangling child id is skipped by the copy.
    doc.node_mut(root)->content.child_ids()->push_back(NodeId{999});

    std::optional<NodeId> copy = doc.clone_subtree(root);
    ASSERT_TRUE(copy.has_value());
    const Node& top = *doc.get(*copy);
    EXPECT_FALSE(top.parent.has_value());
    // The copy belongs to no parent and no page, so the caller has to attach it.
    EXPECT_TRUE(doc.index_in_parent(*copy) == std::nullopt);
    // The source list now holds three ids, text, inner and the dangling 999, but only the two real
    // nodes are copied.
    ASSERT_EQ(top.content.child_ids()->size(), 2u);
    NodeId text_copy = (*top.content.child_ids())[0];
    NodeId inner_copy = (*top.content.child_ids())[1];
    // Children get their ids before their parent, in order.
    EXPECT_LT(text_copy, inner_copy);
    EXPECT_LT(inner_copy, *copy);
    // Fresh ids continue after the existing ones, so even the first copied node is above inner,
    // the newest source node.
    EXPECT_GT(text_copy, inner);

    const Node& t = *doc.get(text_copy);
    EXPECT_EQ(t.parent, *copy);
    EXPECT_EQ(*t.content.text_value(), "Hello bold");
    EXPECT_EQ(t.name, "Greeting");
    EXPECT_EQ(t.attributes, (Attributes{{"data-x", "1"}}));
    EXPECT_EQ(t.spans, doc.get(text)->spans);
    EXPECT_TRUE(t.hidden);
    EXPECT_TRUE(t.locked);
    EXPECT_EQ(doc.get(inner_copy)->parent, *copy);
    EXPECT_EQ(doc.clone_subtree(NodeId{999}), std::nullopt);
}

TEST(Document, CreatedRootsSince) {
    Document doc;
    NodeId old_root = add_frame(doc);
    // The next free id marks the start of the period: nodes created from here on have this id or a
    // higher one.
    NodeId first{doc.next_id()};
    NodeId fresh_child = add_frame(doc, old_root);
    NodeId fresh_root = add_frame(doc);
    add_frame(doc, fresh_root);
    // A new node is listed only if its parent is not new too. The child under old_root counts
    // because its parent is older, while the child of fresh_root is covered by fresh_root.
    EXPECT_EQ(doc.created_roots_since(first), (std::vector<NodeId>{fresh_child, fresh_root}));
}

TEST(Document, IdsAreNeverReusedAfterUndo) {
    Document doc;
    // The checkpoint has to come before the edit, as it is the state that undo returns to.
    doc.checkpoint();
    NodeId first = add_frame(doc);
    ASSERT_TRUE(doc.undo());
    EXPECT_FALSE(doc.contains(first));
    NodeId second = add_frame(doc);
    // Undo takes the node away but does not wind back the id counter, so an id held from before
    // the undo can never point at a different node.
    EXPECT_GT(second, first);
}

TEST(DocumentNesting, AttachBeyondTheLimitIsRefused) {
    Document doc;
    std::vector<NodeId> chain = add_chain(doc, MAX_NESTING);
    // A chain of MAX_NESTING nodes fills every level, so the last one has one ancestor fewer than
    // the limit.
    ASSERT_EQ(doc.ancestors(chain.back()).size(), MAX_NESTING - 1);

    NodeId leaf = doc.create("div", Style{}, Content::children());
    const std::uint64_t version = doc.version();
    EXPECT_FALSE(doc.attach(leaf, chain.back(), std::nullopt, {}));
    // The depth check comes before write access, so this refusal leaves the version alone, unlike
    // the one for a text node.
    EXPECT_EQ(doc.version(), version);
    EXPECT_TRUE(doc.children(chain.back()).empty());
    // chain[MAX_NESTING - 2] sits one level above the deepest, so the leaf lands exactly on the
    // last permitted level.
    EXPECT_TRUE(doc.attach(leaf, chain[MAX_NESTING - 2], std::nullopt, {}));

    // A detached pair (two levels) fits under level 510 but not under level 511.
    NodeId pair = doc.create("div", Style{}, Content::children());
    NodeId pair_child = doc.create("div", Style{}, Content::children());
    ASSERT_TRUE(doc.attach(pair_child, pair, std::nullopt, {}));
    EXPECT_FALSE(doc.attach(pair, chain[MAX_NESTING - 2], std::nullopt, {}));
    EXPECT_TRUE(doc.attach(pair, chain[MAX_NESTING - 3], std::nullopt, {}));
}

TEST(DocumentNesting, MoveBeyondTheLimitIsRefusedAndLeavesTheNode) {
    Document doc;
    std::vector<NodeId> chain = add_chain(doc, MAX_NESTING);
    NodeId other = add_frame(doc);
    NodeId other_child = add_frame(doc, other);
    // The check counts the height of the moved subtree and not just the node. Other would land on
    // the last level, which is allowed, but its child would be one level too deep. One parent
    // higher, both fit.
    EXPECT_FALSE(doc.move_node(other, chain[MAX_NESTING - 2], std::nullopt, {}));
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{chain[0], other}));
    EXPECT_EQ(doc.get(other_child)->parent, other);
    EXPECT_TRUE(doc.move_node(other, chain[MAX_NESTING - 3], std::nullopt, {}));
}

TEST(DocumentNesting, WalksAtTheLimit) {
    Document doc;
    std::vector<NodeId> chain = add_chain(doc, MAX_NESTING);
    std::optional<NodeId> copy = doc.clone_subtree(chain[0]);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(doc.descendants(*copy).size(), MAX_NESTING);
    // The clone must become a root of the page first, or duplicating the page would not include
    // it.
    doc.attach(*copy, std::nullopt, std::nullopt, {});
    ASSERT_TRUE(doc.duplicate_page(0).has_value());
    // The chain and its clone make two times MAX_NESTING, and duplicating their page doubles that
    // to four. Removing one chain then leaves three.
    EXPECT_EQ(doc.nodes().size(), 4 * MAX_NESTING);
    doc.remove(chain[0]);
    EXPECT_EQ(doc.nodes().size(), 3 * MAX_NESTING);
}

// Callers that link nodes by hand through node_mut can build any depth; the walks never recurse.
TEST(DocumentNesting, WalksOverHandBuiltDeepTrees) {
    Document doc;
    constexpr std::size_t depth = 100'000;
    // Built from the leaf up, so each link is one short walk.
    NodeId deepest = doc.create("div", Style{}, Content::children());
    NodeId top = deepest;
    // Starts at 1 because the deepest node is already the first level. Each pass sets both ends of
    // the link by hand, the child id in the new parent and the parent id in the old top. This
    // bypasses attach and so its nesting limit.
    for (std::size_t i = 1; i < depth; ++i) {
        NodeId id = doc.create("div", Style{}, Content::children());
        doc.node_mut(id)->content.child_ids()->push_back(top);
        doc.node_mut(top)->parent = id;
        top = id;
    }
    doc.attach(top, std::nullopt, std::nullopt, {});
    NodeId parent = deepest;
    EXPECT_EQ(doc.descendants(top).size(), depth);
    EXPECT_EQ(doc.root_of(parent), top);
    std::optional<NodeId> copy = doc.clone_subtree(top);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(doc.descendants(*copy).size(), depth);
    // The tree is already far beyond the limit, so nothing more can be attached at the bottom. The
    // node created for this call stays in the store unattached.
    EXPECT_FALSE(doc.attach(doc.create("div", Style{}, Content::children()), parent, std::nullopt, {}));
    doc.remove(top);
    // What remains is the clone with its depth nodes, plus the one node whose attach was refused.
    EXPECT_EQ(doc.nodes().size(), depth + 1);
}

}  // namespace
}  // namespace design_core
