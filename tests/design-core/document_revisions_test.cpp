// The change record: which edits move which revisions, and which move none.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "design-core/document/document.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;

// Root a holds frame, text, image and shader, in that order, and root b starts empty. The tests
// rely on this order for document order and child swaps, and on b as the root that an edit below a
// must leave alone.
struct Fixture {
    Document doc;
    NodeId a, b, frame, text, image, shader;
    NodeId made;  // a node an edit adds

    Fixture() {
        a = add_frame(doc, std::nullopt, {0, 0});
        b = add_frame(doc, std::nullopt, {500, 0});
        frame = add_frame(doc, a);
        // One URL layer and one gradient layer let a test change either without the other and see
        // whether the assets revision reacts.
        doc.node_mut(frame)->style = Style::parse("background-image: url(a.png), linear-gradient(red, blue)");
        text = add_text(doc, a, "hello");
        image = doc.create("img", Style{}, Content::image("a.png"));
        doc.attach(image, a, std::nullopt, {});
        shader = add_frame(doc, a);
        // With data-shader present, a data-image attribute counts as an asset; on the plain frame
        // it does not.
        doc.node_mut(shader)->attributes = {{"data-shader", "mesh"}};
    }
};

// One bit for each value compared, so a single number states the full set that an edit moves.
// LAYOUT | ROOT_A | NODE is 1 + 2 + 8 = 11, and a revision that moves without being named fails
// the test as well.
enum Moved : unsigned {
    LAYOUT = 1,
    ROOT_A = 2,
    ROOT_B = 4,
    NODE = 8,
    STRUCTURE = 16,
    TOKENS = 32,
    ASSETS = 64,
    COMPONENTS = 128,
};

struct Revisions {
    std::uint64_t layout, root_a, root_b, node, structure, tokens, assets;
    std::vector<NodeId> components;
};

// The values are given by position and most share one type, so their order must match the fields
// of Revisions; a swap would still compile. Braced values are evaluated left to right, so the
// layout revision is read first.
Revisions read(const Document& doc, const Fixture& f, NodeId node) {
    return {doc.layout_revision(),    doc.root_layout_revision(f.a), doc.root_layout_revision(f.b),
            doc.node_layout_revision(node), doc.structure_revision(), doc.tokens_revision(),
            doc.assets_revision(),    doc.component_nodes()};
}

unsigned moved(const Revisions& x, const Revisions& y) {
    unsigned mask = 0;
    if (x.layout != y.layout) mask |= LAYOUT;
    if (x.root_a != y.root_a) mask |= ROOT_A;
    if (x.root_b != y.root_b) mask |= ROOT_B;
    if (x.node != y.node) mask |= NODE;
    if (x.structure != y.structure) mask |= STRUCTURE;
    if (x.tokens != y.tokens) mask |= TOKENS;
    if (x.assets != y.assets) mask |= ASSETS;
    if (x.components != y.components) mask |= COMPONENTS;
    return mask;
}

