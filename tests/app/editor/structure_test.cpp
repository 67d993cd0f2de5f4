// The editor's structural edits, pages, title and token usage, and layout upkeep.

#include <gtest/gtest.h>

#include <fstream>

#include "app/editor/edits.h"
#include "design-core/vector/vector.h"
#include "design-core/vector/vector_node.h"
#include "editor_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using testing::EditorTest;
using testing::Recorder;

// The tests build small documents, mostly from HTML, call editor methods and read the outcome back
// from styles, child order, layout boxes and the undo list. An unchanged undo count is how several
// of them show that a refused or empty edit did nothing. Layout rectangles are read after
// ensure_layout, which brings them up to date with the edits. Where events matter, a Recorder is
// created after the setup, so its log holds just the calls under test. ids_of copies a child span
// into a vector that can be kept across edits and compared.
std::vector<NodeId> ids_of(std::span<const NodeId> span) { return {span.begin(), span.end()}; }

TEST_F(EditorTest, ReorderTable) {
    struct Case {
        std::vector<int> selected;
        std::uint8_t direction;
        std::string order;
    };
    // Indices 0 and 1 are A and B, 2 and 3 are C and D. Directions 0 and 1 move the pair one place
    // later or earlier and keep its order: ABCD becomes CABD or ACDB. Directions 2 and 3 take it
    // to the end or the start one node after the other, which reverses it: CDBA or DCAB.
    const std::vector<Case> cases = {
        {{0, 1}, 0, "CABD"}, {{0, 1}, 2, "CDBA"}, {{2, 3}, 1, "ACDB"}, {{2, 3}, 3, "DCAB"},
    };
    for (const Case& c : cases) {
        SetUp();
        const NodeId frame = add("<div><p>A</p><p>B</p><p>C</p><p>D</p></div>")[0];
        // Copied before the reorder, because the letters below are positions in this first order.
        const auto original = ids_of(editor->document.children(frame));
        std::vector<NodeId> selected;
        for (int i : c.selected) selected.push_back(original[i]);
        editor->select(selected);
        editor->reorder_selection(c.direction);
        std::string order;
        for (NodeId id : editor->document.children(frame))
            order += char('A' + (std::find(original.begin(), original.end(), id) - original.begin()));
        EXPECT_EQ(order, c.order) << int(c.direction);
    }
}

TEST_F(EditorTest, NudgeMovesOnlyFreeUnlockedNodes) {
    const auto roots =
        add("<div style='width:100px;height:100px'><div style='position:absolute;left:5px;top:5px;width:10px;"
            "height:10px'></div><p>in flow</p></div><div style='width:10px;height:10px'></div>");
    const NodeId frame = roots[0], locked = roots[1];
    const auto children = ids_of(editor->document.children(frame));
    const NodeId absolute = children[0], in_flow = children[1];
    // Set directly on the node, which leaves no undo step, so the counts of 0 below still hold.
    editor->document.node_mut(locked)->locked = true;
    const design_core::Point start = editor->document.root_position(frame);

    struct Case {
        std::vector<NodeId> selection;
        std::size_t steps;
    };
    // In flow, locked, inside a locked frame: nothing moves and no step is left.
    for (const Case& c : std::vector<Case>{{{in_flow}, 0}, {{locked}, 0}}) {
        editor->select(c.selection);
        editor->nudge(1, 0);
        EXPECT_EQ(editor->document.undo_steps().size(), c.steps);
    }
    // A frame with its absolute child: only the frame moves.
    editor->select({frame, absolute});
    // The child is placed relative to its frame, so it follows by itself. Moving it too would
    // shift it by 6 and 8 on the canvas, which is why its left must still read 5px.
    editor->nudge(3, 4);
    EXPECT_EQ(editor->document.root_position(frame), (design_core::Point{start.x + 3, start.y + 4}));
    EXPECT_EQ(editor->document.get(absolute)->style.get("left"), "5px");
    EXPECT_EQ(editor->document.undo_steps().size(), 1u);
    // The child's own flag stays unset: a lock on the frame around it is enough to refuse the
    // nudge, and the count stays at the one step from before.
    editor->document.node_mut(frame)->locked = true;
    editor->select({absolute});
    editor->nudge(1, 1);
    EXPECT_EQ(editor->document.undo_steps().size(), 1u);
}

