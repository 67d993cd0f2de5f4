// Insertion, removal and rearrangement of nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>

#include "design-core/components/components.h"
#include "design-core/ops/insert.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using ops::InsertMode;
using ops::OpError;
using ops::Reorder;
using testing::add_frame;
using testing::add_text;
using testing::ids;

// The nodes differ only by name, and a ParsedNode has no id yet, so a test recognises them after
// insertion by reading the order back with names_of.
std::vector<ParsedNode> parsed_divs(std::initializer_list<const char*> names) {
    std::vector<ParsedNode> nodes;
    for (const char* name : names) {
        ParsedNode p = ParsedNode::frame("div");
        p.name = name;
        nodes.push_back(std::move(p));
    }
    return nodes;
}

// Every id must still be in the document, because the result of get is dereferenced unchecked. A
// node without a name yields "?", which keeps the list as long as its input.
std::vector<std::string> names_of(const Document& doc, std::span<const NodeId> list) {
    std::vector<std::string> out;
    for (NodeId id : list) out.push_back(doc.get(id)->name.value_or("?"));
    return out;
}

// Leaving out the parent makes the frame a canvas root, placed at the given point. The name is
// written afterwards through node_mut, since add_frame takes none.
NodeId named_frame(Document& doc, std::string name, std::optional<NodeId> parent = std::nullopt,
                   Point at = {}) {
    NodeId id = add_frame(doc, parent, at);
    doc.node_mut(id)->name = std::move(name);
    return id;
}

// Several keywords lead to one mode, but the match forgives neither letter case nor surrounding
// spaces: "Append" and "append " both give no mode, as does the empty string.
TEST(InsertModeParse, KeywordsMatchExactly) {
    struct Case {
        const char* text;
        std::optional<InsertMode> want;
    };
    const Case cases[] = {
        {"append", InsertMode::Append},
        {"inside", InsertMode::Append},
        {"insert-children", InsertMode::Append},
        {"prepend", InsertMode::Prepend},
        {"before", InsertMode::Before},
        {"insert-before", InsertMode::Before},
        {"after", InsertMode::After},
        {"insert-after", InsertMode::After},
        {"replace", InsertMode::Replace},
        {"Append", std::nullopt},
        {" append", std::nullopt},
        {"append ", std::nullopt},
        {"", std::nullopt},
        {"children", std::nullopt},
    };
    // The quotes around the text in the failure message make a leading or trailing space visible.
    for (const Case& c : cases) EXPECT_EQ(InsertMode::parse(c.text), c.want) << '"' << c.text << '"';
}

// The tree is root with a (holding deep) and b, then other_root. A selected ancestor absorbs its
// descendants, repeated ids collapse, and ids that are unknown or sit on another page drop out. In
// the fifth case deep survives because its parent a is not selected, and it precedes b because a's
// subtree comes first.
TEST(NormalizeSelection, KeepsTopMostInDocumentOrder) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId a = add_frame(doc, root);
    NodeId b = add_frame(doc, root);
    NodeId deep = add_frame(doc, a);
    NodeId other_root = add_frame(doc);
    const std::size_t page = doc.add_page("Two", std::nullopt);
    // A created node belongs to no page until it is attached. This one goes to the second page,
    // while doc.roots() goes on listing the first, so the selection must leave it out.
    NodeId elsewhere = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(elsewhere, page, {});

    struct Case {
        std::vector<NodeId> ids;
        std::vector<NodeId> want;
    };
    const Case cases[] = {
        {{deep, root}, {root}},
        {{b, a}, {a, b}},
        {{elsewhere, b}, {b}},
        {{a, a, deep, NodeId{999}}, {a}},
        {{other_root, deep, b}, {deep, b, other_root}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ops::normalize_selection(doc, c.ids), c.want);
}

