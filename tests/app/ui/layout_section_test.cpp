// The Layout section under real input: which rows show collapsed and expanded, the overflow popup and
// "Clip content", the sizing segments, and the children controls (flow, wrap, the alignment grid, the
// distribution, gaps and the grid's fill order); pictures of its states.

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/controls/check_box.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/look/palette.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::click;
using ui_test::settle;
using panel_test::PanelFixture;

// Each test follows the same path: open markup whose `data-probe` names stand for the nodes,
// select by those names, work a control by its id, then read back both the panel and the declared
// style. The control ids are therefore a contract with the section: renaming one there breaks the
// tests here.
class LayoutSection : public PanelFixture {
  protected:
    // A control that isn't shown counts as unlit, so a false result doesn't tell a hidden segment
    // from one that is merely off. Tests that care about the difference check `shown` as well.
    bool lit(const QString& id) {
        QWidget* w = shown(id);
        return w != nullptr && w->property("highlighted").toBool();
    }
    // Ids carry the column first and the row second, while the scan goes row by row. A fully lit
    // top row thus comes back as align-0-0, align-1-0, align-2-0, and expected vectors must use
    // that order because they are compared element by element.
    std::vector<std::string> lit_cells() {
        std::vector<std::string> cells;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                if (lit(QStringLiteral("align-%1-%2").arg(x).arg(y))) cells.push_back("align-" + std::to_string(x) + "-" + std::to_string(y));
        return cells;
    }
    // The button toggles, so it is pressed only when the state differs; calling this twice with
    // the same value is harmless. A failed ASSERT here leaves only this helper, and the calling
    // test carries on.
    void expand(bool on) {
        if (inspector_->expanded("layout") != on) press(QStringLiteral("more-layout"));
        ASSERT_EQ(inspector_->expanded("layout"), on);
    }
};

TEST_F(LayoutSection, CollapsedAndExpandedRows) {
    open(R"(<div data-probe="box" style="width: 100px; height: 50px"><p data-probe="text">Hi</p></div>)");
    select({"box"});
    // Set explicitly so that the row checks don't depend on the state the section starts in.
    expand(false);
    const std::vector<const char*> always{"field-w", "field-h", "sizing-w", "sizing-h", "flow", "field-pad-x", "field-pad-y", "clip"};
    const std::vector<const char*> more{"field-min-width", "field-max-width", "field-min-height", "field-max-height",
                                        "field-aspect-ratio", "overflow", "field-margin-top", "field-margin-left"};
    for (const char* id : always) EXPECT_NE(shown(id), nullptr) << id;
    for (const char* id : more) EXPECT_EQ(shown(id), nullptr) << id;
    expand(true);
    for (const char* id : always) EXPECT_NE(shown(id), nullptr) << id;
    for (const char* id : more) EXPECT_NE(shown(id), nullptr) << id;
    // Split padding: four sides instead of the two axes.
    press(QStringLiteral("split-padding"));
    // One side and one axis stand for the two layouts: splitting replaces the paired fields
    // instead of adding to them, and a second press goes back.
    EXPECT_NE(shown("field-padding-top"), nullptr);
    EXPECT_EQ(shown("field-pad-x"), nullptr);
    press(QStringLiteral("split-padding"));
    EXPECT_EQ(shown("field-padding-top"), nullptr);
    // Text has no children controls; a root has no Fill.
    select({"text"});
    EXPECT_EQ(shown("flow"), nullptr);
    // Segment 2 is Fill. The paragraph has it because it sits inside the box, while the box,
    // opened at the top level, offers it on neither axis.
    EXPECT_NE(shown("sizing-w-2"), nullptr);
    select({"box"});
    EXPECT_EQ(shown("sizing-w-2"), nullptr);
    EXPECT_EQ(shown("sizing-h-2"), nullptr);
    // Segment 0 is the fixed size, lit here by the declared `width: 100px`.
    EXPECT_TRUE(lit("sizing-w-0"));
    EXPECT_EQ(shown("sizing-w-0")->toolTip(), "Fixed width");
    EXPECT_EQ(shown("sizing-h-0")->toolTip(), "Fixed height");
}