TEST_F(EditorTest, ReparentKeepsCanvasPlacesByTargetKind) {
    const auto roots = add(
        "<div style='width:300px;height:300px;border:2px solid black'></div>"
        "<div style='display:flex;width:300px;height:100px'></div>"
        "<div style='width:40px;height:30px'></div><div style='width:20px;height:20px'></div>",
        {0, 0});
    const NodeId block = roots[0], flex = roots[1], a = roots[2], b = roots[3];
    editor->document.set_root_position(block, {100, 100});
    editor->document.set_root_position(a, {150, 170});
    editor->ensure_layout();
    const auto before = editor->layout->get(a)->rect;

    // Into a block frame: absolute at offsets that keep the canvas place (inside the 2px border).
    editor->reparent({a}, block, std::nullopt);
    EXPECT_EQ(editor->document.get(a)->style.get("position"), "absolute");
    // Absolute offsets count from the inner edge of the border. The block lies at 100 with a 2px
    // border, so its origin is 102: a root at (150, 170) gets left 48px and top 68px.
    EXPECT_EQ(editor->document.get(a)->style.get("left"), std::to_string(int(before.x) - 102) + "px");
    EXPECT_EQ(editor->document.get(a)->style.get("top"), std::to_string(int(before.y) - 102) + "px");
    editor->ensure_layout();
    EXPECT_EQ(editor->layout->get(a)->rect.x, before.x);
    EXPECT_EQ(editor->layout->get(a)->rect.y, before.y);

    // Into a flex frame: an item without position or insets; two nodes at index 0 go first in order.
    editor->reparent({a, b}, flex, 0);
    EXPECT_EQ(ids_of(editor->document.children(flex)), (std::vector<NodeId>{a, b}));
    // The move into the block gave this node a position and insets. They have to go again, or it
    // would stay out of the flex flow.
    EXPECT_FALSE(editor->document.get(a)->style.get("position"));
    EXPECT_FALSE(editor->document.get(a)->style.get("left"));

    // Back to the top level: a frame holding children gets its laid-out width.
    editor->ensure_layout();
    editor->reparent({flex}, std::nullopt, std::nullopt);
    EXPECT_EQ(editor->document.get(flex)->style.get("width"), "300px");
}

TEST_F(EditorTest, ReparentBakesInheritedTextOnlyAcrossTopLevelFrames) {
    const auto roots = add("<div style='font-size:30px'><p>t</p><div></div></div><div><div></div></div>");
    const NodeId first = roots[0], second = roots[1];
    const NodeId text = editor->document.children(first)[0];
    const NodeId same_frame = editor->document.children(first)[1];
    const NodeId other_frame = editor->document.children(second)[0];
    editor->ensure_layout();
    editor->reparent({text}, same_frame, std::nullopt);
    // Still below the first frame, the text goes on inheriting 30px from it, so nothing is written
    // to the node.
    EXPECT_FALSE(editor->document.get(text)->style.get("font-size"));
    editor->reparent({text}, other_frame, std::nullopt);
    // Nothing in the second frame sets 30px, so the size has to be written on the text itself for
    // it to look the same.
    EXPECT_EQ(editor->document.get(text)->style.get("font-size"), "30px");
}

TEST_F(EditorTest, ToggleHiddenAndLocked) {
    const auto roots = add("<div></div><div></div>");
    editor->document.node_mut(roots[0])->hidden = true;
    editor->toggle_hidden(roots);  // a mix: all hidden
    EXPECT_TRUE(editor->document.get(roots[0])->hidden && editor->document.get(roots[1])->hidden);
    editor->toggle_hidden(roots);  // all hidden: all shown
    EXPECT_FALSE(editor->document.get(roots[0])->hidden || editor->document.get(roots[1])->hidden);
    editor->toggle_locked({roots[1]});
    EXPECT_TRUE(editor->is_locked(roots[1]));
    // An id that is not in the document counts as unlocked.
    EXPECT_FALSE(editor->is_locked(NodeId{999}));
}