// The top-most of the ids by a walk of the whole page, the order the selection is defined by.
std::vector<NodeId> top_most_by_walk(const Document& doc, std::span<const NodeId> ids) {
    // A set makes an id that was selected twice count once, which the walk below relies on to
    // report it a single time.
    const std::unordered_set<NodeId> wanted(ids.begin(), ids.end());
    std::vector<NodeId> top;
    // Starting from doc.roots() confines the walk to the current page, so nodes of other pages,
    // unattached nodes and unknown ids are left out without a check of their own.
    for (NodeId id : doc.all_in_order(doc.roots())) {
        const std::vector<NodeId> above = doc.ancestors(id);
        // A wanted node counts as top-most only if none of its ancestors is wanted, however far up
        // that ancestor is. Checking just the parent would let a grandchild of a selected node
        // through.
        if (wanted.contains(id) && std::none_of(above.begin(), above.end(), [&](NodeId a) { return wanted.contains(a); }))
            top.push_back(id);
    }
    return top;
}

// Selections of a few ids and of many, on a tree of three roots with nodes of another page and a node
// attached nowhere among them, come out as a walk of the page gives them.
TEST(NormalizeSelection, AgreesWithAWalkOfThePage) {
    Document doc;
    // The fixed seed and the plain modulo draws below give the same tree and the same selections
    // on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    std::vector<NodeId> all;
    for (int r = 0; r < 3; ++r) all.push_back(add_frame(doc));
    for (int i = 0; i < 300; ++i) {
        // The parent is drawn from every node made so far, so the tree gets both wide lists and
        // deep chains.
        const NodeId parent = all[random() % all.size()];
        const std::size_t count = doc.children(parent).size();
        const NodeId child = doc.create("div", Style{}, Content::children());
        // Valid positions run from 0 to count inclusive, count meaning the end. With two children
        // the draw is modulo 3 and gives 0, 1 or 2, so siblings do not simply follow creation
        // order.
        doc.attach(child, parent, count == 0 ? std::size_t{0} : random() % (count + 1), {});
        all.push_back(child);
    }
    const std::size_t page = doc.add_page("Two", std::nullopt);
    const NodeId elsewhere = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(elsewhere, page, {});
    // A child of a root on the other page checks that page membership is judged through the
    // ancestors and not just for roots.
    const NodeId inside_elsewhere = add_frame(doc, elsewhere);
    const NodeId loose = doc.create("div", Style{}, Content::children());
    // These four join the pool only after the tree is built, so none of them can be drawn as a
    // parent. The last one is an id that no node has.
    all.insert(all.end(), {elsewhere, inside_elsewhere, loose, NodeId{99999}});
    // Ids are drawn with replacement from a pool of 307, so the larger selections are bound to
    // bring repeats and nodes chosen along with their ancestors, while the small ones are mostly
    // scattered nodes.
    for (std::size_t size : {1, 2, 3, 8, 64, 65, 200}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<NodeId> ids;
            for (std::size_t i = 0; i < size; ++i) ids.push_back(all[random() % all.size()]);
            EXPECT_EQ(ops::normalize_selection(doc, ids), top_most_by_walk(doc, ids)) << size << " ids, round " << round;
        }
    }
}