TEST_F(LayoutSection, OverflowPopupAndClipContent) {
    open(R"(<div><div data-probe="a" style="overflow-x: scroll"></div><div data-probe="b" style="overflow-y: hidden"></div>)"
         R"(<div data-probe="c" style="overflow: hidden"></div></div>)");
    select({"a"});
    expand(true);
    EXPECT_EQ(popup_label("overflow"), "Scroll");
    // The tick needs only one clipping axis: `a` sets just overflow-x and `b` just overflow-y, and
    // both show it ticked. The popup differs, reading "Visible" for `b` although its overflow-y is
    // hidden.
    EXPECT_TRUE(static_cast<controls::CheckBox*>(shown("clip"))->checked());
    select({"b"});
    EXPECT_EQ(popup_label("overflow"), "Visible");
    EXPECT_TRUE(static_cast<controls::CheckBox*>(shown("clip"))->checked());
    select({"a"});
    pick(QStringLiteral("overflow"), "Hidden");
    EXPECT_EQ(declared("a", "overflow"), "hidden");
    pick(QStringLiteral("overflow"), "Scroll");
    // Reading and writing aren't symmetric: a declared `scroll` shows as "Scroll", but picking
    // "Scroll" writes `auto`.
    EXPECT_EQ(declared("a", "overflow"), "auto");
    // Unticking on two nodes: `visible` to both, one step.
    select({"c", "b"});
    // Taken after the picks above, so the difference counts only the press on the checkbox. Two
    // nodes change, yet one undo must restore both.
    const std::size_t steps = depth();
    press(QStringLiteral("clip"));
    EXPECT_EQ(declared("c", "overflow"), "visible");
    EXPECT_EQ(declared("b", "overflow"), "visible");
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_FALSE(static_cast<controls::CheckBox*>(shown("clip"))->checked());
    press(QStringLiteral("clip"));
    EXPECT_EQ(declared("c", "overflow"), "hidden");
}

TEST_F(LayoutSection, SizingSegmentsWriteUnderTheParent) {
    open(R"(<div style="display: flex; width: 300px; height: 100px; align-items: center"><div data-probe="kid" style="width: 40px; height: 20px"></div></div>)");
    select({"kid"});
    EXPECT_TRUE(lit("sizing-w-0"));
    EXPECT_TRUE(lit("sizing-h-0"));
    const std::size_t steps = depth();
    press(QStringLiteral("sizing-w-2"));
    EXPECT_TRUE(lit("sizing-w-2"));
    // Width runs along the parent's main axis, so Fill is written as growth. As the only child,
    // the kid takes the whole 300px, and the field shows that resulting size, not the 40px it was
    // declared with.
    EXPECT_EQ(declared("kid", "flex-grow"), "1");
    EXPECT_EQ(text_of("field-w"), "300");
    press(QStringLiteral("sizing-h-2"));
    EXPECT_TRUE(lit("sizing-h-2"));
    // Height is the cross axis, where Fill becomes `stretch` on the kid itself. That overrides the
    // parent's `align-items: center` and gives the full 100px.
    EXPECT_EQ(declared("kid", "align-self"), "stretch");
    EXPECT_EQ(text_of("field-h"), "100");
    EXPECT_EQ(depth(), steps + 2);
    // Again: nothing changes, no step.
    press(QStringLiteral("sizing-h-2"));
    EXPECT_EQ(depth(), steps + 2);
    press(QStringLiteral("sizing-h-1"));
    EXPECT_TRUE(lit("sizing-h-1"));
    // `declared` gives "-" for a property the node doesn't set. Leaving Fill has to remove the
    // `stretch` as well as write the new height.
    EXPECT_EQ(declared("kid", "align-self"), "-");
    EXPECT_EQ(declared("kid", "height"), "fit-content");
}