// Each row runs on its own fixture and compares a read before the edit with one after it. The node
// watched need not be the node edited: removing the text watches the frame, so NODE stays out
// although the root above both moves.
TEST(DocumentRevisions, WhichEditsMoveWhichRevisions) {
    struct Case {
        const char* what;
        // A pointer to member, because the table is built before there is a fixture; the id is
        // looked up in the fixture of the run.
        NodeId Fixture::*node;
        std::function<void(Fixture&)> edit;
        unsigned expected;
    };
    // Write access alone moves nothing: what counts is a changed layout input, and a name or a
    // lock is none. An edit of a child list moves tokens and assets along with the structure, even
    // when the nodes concerned use neither, while the component list changes only if its entries
    // do. A new theme moves the tokens alone.
    const Case cases[] = {
        {"rename a layer", &Fixture::frame, [](Fixture& f) { f.doc.node_mut(f.frame)->name = "Card"; }, 0},
        {"lock a layer", &Fixture::frame, [](Fixture& f) { f.doc.node_mut(f.frame)->locked = true; }, 0},
        {"write access without a change", &Fixture::frame, [](Fixture& f) { f.doc.node_mut(f.frame); }, 0},
        {"write access to a missing node", &Fixture::frame, [](Fixture& f) { f.doc.node_mut(NodeId{999}); }, 0},
        {"hide a layer", &Fixture::frame, [](Fixture& f) { f.doc.node_mut(f.frame)->hidden = true; },
         LAYOUT | ROOT_A | NODE},
        {"change a text", &Fixture::text, [](Fixture& f) { f.doc.node_mut(f.text)->content = Content::text("bye"); },
         LAYOUT | ROOT_A | NODE},
        {"change a tag", &Fixture::frame, [](Fixture& f) { f.doc.node_mut(f.frame)->tag = "section"; },
         LAYOUT | ROOT_A | NODE},
        {"add a span", &Fixture::text,
         [](Fixture& f) { f.doc.node_mut(f.text)->spans = {Span{"b", {}, Style{}, 0, 2}}; }, LAYOUT | ROOT_A | NODE},
        {"set an attribute", &Fixture::frame,
         [](Fixture& f) { f.doc.node_mut(f.frame)->attributes.emplace_back("data-x", "1"); }, LAYOUT | ROOT_A | NODE},
        {"data-image without data-shader", &Fixture::frame,
         [](Fixture& f) { f.doc.node_mut(f.frame)->attributes.emplace_back("data-image", "x.png"); },
         LAYOUT | ROOT_A | NODE},
        {"data-image on a shader node", &Fixture::shader,
         [](Fixture& f) { f.doc.node_mut(f.shader)->attributes.emplace_back("data-image", "x.png"); },
         LAYOUT | ROOT_A | NODE | ASSETS},
        {"change an image source", &Fixture::image,
         [](Fixture& f) { f.doc.node_mut(f.image)->content = Content::image("b.png"); },
         LAYOUT | ROOT_A | NODE | ASSETS},
        {"mark an instance", &Fixture::frame,
         [](Fixture& f) { f.doc.node_mut(f.frame)->attributes.emplace_back("data-instance", "n1"); },
         LAYOUT | ROOT_A | NODE | COMPONENTS},
        {"change a background URL", &Fixture::frame,
         [](Fixture& f) {
             f.doc.node_mut(f.frame)->style = Style::parse("background-image: url(b.png), linear-gradient(red, blue)");
         },
         LAYOUT | ROOT_A | NODE | ASSETS},
        {"change a background gradient", &Fixture::frame,
         [](Fixture& f) {
             f.doc.node_mut(f.frame)->style = Style::parse("background-image: url(a.png), linear-gradient(red, green)");
         },
         LAYOUT | ROOT_A | NODE},
        {"link a property to a token", &Fixture::frame,
         [](Fixture& f) { (void)f.doc.node_mut(f.frame)->style.set_resolved("color", "var(--fg)", "red"); },
         LAYOUT | ROOT_A | NODE | TOKENS},
        {"link a span property to a token", &Fixture::text,
         [](Fixture& f) {
             // The link sits in the style of the span, not of the node. The earlier row with an
             // empty span style does not move the tokens, so this checks that spans are searched
             // for links.
             Style linked;
             (void)linked.set_resolved("color", "var(--fg)", "red");
             f.doc.node_mut(f.text)->spans = {Span{"b", {}, linked, 0, 2}};
         },
         LAYOUT | ROOT_A | NODE | TOKENS},
        {"move a root on the canvas", &Fixture::frame, [](Fixture& f) { f.doc.set_root_position(f.a, {10, 10}); },
         LAYOUT | ROOT_A},
        {"reorder children by hand", &Fixture::frame,
         [](Fixture& f) {
             // Swaps frame and text directly in the list, past the document's own move calls. The
             // change must still be found, and is treated like other child list edits.
             auto& kids = *f.doc.node_mut(f.a)->content.child_ids();
             std::swap(kids[0], kids[1]);
         },
         LAYOUT | ROOT_A | STRUCTURE | TOKENS | ASSETS},
        {"attach a new child", &Fixture::frame, [](Fixture& f) { add_frame(f.doc, f.a); },
         LAYOUT | ROOT_A | STRUCTURE | TOKENS | ASSETS},
        {"remove a child", &Fixture::frame, [](Fixture& f) { f.doc.remove(f.text); },
         LAYOUT | ROOT_A | STRUCTURE | TOKENS | ASSETS},
        {"create a detached node", &Fixture::frame,
         [](Fixture& f) { f.doc.create("div", Style{}, Content::children()); }, LAYOUT | STRUCTURE | TOKENS | ASSETS},
        {"change the theme", &Fixture::frame, [](Fixture& f) { f.doc.set_theme(Theme{{Token{"--x", "1"}}, {}}); },
         TOKENS},
        {"set the same theme", &Fixture::frame, [](Fixture& f) { f.doc.set_theme(Theme{}); }, 0},
        {"rename a page", &Fixture::frame, [](Fixture& f) { f.doc.rename_page(0, "Home"); }, 0},
        {"set the canvas colour", &Fixture::frame, [](Fixture& f) { f.doc.set_canvas_color(Color{0, 0, 0, 1}); }, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        const NodeId node = f.*c.node;
        const Revisions before = read(f.doc, f, node);
        // A second read with no edit between must agree with the first; if reading itself moved
        // something, the mask after the edit would prove nothing.
        const Revisions again = read(f.doc, f, node);
        ASSERT_EQ(moved(before, again), 0u) << c.what;
        c.edit(f);
        const Revisions after = read(f.doc, f, node);
        EXPECT_EQ(moved(before, after), c.expected) << c.what;
        // Every revision that moved took the current version.
        if (after.layout != before.layout) {
            EXPECT_EQ(after.layout, f.doc.version()) << c.what;
        }
        if (after.tokens != before.tokens) {
            EXPECT_EQ(after.tokens, f.doc.version()) << c.what;
        }
    }
}

// The first read gives the structure, tokens, assets and root a the current version in one go,
// although the nodes were made by earlier edits. A node keeps its own version.
TEST(DocumentRevisions, AFreshDocumentSettlesEverythingAtItsVersion) {
    Fixture f;
    const std::uint64_t v = f.doc.version();
    EXPECT_EQ(f.doc.layout_revision(), v);
    EXPECT_EQ(f.doc.structure_revision(), v);
    EXPECT_EQ(f.doc.tokens_revision(), v);
    EXPECT_EQ(f.doc.assets_revision(), v);
    EXPECT_EQ(f.doc.root_layout_revision(f.a), v);
    EXPECT_EQ(f.doc.node_layout_revision(f.text), f.doc.get(f.text)->version);
    // Zero stands for no entry: the id is unknown here, and on the next line the node exists but
    // is not a root.
    EXPECT_EQ(f.doc.node_layout_revision(NodeId{999}), 0u);
    EXPECT_EQ(f.doc.root_layout_revision(f.frame), 0u);
}

TEST(DocumentRevisions, NodeLayoutRevisionIsTheNodesVersion) {
    Fixture f;
    f.doc.layout_revision();
    f.doc.node_mut(f.text)->content = Content::text("x");
    EXPECT_EQ(f.doc.node_layout_revision(f.text), f.doc.get(f.text)->version);
    f.doc.node_mut(f.text)->name = "named";
    // The rename raises the node's version but leaves its layout revision at the earlier one, so
    // the two part.
    EXPECT_NE(f.doc.node_layout_revision(f.text), f.doc.get(f.text)->version);
}

TEST(DocumentRevisions, StructuralEditKeepsUnchangedNodeEntries) {
    Fixture f;
    f.doc.layout_revision();
    const std::uint64_t frame_before = f.doc.node_layout_revision(f.frame);
    f.doc.node_mut(f.frame)->name = "Named";  // written but no layout input changed
    // The new child of b makes a structural change in the same read as the written frame. That
    // must not renew the frame's entry, while b itself takes the current version.
    add_frame(f.doc, f.b);
    EXPECT_EQ(f.doc.node_layout_revision(f.frame), frame_before);
    EXPECT_EQ(f.doc.root_layout_revision(f.b), f.doc.version());
}

// Either attribute puts a node on the list. The order is that of the tree, not of marking: the
// text is marked first, yet the frame comes before it.
TEST(DocumentRevisions, ComponentNodesInDocumentOrder) {
    Fixture f;
    f.doc.node_mut(f.text)->attributes = {{"data-component", "Card"}};
    EXPECT_EQ(f.doc.component_nodes(), std::vector<NodeId>{f.text});
    f.doc.node_mut(f.frame)->attributes = {{"data-instance", "n4"}};
    EXPECT_EQ(f.doc.component_nodes(), (std::vector<NodeId>{f.frame, f.text}));
    f.doc.node_mut(f.frame)->attributes.clear();
    EXPECT_EQ(f.doc.component_nodes(), std::vector<NodeId>{f.text});
}

// Edits of child lists settle from what they touched: the list follows a component moved with its
// ancestor, detached with it, erased, or made inside a new subtree.
TEST(DocumentRevisions, ComponentNodesFollowEditsOfChildLists) {
    Fixture f;
    const NodeId holder = add_frame(f.doc, f.a);
    const NodeId inner = add_frame(f.doc, holder);
    f.doc.node_mut(inner)->attributes = {{"data-component", "Card"}};
    f.doc.node_mut(f.text)->attributes = {{"data-instance", "n1"}};
    EXPECT_EQ(f.doc.component_nodes(), (std::vector<NodeId>{f.text, inner}));
    f.doc.move_node(holder, f.a, 0, {});  // the holder before the text
    EXPECT_EQ(f.doc.component_nodes(), (std::vector<NodeId>{inner, f.text}));
    f.doc.move_node(holder, f.b, std::nullopt, {});  // to the second root, after the first root's text
    EXPECT_EQ(f.doc.component_nodes(), (std::vector<NodeId>{f.text, inner}));
    // The detached subtree still exists with its attributes but hangs from no root, so inner
    // leaves the list; attaching it again brings inner back without a write to it.
    f.doc.detach(holder);
    EXPECT_EQ(f.doc.component_nodes(), std::vector<NodeId>{f.text});
    f.doc.attach(holder, f.a, 0, {});
    EXPECT_EQ(f.doc.component_nodes(), (std::vector<NodeId>{inner, f.text}));
    f.doc.remove(f.text);
    EXPECT_EQ(f.doc.component_nodes(), std::vector<NodeId>{inner});
    const NodeId made = f.doc.create("div", Style{}, Content::children());
    f.doc.node_mut(made)->attributes = {{"data-instance", "n2"}};
    f.doc.attach(made, f.b, std::nullopt, {});
    EXPECT_EQ(f.doc.component_nodes(), (std::vector<NodeId>{inner, made}));
}

TEST(DocumentRevisions, PageSwitchDescribesOnlyTheNewPage) {
    Fixture f;
    f.doc.add_page("Two", std::nullopt);
    NodeId other = f.doc.create("div", Style{}, Content::children());
    f.doc.attach_to_page(other, 1, {});
    f.doc.layout_revision();
    ASSERT_TRUE(f.doc.set_current_page(1));
    EXPECT_EQ(f.doc.root_layout_revision(other), f.doc.version());
    // Both roots still exist on the first page, but root revisions cover the page shown, so they
    // read 0 like an unknown root.
    EXPECT_EQ(f.doc.root_layout_revision(f.a), 0u);
    EXPECT_EQ(f.doc.root_layout_revision(f.b), 0u);
}

// A step back over a change of the theme may have changed any style.
TEST(DocumentRevisions, RestoreOverAThemeChangeMovesEveryRevision) {
    Fixture f;
    f.doc.checkpoint();
    f.doc.set_theme(Theme{{Token{"--x", "1"}}, {}});
    f.doc.node_mut(f.frame)->name = "x";
    // Settles the edited state before the undo, so the step back is recorded as a change of its
    // own.
    f.doc.layout_revision();
    ASSERT_TRUE(f.doc.undo());
    const std::uint64_t v = f.doc.version();
    EXPECT_EQ(f.doc.layout_revision(), v);
    EXPECT_EQ(f.doc.structure_revision(), v);
    EXPECT_EQ(f.doc.tokens_revision(), v);
    EXPECT_EQ(f.doc.assets_revision(), v);
    EXPECT_EQ(f.doc.root_layout_revision(f.a), v);
    EXPECT_EQ(f.doc.root_layout_revision(f.b), v);
}

// A step back over a change of the pages or of the live roots is recorded as the root list changing:
// the roots it leaves as they were keep their revisions, a root it brings back or shows again (a page
// shown again is laid out anew) gets a new one.
TEST(DocumentRevisions, RestoreOverAPageOrRootChangeMovesOnlyWhatItChanged) {
    // a_moves and b_moves say which root has a new revision after the undo. A root that was added
    // and taken out again moves neither, though the structure moves in all rows. Showing another
    // page and returning moves both, as both had left the view.
    struct Case {
        const char* what;
        void (*edit)(Fixture&);
        bool a_moves;
        bool b_moves;
    } cases[] = {
        {"add a page and rename a layer",
         [](Fixture& f) {
             f.doc.add_page("Other", std::nullopt);
             // A rename moves no layout by itself, but undoing it together with the page change
             // renews the root above the renamed layer.
             f.doc.node_mut(f.frame)->name = "x";
         },
         true, false},
        {"show another page", [](Fixture& f) { f.doc.set_current_page(f.doc.add_page("Other", std::nullopt)); }, true,
         true},
        {"remove a canvas root", [](Fixture& f) { f.doc.remove(f.a); }, true, false},
        {"add a canvas root", [](Fixture& f) { add_frame(f.doc, std::nullopt, {0, 900}); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const std::uint64_t b_before = f.doc.root_layout_revision(f.b);
        const std::uint64_t a_before = f.doc.root_layout_revision(f.a);
        f.doc.checkpoint();
        c.edit(f);
        f.doc.layout_revision();
        ASSERT_TRUE(f.doc.undo());
        const std::uint64_t v = f.doc.version();
        EXPECT_EQ(f.doc.structure_revision(), v);
        EXPECT_EQ(f.doc.root_layout_revision(f.b), c.b_moves ? v : b_before);
        EXPECT_EQ(f.doc.root_layout_revision(f.a), c.a_moves ? v : a_before);
        EXPECT_EQ(f.doc.roots(), (std::vector<NodeId>{f.a, f.b}));
    }
}

TEST(DocumentRevisions, NodeCreatedAndDeletedBetweenReadsLeavesNoEntry) {
    Fixture f;
    f.doc.layout_revision();
    // Made and removed with no read between, so it was not settled at any time; it must leave no
    // entry behind.
    NodeId passing = add_frame(f.doc, f.a);
    f.doc.remove(passing);
    EXPECT_EQ(f.doc.node_layout_revision(passing), 0u);
    NodeId kept = add_frame(f.doc, f.a);
    f.doc.layout_revision();
    // This node did get an entry in the read above, and the removal has to drop it.
    f.doc.remove(kept);
    EXPECT_EQ(f.doc.node_layout_revision(kept), 0u);
}

}  // namespace
}  // namespace design_core

namespace design_core {
namespace {

// The record of the nodes whose layout inputs changed and of the changed child lists: what each edit
// leaves in them after a settled read (the nodes of one read in any order), or that they no longer reach
// back (a change that may have touched any node).
TEST(DocumentRevisions, LayoutChangesSinceARevision) {
    using Ids = std::vector<NodeId Fixture::*>;
    // An expected value of nullopt means the record does not reach back, and a caller would have
    // to take everything as changed; an empty list means nothing changed.
    struct Case {
        const char* what;
        std::function<void(Fixture&)> edit;
        std::optional<Ids> expected;
        // Left out by rows that change no child list. Rows expecting nullopt also leave it out,
        // since the lists are then not compared.
        Ids lists = {};
    };
    // An edit of a child list reports the parent, and also a node that is new or has another
    // parent. A removed node is not reported, and a move within one parent reports the parent
    // alone. Changing the canvas roots or the page ends the record.
    const Case cases[] = {
        {"nothing", [](Fixture&) {}, Ids{}},
        {"rename a layer", [](Fixture& f) { f.doc.node_mut(f.frame)->name = "Card"; }, Ids{}},
        {"a style", [](Fixture& f) { f.doc.node_mut(f.frame)->style.set("width", "10px"); }, Ids{&Fixture::frame}},
        {"a text, then a style",
         [](Fixture& f) {
             f.doc.node_mut(f.text)->content = Content::text("bye");
             // Splits the edit into two reads. Order is free within one read but not between
             // reads, so the text must come before the frame.
             f.doc.layout_revision();
             f.doc.node_mut(f.frame)->style.set("width", "10px");
         },
         Ids{&Fixture::text, &Fixture::frame}},
        {"hide a layer", [](Fixture& f) { f.doc.node_mut(f.image)->hidden = true; }, Ids{&Fixture::image}},
        {"add a node", [](Fixture& f) { f.made = add_frame(f.doc, f.b); }, Ids{&Fixture::b, &Fixture::made},
         Ids{&Fixture::b}},
        {"remove a node", [](Fixture& f) { f.doc.remove(f.text); }, Ids{&Fixture::a}, Ids{&Fixture::a}},
        {"move a node to another root", [](Fixture& f) { f.doc.move_node(f.frame, f.b, std::nullopt, {}); },
         Ids{&Fixture::a, &Fixture::b, &Fixture::frame}, Ids{&Fixture::a, &Fixture::b}},
        {"move a node within its parent", [](Fixture& f) { f.doc.move_node(f.shader, f.a, 0, {}); },
         Ids{&Fixture::a}, Ids{&Fixture::a}},
        {"move a canvas root: no node changed", [](Fixture& f) { f.doc.set_root_position(f.b, {10, 10}); }, Ids{}},
        {"a child list written in place",
         [](Fixture& f) { f.doc.node_mut(f.a)->content.child_ids()->pop_back(); }, Ids{&Fixture::a},
         Ids{&Fixture::a}},
        {"add a canvas root", [](Fixture& f) { add_frame(f.doc, std::nullopt, {0, 900}); }, std::nullopt},
        {"remove a canvas root", [](Fixture& f) { f.doc.remove(f.b); }, std::nullopt},
        {"switch pages", [](Fixture& f) { f.doc.set_current_page(f.doc.add_page("Other", std::nullopt)); }, std::nullopt},
        // Undo and redo within the same pages and canvas roots carry what they change.
        {"undo a style", [](Fixture& f) {
             f.doc.checkpoint();
             f.doc.node_mut(f.frame)->style.set("width", "10px");
             // Records the edit before it is undone; the undo then adds the frame again, which is
             // why the row expects it twice.
             f.doc.layout_revision();
             f.doc.undo();
         }, Ids{&Fixture::frame, &Fixture::frame}},
        {"undo a rename", [](Fixture& f) {
             f.doc.checkpoint();
             f.doc.node_mut(f.frame)->name = "Card";
             f.doc.layout_revision();
             f.doc.undo();
         }, Ids{}},
        {"undo an insert", [](Fixture& f) {
             f.doc.checkpoint();
             // Keeps the id for the expected list, which still names the node from the insert
             // although the undo has erased it. The undo itself adds b alone.
             f.made = add_frame(f.doc, f.b);
             f.doc.layout_revision();
             f.doc.undo();
         }, Ids{&Fixture::b, &Fixture::made, &Fixture::b}, Ids{&Fixture::b, &Fixture::b}},
        {"undo a removal, then redo it", [](Fixture& f) {
             f.doc.checkpoint();
             f.doc.remove(f.text);
             f.doc.layout_revision();
             f.doc.undo();
             // Separates the undo from the redo. Removal, undo and redo each report a, giving
             // three entries; the text is not listed even when it comes back.
             f.doc.layout_revision();
             f.doc.redo();
         }, Ids{&Fixture::a, &Fixture::a, &Fixture::a}, Ids{&Fixture::a, &Fixture::a, &Fixture::a}},
        {"undo a move to another root", [](Fixture& f) {
             f.doc.checkpoint();
             f.doc.move_node(f.frame, f.b, std::nullopt, {});
             f.doc.layout_revision();
             f.doc.undo();
         }, Ids{&Fixture::a, &Fixture::b, &Fixture::frame, &Fixture::a, &Fixture::b, &Fixture::frame},
         Ids{&Fixture::a, &Fixture::b, &Fixture::a, &Fixture::b}},
        {"undo a canvas root's move: no node changed", [](Fixture& f) {
             f.doc.checkpoint();
             // Moving a root moves its layout revision but changes no node, so neither step adds
             // an entry; root_moves_since reports such moves.
             f.doc.set_root_position(f.b, {10, 10});
             f.doc.layout_revision();
             f.doc.undo();
         }, Ids{}},
        {"undo adding a canvas root", [](Fixture& f) {
             f.doc.checkpoint();
             add_frame(f.doc, std::nullopt, {0, 900});
             f.doc.layout_revision();
             f.doc.undo();
         }, std::nullopt},
    };
    // Looks the ids up after the edit has run, because made is set by the edit.
    auto ids = [](const Fixture& f, const Ids& members) {
        std::vector<NodeId> out;
        for (NodeId Fixture::*id : members) out.push_back(f.*id);
        return out;
    };
    // Works on a copy and keeps repeats, so the number of entries for a node is still compared.
    auto sorted = [](std::vector<NodeId> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (const Case& c : cases) {
        Fixture f;
        // This read also settles the building of the fixture, which would otherwise count as part
        // of the edit.
        const std::uint64_t since = f.doc.layout_revision();
        c.edit(f);
        // Several edits end without a read, so the query must settle them itself before it
        // answers.
        const std::optional<std::vector<NodeId>> changed = f.doc.layout_changes_since(since);
        const std::optional<std::vector<NodeId>> lists = f.doc.child_list_changes_since(since);
        ASSERT_EQ(changed.has_value(), c.expected.has_value()) << c.what;
        ASSERT_EQ(lists.has_value(), c.expected.has_value()) << c.what;
        if (!changed) continue;
        // Order is checked for rows with at most one entry and for the one row named here, whose
        // entries come from two reads; other rows are compared sorted.
        if (c.expected->size() > 1 && std::string_view(c.what) != "a text, then a style")
            EXPECT_EQ(sorted(*changed), sorted(ids(f, *c.expected))) << c.what;
        else
            EXPECT_EQ(*changed, ids(f, *c.expected)) << c.what;
        EXPECT_EQ(sorted(*lists), sorted(ids(f, c.lists))) << c.what;
        // Read again from the revision now reached, nothing is new.
        EXPECT_EQ(f.doc.layout_changes_since(f.doc.layout_revision()), std::vector<NodeId>{}) << c.what;
        EXPECT_EQ(f.doc.child_list_changes_since(f.doc.layout_revision()), std::vector<NodeId>{}) << c.what;
    }
}

TEST(DocumentRevisions, RootMovesAreKnownUntilTheRootsChange) {
    Fixture f;
    const std::uint64_t first = f.doc.layout_revision();
    f.doc.set_root_position(f.b, {10, 10});
    // Closes the first move of b in a read of its own, which puts this revision between that move
    // and the next two.
    const std::uint64_t second = f.doc.layout_revision();
    EXPECT_GT(second, first);
    f.doc.node_mut(f.frame)->style.set("width", "10px");
    f.doc.set_root_position(f.a, {5, 5});
    f.doc.set_root_position(f.b, {20, 10});
    // Moves are listed in the order made, repeats kept: b, then a, then b again. From the second
    // revision on, the first entry falls away.
    EXPECT_EQ(f.doc.root_moves_since(first), (std::vector<NodeId>{f.b, f.a, f.b}));
    EXPECT_EQ(f.doc.root_moves_since(second), (std::vector<NodeId>{f.a, f.b}));
    EXPECT_EQ(f.doc.layout_changes_since(first), std::vector<NodeId>{f.frame});
    EXPECT_EQ(f.doc.root_moves_since(f.doc.layout_revision()), std::vector<NodeId>{});
    // A child added below a root leaves the root list alone, so the earlier moves are still known;
    // the new canvas root added next ends the record.
    add_frame(f.doc, f.b);
    EXPECT_EQ(f.doc.root_moves_since(second), (std::vector<NodeId>{f.a, f.b}));
    add_frame(f.doc, std::nullopt, {0, 900});
    EXPECT_EQ(f.doc.root_moves_since(second), std::nullopt);
}

TEST(DocumentRevisions, LayoutChangesFromBeforeAChangeOfTheRootsAreNotKnown) {
    Fixture f;
    const std::uint64_t first = f.doc.layout_revision();
    f.doc.node_mut(f.frame)->style.set("width", "10px");
    const std::uint64_t second = f.doc.layout_revision();
    add_frame(f.doc, std::nullopt, {0, 900});
    const std::uint64_t third = f.doc.layout_revision();
    f.doc.node_mut(f.text)->content = Content::text("bye");
    EXPECT_EQ(f.doc.layout_changes_since(first), std::nullopt);
    // No node was edited between this revision and the new root, yet the answer is unknown and not
    // an empty or partial list.
    EXPECT_EQ(f.doc.layout_changes_since(second), std::nullopt);
    EXPECT_EQ(f.doc.layout_changes_since(third), std::vector<NodeId>{f.text});
}

}  // namespace
}  // namespace design_core