// Where each mode puts two new nodes X, Y relative to a target: a child b of frame P (children a, b,
// c), or a canvas root R2 (roots R1, R2, R3).
TEST(InsertNodes, EachModeOnChildrenAndRoots) {
    struct Case {
        InsertMode mode;
        bool on_root;
        std::vector<std::string> want;  // names of the target's siblings (or children for Append/Prepend)
    };
    const Case cases[] = {
        {InsertMode::Before, false, {"a", "X", "Y", "b", "c"}},
        {InsertMode::After, false, {"a", "b", "X", "Y", "c"}},
        {InsertMode::Replace, false, {"a", "X", "Y", "c"}},
        {InsertMode::Append, false, {"k", "X", "Y"}},
        {InsertMode::Prepend, false, {"X", "Y", "k"}},
        {InsertMode::Before, true, {"P", "R1", "X", "Y", "R2", "R3"}},
        {InsertMode::After, true, {"P", "R1", "R2", "X", "Y", "R3"}},
        {InsertMode::Replace, true, {"P", "R1", "X", "Y", "R3"}},
        {InsertMode::Append, true, {"k", "X", "Y"}},
        {InsertMode::Prepend, true, {"X", "Y", "k"}},
    };
    for (const Case& c : cases) {
        Document doc;
        // P is itself a canvas root and is created first, which is why it heads the expected list
        // in the root cases that insert beside R2.
        NodeId p = named_frame(doc, "P");
        named_frame(doc, "a", p);
        NodeId b = named_frame(doc, "b", p);
        named_frame(doc, "c", p);
        named_frame(doc, "R1");
        NodeId r2 = named_frame(doc, "R2", std::nullopt, {300, 40});
        named_frame(doc, "R3");
        const NodeId target = c.on_root ? r2 : b;
        // The target gets one child so that Append and Prepend give different results; in an empty
        // target both would read X, Y.
        named_frame(doc, "k", target);

        // The position {7, 7} differs from every expected one, so a root placed by it instead of
        // by the target would show up below.
        auto inserted = ops::insert_nodes(doc, target, c.mode, parsed_divs({"X", "Y"}), {7, 7});
        ASSERT_TRUE(inserted.ok()) << inserted.error().message;
        ASSERT_EQ(inserted->size(), 2u);
        // The returned ids follow the order of the parsed nodes in every mode, so callers can pair
        // them by index.
        EXPECT_EQ(names_of(doc, *inserted), (std::vector<std::string>{"X", "Y"}));

        // The list is fetched after the insertion, because a view taken earlier could refer to
        // storage that the insertion has since changed.
        std::span<const NodeId> list;
        if (c.mode == InsertMode::Append || c.mode == InsertMode::Prepend) {
            list = doc.children(target);
        } else {
            list = c.on_root ? std::span<const NodeId>(doc.roots()) : doc.children(p);
        }
        EXPECT_EQ(names_of(doc, list), c.want) << static_cast<int>(c.mode.value) << " root " << c.on_root;
        // Replace is the one mode that takes the target out of the document; its child k goes with
        // it and does not turn up in the expected sibling lists.
        EXPECT_EQ(doc.contains(target), c.mode != InsertMode::Replace);
        if (c.on_root && c.mode != InsertMode::Append && c.mode != InsertMode::Prepend) {
            // New roots start at the target's position, 40 apart; the given position is not used.
            EXPECT_EQ(doc.root_position((*inserted)[0]), (Point{300, 40}));
            EXPECT_EQ(doc.root_position((*inserted)[1]), (Point{300, 80}));
        }
    }
}

// Without a target the nodes become roots after the existing ones and the given position counts.
// They step down by 40, so the third lands at y = 200 + 2 * 40 = 280, with x unchanged.
TEST(InsertNodes, WithoutTargetAppendsRootsFromThePosition) {
    Document doc;
    named_frame(doc, "R1");
    auto inserted =
        ops::insert_nodes(doc, std::nullopt, InsertMode::Append, parsed_divs({"X", "Y", "Z"}), {100, 200});
    ASSERT_TRUE(inserted.ok());
    EXPECT_EQ(names_of(doc, doc.roots()), (std::vector<std::string>{"R1", "X", "Y", "Z"}));
    EXPECT_EQ(doc.root_position((*inserted)[2]), (Point{100, 280}));
}

// Behind the last child there is no next sibling to insert before, so the position equals the
// child count and has to be accepted as the end of the list.
TEST(InsertNodes, AfterTheLastChildAppends) {
    Document doc;
    NodeId p = named_frame(doc, "P");
    named_frame(doc, "a", p);
    NodeId last = named_frame(doc, "b", p);
    ASSERT_TRUE(ops::insert_nodes(doc, last, InsertMode::After, parsed_divs({"X"}), {}).ok());
    EXPECT_EQ(names_of(doc, doc.children(p)), (std::vector<std::string>{"a", "b", "X"}));
}