TEST_F(LayoutSection, AlignmentGridOnARowAndAColumn) {
    open(R"(<div data-probe="row" style="display: flex; justify-content: center; align-items: flex-end; height: 80px"><div></div></div>)"
         R"(<div data-probe="column" style="display: flex; flex-direction: column; justify-content: center; align-items: flex-end; height: 80px"><div></div></div>)"
         R"(<div data-probe="spaced" style="display: flex; justify-content: space-between"><div></div></div>)");
    select({"row"});
    // The flow segments run 0 block, 1 column, 2 row, 3 grid.
    EXPECT_TRUE(lit("flow-2"));
    // In a row, justify-content picks the column of the grid and align-items its row: center gives
    // x = 1, flex-end gives y = 2.
    EXPECT_EQ(lit_cells(), std::vector<std::string>{"align-1-2"});
    EXPECT_NE(shown("wrap-0"), nullptr);
    select({"column"});
    EXPECT_TRUE(lit("flow-1"));
    // The same two values in a column swap axes: center now gives y = 1 and flex-end x = 2. The
    // wrap toggle is offered for the row but not for this column.
    EXPECT_EQ(lit_cells(), std::vector<std::string>{"align-2-1"});
    EXPECT_EQ(shown("wrap-0"), nullptr);
    // The top-left cell writes both alignments.
    select({"row"});
    press(QStringLiteral("align-0-0"));
    EXPECT_EQ(declared("row", "justify-content"), "flex-start");
    EXPECT_EQ(declared("row", "align-items"), "flex-start");
    EXPECT_EQ(lit_cells(), std::vector<std::string>{"align-0-0"});
    // Spaced: the whole top row lights, the Gap is dimmed, a cell writes `align-items` only.
    select({"spaced"});
    // With space-between there is no single horizontal position, so all three cells of a row light
    // together, and only y carries meaning. No align-items is declared, which shows as the top
    // row.
    EXPECT_EQ(lit_cells(), (std::vector<std::string>{"align-0-0", "align-1-0", "align-2-0"}));
    EXPECT_EQ(popup_label("distribution"), "Space between");
    EXPECT_FALSE(shown("field-gap")->isEnabled());
    // The pressed x = 1 is ignored; y = 2 becomes flex-end and the distribution stays as it was.
    press(QStringLiteral("align-1-2"));
    EXPECT_EQ(declared("spaced", "align-items"), "flex-end");
    EXPECT_EQ(declared("spaced", "justify-content"), "space-between");
    EXPECT_EQ(lit_cells(), (std::vector<std::string>{"align-0-2", "align-1-2", "align-2-2"}));
    pick(QStringLiteral("distribution"), "Packed");
    EXPECT_EQ(declared("spaced", "justify-content"), "flex-start");
    EXPECT_TRUE(shown("field-gap")->isEnabled());
    EXPECT_EQ(popup_label("distribution"), "Packed");
    // Two selected: the first decides, both are written.
    select({"row", "column"});
    press(QStringLiteral("align-2-2"));
    EXPECT_EQ(declared("column", "justify-content"), "flex-end");
    // This value was already flex-end before the press; the justify-content check above, which
    // moves from center, is the one that shows the second node was written.
    EXPECT_EQ(declared("column", "align-items"), "flex-end");
}

TEST_F(LayoutSection, FlowWrapGapsAndFillOrder) {
    open(R"(<div data-probe="row" style="display: flex; flex-direction: column; flex-wrap: wrap-reverse; row-gap: 8px; column-gap: 16px"><div></div></div>)"
         R"(<div data-probe="plain"><div></div></div>)"
         R"(<div data-probe="grid" style="display: grid; grid-auto-flow: column dense"><div></div></div>)");
    select({"plain"});
    EXPECT_TRUE(lit("flow-0"));
    EXPECT_EQ(shown("align-0-0"), nullptr);
    // Despite its probe name, this node starts as a column; the flow-2 press below turns it into a
    // row.
    select({"row"});
    EXPECT_TRUE(lit("flow-1"));
    // A flex column with its own wrap shows the two gaps when expanded.
    expand(true);
    EXPECT_EQ(text_of("field-row-gap"), "8");
    expand(false);
    EXPECT_EQ(shown("field-row-gap"), nullptr);
    press(QStringLiteral("flow-2"));
    EXPECT_EQ(declared("row", "flex-direction"), "row");
    // Changing direction leaves flex-wrap alone, and `wrap-reverse` counts as wrapping, so the
    // toggle is lit.
    EXPECT_TRUE(lit("wrap-0"));
    // Two different gaps share the one field, row gap first, then column gap.
    EXPECT_EQ(text_of("field-gap"), "8 16");
    expand(true);
    EXPECT_EQ(text_of("field-row-gap"), "8");
    EXPECT_EQ(text_of("field-column-gap"), "16");
    press(QStringLiteral("wrap-0"));
    EXPECT_EQ(declared("row", "flex-wrap"), "nowrap");
    // Without wrapping the separate gap fields go away even though the section is still expanded.
    EXPECT_EQ(shown("field-row-gap"), nullptr);
    press(QStringLiteral("wrap-0"));
    // Switching wrap back on writes plain `wrap`; the earlier `wrap-reverse` is not brought back.
    EXPECT_EQ(declared("row", "flex-wrap"), "wrap");
    // Grid keeps `flex-direction`.
    press(QStringLiteral("flow-3"));
    EXPECT_EQ(declared("row", "display"), "grid");
    EXPECT_EQ(declared("row", "flex-direction"), "row");
    EXPECT_NE(shown("field-grid-template-columns"), nullptr);
    EXPECT_EQ(shown("align-0-0"), nullptr);
    EXPECT_EQ(popup_label("auto-flow"), "Rows");
    select({"grid"});
    // `column dense` reads as "Columns": the direction wins over the packing. Picking "Dense"
    // writes `row dense`, so the column direction is given up, and that value does read back as
    // "Dense".
    EXPECT_EQ(popup_label("auto-flow"), "Columns");
    pick(QStringLiteral("auto-flow"), "Dense");
    EXPECT_EQ(declared("grid", "grid-auto-flow"), "row dense");
    EXPECT_EQ(popup_label("auto-flow"), "Dense");
    expand(false);
    EXPECT_EQ(shown("auto-flow"), nullptr);
    press(QStringLiteral("flow-0"));
    EXPECT_EQ(declared("grid", "display"), "block");
    EXPECT_EQ(shown("field-grid-template-columns"), nullptr);
}