TEST_F(EditorTest, VectorPaintAndInstancesWithoutMatches) {
    design_core::VectorPath path;
    design_core::Anchor start, end;
    end.point = {40, 30};
    path.points = {start, end};
    // The new vector is not part of the tree until it is attached, at the position returned with
    // it.
    auto [vector, at] = design_core::vector_node::create(editor->document, path, "#000000", std::nullopt, 2);
    editor->document.attach(vector, std::nullopt, std::nullopt, at);
    struct Case {
        std::string property, value;
        std::string attr;
        std::optional<std::string> expected;
    };
    // The cases run in order on one node and build on each other. "3px" loses its unit, "-2" is
    // raised to 0, and "abc" keeps the 0 left by the case before it. "solid" removes the attribute
    // that "dashed" had set, hence the nullopt.
    const std::vector<Case> cases = {
        {"stroke-width", "3px", "stroke-width", "3"},
        {"stroke-width", "-2", "stroke-width", "0"},
        {"stroke-width", "abc", "stroke-width", "0"},  // unparsed: unchanged
        {"dash", "dashed", "data-dash", "dashed"},
        {"dash", "solid", "data-dash", std::nullopt},
    };
    for (const Case& c : cases) {
        editor->set_vector_paint({vector}, c.property, c.value, std::nullopt);
        auto value = editor->document.get(vector)->attr(c.attr);
        EXPECT_EQ(value ? std::optional<std::string>(std::string(*value)) : std::nullopt, c.expected)
            << c.property << " " << c.value;
    }
    // Counted after the paint cases, whose own steps must not blur the check that the next two
    // calls leave none: one is given a plain div, the other an id for which this test made no
    // component.
    const std::size_t steps = editor->document.undo_steps().size();
    const NodeId plain = add("<div></div>")[0];
    editor->set_vector_paint({plain}, "stroke-width", "4", std::nullopt);
    editor->insert_instance("c123456");
    EXPECT_EQ(editor->document.undo_steps().size(), steps);
}

TEST_F(EditorTest, DeleteSelectionRemovesAFrameOnce) {
    const NodeId frame = add("<div><p>a</p></div>")[0];
    // The child is selected along with its frame, so it is already gone once the frame is deleted
    // and must not be deleted a second time.
    editor->select({frame, editor->document.children(frame)[0]});
    Recorder recorder(*editor);
    editor->delete_selection();
    EXPECT_FALSE(editor->document.contains(frame));
    EXPECT_TRUE(editor->selection.empty());
    // The log is compared whole, so a second event for the nested child or another order would
    // fail here.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"SelectionChanged", "Changed", "notify"}));
}

// ---- Pages ----

TEST_F(EditorTest, PageOperations) {
    editor->document.add_page("Page 3", std::nullopt);
    // There are two pages at this point, and their count plus one would give "Page 3", a name
    // already taken.
    EXPECT_EQ(editor->document.pages()[editor->add_page()].name, "Page 4");

    const std::size_t steps = editor->document.undo_steps().size();
    editor->rename_page(0, "  Home  ");
    EXPECT_EQ(editor->document.pages()[0].name, "Home");
    for (const char* refused : {"   ", "Home"}) editor->rename_page(0, refused);
    editor->rename_page(9, "Far");
    // Of the four renames just the first leaves a step. A name that is blank after trimming, the
    // name the page already has and an index past the last page are refused.
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);

    // Deleting the current last page makes the previous one current.
    editor->show_page(2);
    editor->delete_page(2);
    EXPECT_EQ(editor->document.pages().size(), 2u);
    EXPECT_EQ(editor->document.current_page(), 1u);

    // A duplicate opens after its source with the source's view.
    editor->show_page(0);
    // Set once page 0 is shown, so this is the view the copy has to take over. The copy goes in at
    // index 1 and pushes "Page 3" to index 2.
    editor->camera = Camera{5, 6, 3.0f};
    editor->duplicate_page(0);
    EXPECT_EQ(editor->document.current_page(), 1u);
    EXPECT_EQ(editor->document.pages()[1].name, "Home copy");
    EXPECT_EQ(editor->camera, (Camera{5, 6, 3.0f}));
}