// One document serves every case, which works because a refusal must happen before the first
// write. Layers that hold text or an image refuse Append and Prepend, and an empty node list is
// refused with or without a target.
TEST(InsertNodes, RefusalsLeaveTheDocumentUnchanged) {
    Document doc;
    NodeId p = add_frame(doc);
    NodeId text = add_text(doc, p, "Hello");
    NodeId image = doc.create("img", Style{}, Content::image("a.png"));
    doc.attach(image, p, std::nullopt, {});
    struct Case {
        std::optional<NodeId> target;
        InsertMode mode;
        // When set, the case passes no nodes at all, as happens when parsed HTML holds no
        // elements.
        bool empty;
        std::string message;
    };
    const Case cases[] = {
        {p, InsertMode::Append, true, "the HTML contained no elements"},
        {std::nullopt, InsertMode::Append, true, "the HTML contained no elements"},
        {NodeId{999}, InsertMode::After, false, "no node with id n999"},
        {text, InsertMode::Append, false,
         text.to_string() + " cannot contain children (it is a text, image, or SVG layer)"},
        {image, InsertMode::Prepend, false,
         image.to_string() + " cannot contain children (it is a text, image, or SVG layer)"},
    };
    for (const Case& c : cases) {
        // An unchanged version shows that no edit was recorded. The node count beside it would
        // also reveal a node that was created but left unattached when the insertion gave up.
        const std::uint64_t version = doc.version();
        const std::size_t count = doc.nodes().size();
        const auto nodes = c.empty ? std::vector<ParsedNode>{} : parsed_divs({"X"});
        auto result = ops::insert_nodes(doc, c.target, c.mode, nodes, {});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(doc.version(), version);
        EXPECT_EQ(doc.nodes().size(), count);
    }
}

// Both canvas coordinates must parse for a root to use them. They are then removed from its
// attributes, as is data-page, and an absolute root also loses position, left and top from its
// style, since the canvas position replaces them.
TEST(InsertParsed, CanvasAttributesPlaceRoots) {
    Document doc;
    std::vector<ParsedNode> nodes = parsed_divs({"A", "B", "C", "D"});
    nodes[1].attributes = {
        {"data-canvas-x", "320"}, {"data-canvas-y", "-48.5"}, {"data-page", "1"}, {"id", "k"}};
    // One bad coordinate voids the pair: y does not parse, so x = 12 is ignored too and both
    // attributes stay on the node as they came.
    nodes[2].attributes = {{"data-canvas-x", "12"}, {"data-canvas-y", "twelve"}};
    nodes[3].attributes = {{"data-canvas-x", "5"}, {"data-canvas-y", "6"}};
    // The right inset is there to show that just position, left and top are taken out; it is the
    // single declaration left after insertion.
    nodes[3].style = Style::parse("position: absolute; left: 5px; top: 6px; right: 1px");
    // A relative node keeps its left inset, because there it shifts the node from its normal place
    // and is no canvas position.
    nodes[0].style = Style::parse("position: relative; left: 5px");
    // These flags count by being present: "false" still hides the node and an empty value still
    // locks it. Both attributes then move into the node's own fields.
    nodes[0].attributes = {{"data-hidden", "false"}, {"data-locked", ""}};

    const std::vector<NodeId> made = insert_parsed(doc, std::nullopt, std::nullopt, {100, 200}, nodes);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(doc.root_position(made[0]), (Point{100, 200}));
    EXPECT_EQ(doc.root_position(made[1]), (Point{320, -48.5f}));
    EXPECT_EQ(doc.get(made[1])->attributes, (Attributes{{"id", "k"}}));
    // The fallback position goes by index in the list, not by how many nodes needed it. C has
    // index 2, so y = 200 + 2 * 40 = 280, although B between them took its own place.
    EXPECT_EQ(doc.root_position(made[2]), (Point{100, 280}));
    EXPECT_EQ(doc.get(made[2])->attributes, nodes[2].attributes);
    EXPECT_EQ(doc.root_position(made[3]), (Point{5, 6}));
    EXPECT_EQ(doc.get(made[3])->style.to_css(), "right: 1px");
    EXPECT_EQ(doc.get(made[0])->style.to_css(), "position: relative; left: 5px");
    EXPECT_TRUE(doc.get(made[0])->hidden);
    EXPECT_TRUE(doc.get(made[0])->locked);
    EXPECT_TRUE(doc.get(made[0])->attributes.empty());
}