TEST_F(LayoutSection, ARefusedTemplateOrRatioIsNotWritten) {
    open(R"(<div data-probe="grid" style="display: grid"><div></div></div>)");
    select({"grid"});
    // The aspect-ratio field is among the rows that show only when expanded.
    expand(true);
    for (const auto& [field, text] : std::vector<std::pair<QString, QString>>{{"field-grid-template-columns", "repeat(x"},
                                                                               {"field-aspect-ratio", "wide"}}) {
        auto* input = qobject_cast<QLineEdit*>(shown(field));
        // The cast gives null both for a field that isn't shown and for a widget of another type,
        // so the loop stops here before using it.
        ASSERT_NE(input, nullptr) << field.toStdString();
        click(input);
        // Selecting everything makes the typed text replace the current content; Enter then
        // commits it.
        input->selectAll();
        ui_test::type(text);
        ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
    }
    EXPECT_EQ(declared("grid", "grid-template-columns"), "-");
    EXPECT_EQ(declared("grid", "aspect-ratio"), "-");
    // Both texts reached their Fields, which ring with the parser's message.
    for (const char* key : {"grid-template-columns", "aspect-ratio"}) {
        const auto& fields = inspector_->fields_of(key);
        // `front()` on an empty list is undefined, so this has to be an ASSERT. The keys here are
        // property names, without the `field-` prefix of the widget ids.
        ASSERT_FALSE(fields.empty()) << key;
        EXPECT_TRUE(fields.front()->error().has_value()) << key;
    }
}

TEST_F(LayoutSection, Pictures) {
    open(R"(<div data-probe="row" style="display: flex; justify-content: center; align-items: center; flex-wrap: wrap; gap: 8px 16px; padding: 4px 12px 8px 12px; width: 240px"><div data-probe="kid" style="width: 40px; height: 40px"></div></div>)"
         R"(<div data-probe="grid" style="display: grid; grid-template-columns: 1fr 1fr; gap: 8px"><div></div></div>)");
    // Four pictures per mode, eight in all, with names such as layout-dark-grid. Nothing is
    // compared here.
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        // The first pass leaves the section expanded, so the second must fold it again before its
        // collapsed picture.
        expand(false);
        select({"row"});
        ui_test::shoot(&window(), "layout-" + name + "-flex-row-collapsed");
        expand(true);
        ui_test::shoot(&window(), "layout-" + name + "-flex-row-expanded");
        select({"grid"});
        ui_test::shoot(&window(), "layout-" + name + "-grid");
        select({"kid"});
        ui_test::shoot(&window(), "layout-" + name + "-flex-child");
    }
}

}  // namespace
}  // namespace olvik