TEST_F(EditorTest, MoveToPageTakesNestedFramesOutKeepingTheirPlace) {
    const NodeId frame = add("<div style='width:200px;height:200px'><div style='width:50px;height:20px'></div></div>")[0];
    const NodeId child = editor->document.children(frame)[0];
    editor->document.add_page("Other", std::nullopt);
    editor->ensure_layout();
    // A copy of the rectangle, taken while the child is still inside its frame, to compare with
    // its root position after the move.
    const auto box = editor->layout->get(child)->rect;
    editor->select({child});
    editor->move_to_page({child}, 0);  // the current page: nothing
    editor->move_to_page({child}, 5);  // beyond the last: nothing
    EXPECT_EQ(editor->document.undo_steps().size(), 0u);
    editor->move_selection_to_page(1);
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_EQ(editor->document.page_of(child), std::optional<std::size_t>(1));
    EXPECT_EQ(editor->document.root_position(child), (design_core::Point{box.x, box.y}));
}

TEST_F(EditorTest, TitleAndTokenUsage) {
    EXPECT_EQ(editor->title(), "Untitled");
    editor->name = "Draft";
    EXPECT_EQ(editor->title(), "Draft");
    // The path wins over the name, and just its last extension is cut, so the inner ".final"
    // stays.
    editor->path = "/tmp/designs/Launch.final.olvik";
    EXPECT_EQ(editor->title(), "Launch.final");

    ASSERT_TRUE(editor->edit_theme(theme_changes::set_token("--b", "#00ff00")).ok());
    ASSERT_TRUE(editor->edit_theme(theme_changes::set_token("--a", "var(--b)")).ok());
    const auto ids = add("<div></div><div></div>");
    editor->set_styles({ids[0]}, {{"color", "var(--a)"}, {"background-color", "var(--a)"}});
    editor->set_styles({ids[1]}, {{"color", "var(--nope, var(--b))"}});
    const auto usage = editor->token_usage();
    EXPECT_EQ(usage.at("--a"), (std::vector<NodeId>{ids[0]}));
    // Usage follows references: the first node reaches --b through --a, the second through the
    // fallback of --nope. The first uses --a in two properties yet is listed once, and --nope is
    // listed although no theme token defines it.
    EXPECT_EQ(usage.at("--b"), (std::vector<NodeId>{ids[0], ids[1]}));
    EXPECT_EQ(usage.at("--nope"), (std::vector<NodeId>{ids[1]}));
}

// ---- Layout upkeep ----

TEST_F(EditorTest, LayoutUpkeepAnnouncesOnlyPassesThatDidWork) {
    add("<div style='width:10px;height:10px'></div>");
    Recorder recorder(*editor);
    editor->ensure_layout();
    // Nothing changed since the first call, so this one must not announce a layout.
    editor->ensure_layout();
    EXPECT_EQ(recorder.count("LayoutChanged"), 1u);

    // After a reset the stores are pruned even at an equal assets revision.
    editor->images.wanted.insert("stale.png");
    // No node uses this picture, so pruning has to drop it.
    editor->images.rasters["stale.png"] = images::RasterEntry{};
    editor->reset_caches();
    // The largest value stands for "none seen", so the next ensure_layout finds a difference from
    // the document's revision and prunes.
    EXPECT_EQ(editor->assets_seen, UINT64_MAX);
    editor->ensure_layout();
    EXPECT_EQ(editor->assets_seen, editor->document.assets_revision());
    EXPECT_FALSE(editor->images.rasters.contains("stale.png"));
}

TEST_F(EditorTest, WebFontsAreAddedOnceAndRelayEveryRoot) {
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(file, std::ios::binary);
    if (!in) GTEST_SKIP() << file;
    auto bytes = text::FontBytes::make(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    add("<p style='font-family:Brand'>one</p><p>two</p>");
    editor->ensure_layout();
    WebFont font{"Brand", "DejaVu Sans", std::nullopt, bytes};
    Recorder recorder(*editor);
    editor->add_web_fonts({font});
    EXPECT_EQ(recorder.count("notify"), 1u);
    EXPECT_EQ(editor->web_fonts.size(), 1u);
    // Text shaped before the font arrived may have used another face, so the shape cache is
    // emptied.
    EXPECT_EQ(editor->shapes.size(), 0u);
    editor->ensure_layout();
    // Both roots are laid out again, including the paragraph that does not name the new family.
    EXPECT_EQ(editor->layout->last_update().roots_laid_out.size(), 2u);
    editor->add_web_fonts({font});  // the same family and length: nothing
    EXPECT_EQ(recorder.count("notify"), 1u);
    EXPECT_EQ(editor->web_fonts.size(), 1u);
}

}  // namespace
}  // namespace olvik