// Five nodes are built here, but the returned list names just the three top-level ones; the two
// paragraphs are reached through the section's children.
TEST(InsertParsed, BuildsSubtreesInOrderUnderAParentIndex) {
    Document doc;
    NodeId p = add_frame(doc);
    for (int i = 0; i < 3; ++i) add_frame(doc, p);
    ParsedNode tree =
        ParsedNode::frame("section", {ParsedNode::text("p", "one"), ParsedNode::text("p", "two")});
    tree.name = "T";
    std::vector<ParsedNode> nodes = parsed_divs({"X", "Y"});
    // The section goes to the front, so it becomes made[0], the node whose children are read
    // below.
    nodes.insert(nodes.begin(), tree);
    const std::vector<NodeId> made = insert_parsed(doc, p, 2, {}, nodes);
    ASSERT_EQ(made.size(), 3u);
    const auto kids = ids(doc.children(p));
    // Index 2 lies before the old third child. Three old and three new children make six, the new
    // ones at 2, 3 and 4 and the old third pushed to 5.
    EXPECT_EQ((std::vector<NodeId>(kids.begin() + 2, kids.begin() + 5)), made);
    const auto inner = ids(doc.children(made[0]));
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(*doc.get(inner[0])->content.text_value(), "one");
    EXPECT_EQ(*doc.get(inner[1])->content.text_value(), "two");
    EXPECT_EQ(doc.get(made[0])->tag, "section");
}

// The child is listed before its own ancestor. Removing the root takes the child along, so the
// selection has to be reduced to its top-most nodes or one of the two ids would be gone when its
// turn came.
TEST(DeleteNodes, RemovesTopMostSubtrees) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    NodeId other = add_frame(doc);
    ASSERT_TRUE(ops::delete_nodes(doc, std::vector<NodeId>{child, root}).ok());
    EXPECT_FALSE(doc.contains(root));
    EXPECT_FALSE(doc.contains(child));
    EXPECT_EQ(ids(doc.roots()), std::vector<NodeId>{other});
}

// The valid id stands first, so this passes only if every id is looked up before the first
// removal. Deleting as the list is read would lose the root before 77 is found missing.
TEST(DeleteNodes, MissingIdIsReportedAndNothingGoes) {
    Document doc;
    NodeId root = add_frame(doc);
    const std::uint64_t version = doc.version();
    auto result = ops::delete_nodes(doc, std::vector<NodeId>{root, NodeId{77}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "no node with id n77");
    EXPECT_TRUE(doc.contains(root));
    EXPECT_EQ(doc.version(), version);
}

// Unlike delete_nodes, duplicate skips an unknown id and copies the rest. The child is covered by
// its root, so one copy is made; it goes directly after its original, ahead of T, and moves from
// (10, 20) by (5, 6) to (15, 26).
TEST(Duplicate, CopiesSelectionAfterEachNode) {
    Document doc;
    NodeId root = named_frame(doc, "R", std::nullopt, {10, 20});
    NodeId child = named_frame(doc, "c", root);
    NodeId tail = named_frame(doc, "T");
    const std::vector<NodeId> copies =
        ops::duplicate(doc, std::vector<NodeId>{child, root, NodeId{999}}, 5, 6);
    ASSERT_EQ(copies.size(), 1u) << "a node and its child copy once";
    EXPECT_EQ(ids(doc.roots()), (std::vector<NodeId>{root, copies[0], tail}));
    EXPECT_EQ(doc.root_position(copies[0]), (Point{15, 26}));
    EXPECT_EQ(names_of(doc, doc.children(copies[0])), (std::vector<std::string>{"c"}));
}

// A copied child shifts by changing its own insets, which moves it only when its position is
// absolute or fixed. Pixel values grow by the offset, 5px to 25px and 1.5px to 21.5px, while
// percentages and auto stay, as they have no pixel number to add to.
TEST(Duplicate, AbsoluteChildMovesByPxInsetsOnly) {
    struct Case {
        const char* style;
        const char* want;
    };
    const Case cases[] = {
        {"position: absolute; left: 10%; top: 5px", "position: absolute; top: 25px; left: 10%"},
        {"position: fixed; left: 1.5px; top: auto", "position: fixed; top: auto; left: 21.5px"},
        {"position: relative; left: 1px; top: 2px", "position: relative; top: 2px; left: 1px"},
        {"left: 1px", "left: 1px"},
    };
    for (const Case& c : cases) {
        Document doc;
        NodeId root = add_frame(doc);
        NodeId child = add_frame(doc, root);
        NodeId after = add_frame(doc, root);
        doc.node_mut(child)->style = Style::parse(c.style);
        const auto copies = ops::duplicate(doc, std::vector<NodeId>{child}, 20, 20);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ids(doc.children(root)), (std::vector<NodeId>{child, copies[0], after}));
        EXPECT_EQ(doc.get(copies[0])->style.to_css(), c.want) << c.style;
        // The original is compared with a parsed and rewritten form of its style, because to_css
        // puts top before left whatever order the source used.
        EXPECT_EQ(doc.get(child)->style.to_css(), Style::parse(c.style).to_css());
    }
}

// The inset is stored as a reference plus its resolved 8px. The copy gets 8 + 10 = 18px as a plain
// value, since keeping the reference would resolve to 8px again; the original keeps its link to
// the token.
TEST(Duplicate, TokenLinkedInsetOfTheCopyTakesItsNewValue) {
    Document doc;
    Theme theme;
    theme.set("--gap", "8px");
    doc.set_theme(theme);
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    doc.node_mut(child)->style = Style::parse("position: absolute; top: 0px");
    doc.node_mut(child)->style.set_resolved("left", "var(--gap)", "8px");
    const auto copies = ops::duplicate(doc, std::vector<NodeId>{child}, 10, 0);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(doc.get(copies[0])->style.to_css(), "position: absolute; top: 0px; left: 18px");
    EXPECT_EQ(doc.get(child)->style.token("left"), "var(--gap)");
}

// A component id has one main, so the copy must not carry data-component as a second one. It
// becomes an instance of c1, and main_of goes on finding the original.
TEST(Duplicate, CopiesOfAMainBecomeInstances) {
    Document doc;
    NodeId main = add_frame(doc);
    components::set_attr(doc, main, "data-component", "c1");
    const auto copies = ops::duplicate(doc, std::vector<NodeId>{main}, 0, 0);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(components::instance_of(doc, copies[0]), "c1");
    EXPECT_EQ(components::main_of(doc, "c1"), main);
}

// The new page's index is returned, 1 here as page 0 was the only one. Mains are unique across
// pages, so the copied root turns into an instance even on its own page. An index with no page
// gives no value.
TEST(DuplicatePage, CopiesRootsAndAdoptsMains) {
    Document doc;
    NodeId main = add_frame(doc);
    components::set_attr(doc, main, "data-component", "c1");
    const auto copy = ops::duplicate_page(doc, 0);
    ASSERT_EQ(copy, 1u);
    ASSERT_EQ(doc.pages()[1].roots.size(), 1u);
    EXPECT_EQ(components::instance_of(doc, doc.pages()[1].roots[0]), "c1");
    EXPECT_EQ(ops::duplicate_page(doc, 9), std::nullopt);
}

// The ids come in as c, b, a but are placed in document order. Moved roots stack 20 apart, half
// the step of inserted ones, giving y = 50, 70 and 90. c was already a root and is still taken out
// and placed again with the others.
TEST(MoveNodes, RootsStackTwentyApart) {
    Document doc;
    NodeId p = add_frame(doc);
    NodeId a = add_frame(doc, p);
    NodeId b = add_frame(doc, p);
    NodeId c = add_frame(doc);
    ASSERT_TRUE(
        ops::move_nodes(doc, std::vector<NodeId>{c, b, a}, std::nullopt, std::nullopt, {100, 50}).ok());
    EXPECT_EQ(ids(doc.roots()), (std::vector<NodeId>{p, a, b, c}));
    EXPECT_EQ(doc.root_position(a), (Point{100, 50}));
    EXPECT_EQ(doc.root_position(b), (Point{100, 70}));
    EXPECT_EQ(doc.root_position(c), (Point{100, 90}));
}

TEST(MoveNodes, WithAnIndexKeepsTheSelectionTogether) {
    Document doc;
    NodeId p = add_frame(doc);
    NodeId a = add_frame(doc, p);
    NodeId b = add_frame(doc, p);
    NodeId c = add_frame(doc, p);
    NodeId x = add_frame(doc);
    NodeId y = add_frame(doc);
    ASSERT_TRUE(ops::move_nodes(doc, std::vector<NodeId>{y, x}, p, 1, {}).ok());
    // The selection y, x is put in document order, and each node takes the slot after the one
    // before it: x at 1, y at 2.
    EXPECT_EQ(ids(doc.children(p)), (std::vector<NodeId>{a, x, y, b, c}));
    // Within the same parent, towards the end.
    ASSERT_TRUE(ops::move_nodes(doc, std::vector<NodeId>{a}, p, 4, {}).ok());
    // The index counts the list as it was before the move. In a, x, y, b, c index 4 is the gap
    // before c; once a is taken out that gap is at 3, and a lands between b and c. Using 4 after
    // the removal would put it last.
    EXPECT_EQ(ids(doc.children(p)), (std::vector<NodeId>{x, y, b, a, c}));
}

// A move into the node itself gets the same refusal as one into its descendant, since either would
// cut the subtree off from the page in a loop. The cases share a document, so each must leave the
// children and version as they were.
TEST(MoveNodes, Refusals) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId child = add_frame(doc, root);
    NodeId text = add_text(doc, root, "t");
    struct Case {
        std::vector<NodeId> ids;
        NodeId parent;
        std::string message;
    };
    const Case cases[] = {
        {{child}, NodeId{999}, "no node with id n999"},
        {{child}, text, text.to_string() + " cannot contain children"},
        {{root}, child, "cannot move " + root.to_string() + " into its own descendant"},
        {{root}, root, "cannot move " + root.to_string() + " into its own descendant"},
    };
    for (const Case& c : cases) {
        const std::uint64_t version = doc.version();
        auto result = ops::move_nodes(doc, c.ids, c.parent, std::nullopt, {});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, c.message);
        EXPECT_EQ(doc.version(), version);
        EXPECT_EQ(ids(doc.children(root)), (std::vector<NodeId>{child, text}));
    }
}

TEST(Reorder, StepsAmongSiblings) {
    // Both node and want hold indices into the starting order 0, 1, 2. The end of the list is the
    // front, so sending 0 to Front gives 1, 2, 0. A step past either end succeeds and changes
    // nothing.
    struct Case {
        std::size_t node;
        Reorder direction;
        std::vector<std::size_t> want;
    };
    const Case cases[] = {
        {0, Reorder::Backward, {0, 1, 2}}, {2, Reorder::Forward, {0, 1, 2}},
        {0, Reorder::Front, {1, 2, 0}},    {2, Reorder::Back, {2, 0, 1}},
        {0, Reorder::Forward, {1, 0, 2}},  {2, Reorder::Backward, {0, 2, 1}},
        {1, Reorder::Front, {0, 2, 1}},    {1, Reorder::Back, {1, 0, 2}},
    };
    for (bool roots : {false, true}) {
        for (const Case& c : cases) {
            Document doc;
            std::optional<NodeId> parent;
            // Leaving parent empty makes the frames below canvas roots, so the same cases run on a
            // page's root list and on a child list.
            if (!roots) parent = add_frame(doc);
            std::vector<NodeId> kids;
            // Each frame gets its index as x, so the check on roots can tell whether a node kept
            // its own position.
            for (int i = 0; i < 3; ++i) kids.push_back(add_frame(doc, parent, {float(i), 0}));
            ASSERT_TRUE(ops::reorder(doc, kids[c.node], c.direction).ok());
            std::vector<NodeId> want;
            for (std::size_t k : c.want) want.push_back(kids[k]);
            const auto now = roots ? doc.roots() : ids(doc.children(*parent));
            EXPECT_EQ(now, want) << c.node << " " << static_cast<int>(c.direction) << " roots " << roots;
            if (roots) {
                // Reordering changes the stacking order and not the place: a root keeps its
                // coordinates when its index changes.
                EXPECT_EQ(doc.root_position(kids[c.node]), (Point{float(c.node), 0}));
            }
        }
    }
}

// The node's own page is not the one doc.roots() lists. The call succeeds, and neither page gains
// or loses a root.
TEST(Reorder, RootOfAnotherPageStaysOnItsPage) {
    Document doc;
    NodeId here = add_frame(doc);
    const std::size_t page = doc.add_page("Two", std::nullopt);
    NodeId a = doc.create("div", Style{}, Content::children());
    NodeId b = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(a, page, {});
    doc.attach_to_page(b, page, {});
    ASSERT_TRUE(ops::reorder(doc, a, Reorder::Front).ok());
    EXPECT_EQ(ids(doc.roots()), std::vector<NodeId>{here});
    EXPECT_EQ(doc.pages()[page].roots, (std::vector<NodeId>{a, b}));
    EXPECT_EQ(ops::reorder(doc, NodeId{999}, Reorder::Front).error().message, "no node with id n999");
}

// Trimming also covers the no-break space. A name with nothing left after trimming is removed and
// not stored as an empty string, so callers test for a missing name alone.
TEST(Rename, TrimsAndClears) {
    Document doc;
    NodeId n = add_frame(doc);
    ASSERT_TRUE(ops::rename(doc, n, "  Card \n").ok());
    EXPECT_EQ(doc.get(n)->name, "Card");
    ASSERT_TRUE(ops::rename(doc, n, "\u00a0 ").ok());
    EXPECT_EQ(doc.get(n)->name, std::nullopt);
    EXPECT_EQ(ops::rename(doc, NodeId{42}, "x").error().message, "no node with id n42");
}

TEST(InsertHtml, TopLevelNodesAreMadeForTheContainerTheyGoInto) {
    // Beside a target they go into its parent: a text of a flex row is an item of its own there, and a
    // paragraph in a block.
    struct Case {
        // An empty string sets no display, which leaves the row an ordinary block.
        const char* parent_css;
        InsertMode mode;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"display: flex", InsertMode::After, {"span", "p"}},
        {"display: grid", InsertMode::Before, {"span", "p"}},
        {"display: flex", InsertMode::Append, {"p"}},  // into the child, a block
        {"", InsertMode::After, {"p"}},
    };
    for (const Case& c : cases) {
        Document doc;
        const NodeId row = add_frame(doc);
        doc.node_mut(row)->style = Style::parse(c.parent_css);
        const NodeId child = add_frame(doc, row);
        // The same HTML gives two nodes or one depending on the container. In a flex or grid row
        // the span and the loose text after it are separate items; in a block they form one line
        // of text and are joined in a single paragraph.
        auto inserted = ops::insert_html(doc, child, c.mode, "<span>a</span> b", {});
        ASSERT_TRUE(inserted.ok()) << c.parent_css;
        std::vector<std::string> tags;
        for (NodeId id : *inserted) tags.push_back(doc.get(id)->tag);
        EXPECT_EQ(tags, c.tags) << c.parent_css << " " << static_cast<int>(c.tags.size());
    }
}

// Tokens are merged by name, and one the document already defines keeps its value, so inserted
// content that uses --brand is drawn in the document's red. A node arriving as main of a component
// that already has one here becomes an instance.
TEST(InsertThemed, TakesMissingTokensAndAdoptsMains) {
    Document doc;
    Theme base;
    base.set("--brand", "#FF0000");
    doc.set_theme(base);
    NodeId main = add_frame(doc);
    components::set_attr(doc, main, "data-component", "c1");

    Theme incoming;
    incoming.set("--brand", "#00FF00");
    incoming.set("--accent", "#0000FF");
    std::vector<ParsedNode> nodes = parsed_divs({"copy"});
    nodes[0].attributes = {{"data-component", "c1"}};
    auto inserted = ops::insert_themed(doc, std::nullopt, InsertMode::Append, nodes, incoming, {});
    ASSERT_TRUE(inserted.ok());
    EXPECT_EQ(doc.theme().get("--brand"), "#FF0000") << "the document's own value wins";
    EXPECT_EQ(doc.theme().get("--accent"), "#0000FF");
    EXPECT_EQ(components::instance_of(doc, (*inserted)[0]), "c1");

    // A failed insertion keeps the tokens it took over.
    Theme more;
    more.set("--extra", "1px");
    // This differs from a refused insert_nodes, which changes nothing: the theme is merged before
    // the target is looked up, so a caller cannot take an error to mean that the document is
    // untouched.
    auto failed = ops::insert_themed(doc, NodeId{999}, InsertMode::Append, nodes, more, {});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(doc.theme().get("--extra"), "1px");
}

}  // namespace
}  // namespace design_core
