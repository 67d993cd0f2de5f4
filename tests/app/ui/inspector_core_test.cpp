// The inspector's core by window input: Fields typed, scrubbed from their captions and stepped by the
// arrow keys, each change one undo step; the popups and add menus of the row builders.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <memory>

#include "app/async/clock.h"
#include "app/inspector/inspector.h"
#include "app/look/palette.h"
#include "design-core/ops/insert.h"
#include "still_clock.h"

namespace olvik::ui_test {

namespace {

using design_core::NodeId;
using inspector::Field;
using inspector::Inspector;

// Drives a bare inspector over three selected frames with clicks, keys and drags, then reads the
// result back from the document. Each test calls open first: it inserts the frames, selects them,
// builds one Field per key and syncs, and the helpers depend on what it leaves in the members.
// Input reaches a Field through its line edit or its caption, the Field writes to the selected
// nodes, and style and steps show what was written and in how many undo steps. Time comes from the
// fixture's clock, which a test moves by hand where the pause between key presses matters.
class InspectorCore : public StillClockTest {
  protected:
    // Three top-level frames (a, b, c) with `styles`, all selected, and a bare inspector showing the
    // Fields of `keys` in one section.
    void open(const std::array<std::string, 3>& styles, std::vector<std::string> keys) {
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        // Every open starts from the same instant, so pauses a test adds are measured from a known
        // time.
        clock_->set(Instant{});
        {
            Editor::Update update(*editor_);
            std::string html;
            const char* probes[] = {"a", "b", "c"};
            for (int i = 0; i < 3; ++i)
                html += "<div data-probe=" + std::string(probes[i]) + " style=\"" + styles[i] + "\"></div>";
            auto inserted = design_core::ops::insert_html(editor_->document, std::nullopt,
                                                          design_core::ops::InsertMode::Append, html, {0, 0});
            ASSERT_TRUE(inserted.ok());
            // The ids are kept in the order of the inserted frames, so index 0 in style() is frame
            // a and index 2 is frame c.
            ids_ = inserted.value();
            editor_->changed();
        }
        editor_->select(ids_);
        inspector_ = new Inspector(Inspector::Bare{}, editor_, &window(QSize(280, 520)));
        inspector_->resize(280, 520);
        inspector_->show();
        inspector::Section* section = inspector_->section("Fields");
        for (const std::string& key : keys) section->add_row(inspector_->field(key, caption_of(key)));
        show();
        // The rows were added after the inspector was made, so it is synced once more before a
        // test reads their texts.
        inspector_->sync();
        settle();
    }
    // Any key but w and h gets its first letter in upper case: "padding-top" gives "P".
    static QString caption_of(const std::string& key) {
        if (key == "w") return "W";
        if (key == "h") return "H";
        return QString::fromStdString(key.substr(0, 1)).toUpper();
    }
    QLineEdit* input(const std::string& key) { return qobject_cast<QLineEdit*>(find("field-" + key)); }
    // Needs at least one Field for the key, since front() of an empty list is undefined. With
    // several, the first one is used.
    Field* field(const std::string& key) { return inspector_->fields_of(key).front(); }
    // A missing node and an undeclared property both read as "", so a test that expects "" cannot
    // tell them apart.
    std::string style(int node, const std::string& property) {
        const design_core::Node* found = editor_->document.get(ids_[node]);
        return found ? found->style.get(property).value_or("") : "";
    }
    // Tests compare this with a count taken after open, because inserting the frames may have left
    // steps of its own.
    std::size_t steps() const { return editor_->document.undo_steps().size(); }
    // Selecting all makes the typed text replace what was there, "Mixed" included. Nothing is
    // committed here: the test still has to press a key such as Enter.
    void type_into(const std::string& key, const QString& text) {
        click(input(key));
        input(key)->selectAll();
        type(text);
    }

    EditorHandle editor_;
    std::vector<NodeId> ids_;
    Inspector* inspector_ = nullptr;
};

TEST_F(InspectorCore, ThreeNodesShowTheirCommonValueOrMixed) {
    open({"padding-top: 0; width: 10px", "padding-top: 0px; width: 20px", "padding-top: 0; width: 20px"},
         {"padding-top", "w", "min-width"});
    // "0" and "0px" are the same length; the widths differ; no node declares a minimum width.
    EXPECT_EQ(input("padding-top")->text(), "0");
    EXPECT_EQ(input("w")->text(), "Mixed");
    EXPECT_EQ(input("min-width")->text(), "");
    // An undeclared value leaves the text empty and shows only a placeholder, whereas "Mixed"
    // above is the input's real text.
    EXPECT_EQ(input("min-width")->placeholderText(), "None");
    EXPECT_EQ(input("w")->accessibleName(), "W");
    EXPECT_EQ(input("w")->accessibleDescription(), "field-w");
}

TEST_F(InspectorCore, EnterWritesToEveryNodeInOneStepAndHandsTheFocusToThePanel) {
    open({"width: 10px", "width: 20px", "width: 30px"}, {"w", "line-height", "border-width"});
    const std::size_t before = steps();
    // The number is typed without a unit: a width takes it as pixels and stores "120px", while the
    // line height below stays the bare "1.5".
    type_into("w", "120");
    ASSERT_TRUE(key("enter").ok());
    settle();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(style(i, "width"), "120px") << i;
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(input("w")->hasFocus());
    // The focus moves to the inspector itself instead of vanishing, so the keys pressed next still
    // have a receiver.
    EXPECT_TRUE(inspector_->hasFocus());
    EXPECT_EQ(input("w")->text(), "120");

    type_into("line-height", "1.5");
    ASSERT_TRUE(key("enter").ok());
    settle();
    EXPECT_EQ(style(0, "line-height"), "1.5");
    EXPECT_EQ(steps(), before + 2);

    // A width with no style draws nothing: the style comes with it, in the same step.
    type_into("border-width", "2");
    ASSERT_TRUE(key("enter").ok());
    settle();
    EXPECT_EQ(style(2, "border-top-width"), "2px");
    EXPECT_EQ(style(2, "border-left-style"), "solid");
    EXPECT_EQ(steps(), before + 3);
    // One undo must remove the width and the style together, which shows that both were written in
    // the same step.
    ASSERT_TRUE(editor_->undo());
    settle();
    EXPECT_EQ(style(2, "border-top-width"), "");
    EXPECT_EQ(style(2, "border-left-style"), "");
    EXPECT_EQ(input("border-width")->text(), "");
}

TEST_F(InspectorCore, MixedLeftAsItWasAndEscapeWriteNothing) {
    open({"padding-top: 1px", "padding-top: 2px", "padding-top: 3px"}, {"padding-top", "padding-bottom"});
    const std::size_t before = steps();
    // The Field is entered and left without typing. If leaving committed the text as it stands,
    // "Mixed" would count as a value for all three nodes.
    click(input("padding-top"));
    ASSERT_EQ(input("padding-top")->text(), "Mixed");
    ASSERT_TRUE(key("tab").ok());
    settle();
    EXPECT_TRUE(input("padding-bottom")->hasFocus());
    EXPECT_EQ(style(0, "padding-top"), "1px");
    EXPECT_EQ(steps(), before);

    // Escape brings "Mixed" back in place of the typed 9. The Tab after it shows that leaving the
    // Field later does not commit the dropped text either.
    type_into("padding-top", "9");
    ASSERT_TRUE(key("escape").ok());
    EXPECT_EQ(input("padding-top")->text(), "Mixed");
    ASSERT_TRUE(key("tab").ok());
    settle();
    EXPECT_EQ(style(1, "padding-top"), "2px");
    EXPECT_EQ(steps(), before);
}

TEST_F(InspectorCore, ARefusedValueWritesNothingAndRingsUntilEdited) {
    open({"width: 10px", "width: 10px", "width: 10px"}, {"w", "opacity"});
    const std::size_t before = steps();
    // "pz" is no unit, so Enter keeps the old width, sets an error and leaves the typed text in
    // place.
    type_into("w", "12pz");
    ASSERT_TRUE(key("enter").ok());
    settle();
    EXPECT_EQ(style(0, "width"), "10px");
    EXPECT_EQ(steps(), before);
    ASSERT_TRUE(field("w")->error().has_value());
    EXPECT_NE(input("w")->toolTip(), "");
    // The text stays where it was typed, also through a refresh from another change.
    EXPECT_TRUE(input("w")->hasFocus());
    // A change made outside the Field refreshes the inspector. The refused text must survive it,
    // or the user would lose what is to be corrected.
    inspector_->set({{"opacity", "0.5"}});
    settle();
    EXPECT_EQ(input("w")->text(), "12pz");
    shoot(&window(), "refused");
    // Two backspaces turn "12pz" into "12", and the typed "px" makes it "12px". The error has to
    // go with the edit, before Enter is pressed.
    ASSERT_TRUE(key("backspace").ok());
    ASSERT_TRUE(key("backspace").ok());
    type(QStringLiteral("px"));
    EXPECT_FALSE(field("w")->error().has_value());
    ASSERT_TRUE(key("enter").ok());
    settle();
    EXPECT_EQ(style(0, "width"), "12px");
    // The opacity set from outside did arrive: 0.5 is shown as a percentage while the document
    // keeps the fraction.
    EXPECT_EQ(input("opacity")->text(), "50%");
}

TEST_F(InspectorCore, AnInputHoldsAtMost4096Characters) {
    open({"", "", ""}, {"grid-template-columns"});
    EXPECT_EQ(input("grid-template-columns")->maxLength(), 4096);
}

TEST_F(InspectorCore, ACaptionDragIsOneScrubStep) {
    // The paddings are written as longhands on the first frame and as a shorthand on the others.
    // Both give 8px left and right, so "pad-x" has one common value to show.
    open({"width: 100px; padding-left: 8px; padding-right: 8px", "width: 100px; padding: 0 8px",
          "width: 100px; padding: 0 8px"},
         {"w", "pad-x"});
    const std::size_t before = steps();
    QWidget* caption = field("w")->caption();
    const QPoint start(caption->width() / 2, caption->height() / 2);
    press(caption, Qt::LeftButton, start);
    // Eight moves of 5 pixels, 40 in all: the whole drag must end up as one undo step, not one for
    // each move.
    for (int dx = 5; dx <= 40; dx += 5) hover(caption, start + QPoint(dx, 0));
    release(caption, Qt::LeftButton, start + QPoint(40, 0));
    settle();
    // Each node's border box was 100 + 16; the drag adds 40 to what the Field showed.
    EXPECT_EQ(style(0, "width"), "140px");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(editor_->last_edit->key, "scrub");

    // Paddings stop at 0.
    QWidget* pad = field("pad-x")->caption();
    const QPoint at(pad->width() / 2, pad->height() / 2);
    press(pad, Qt::LeftButton, at);
    // The drag runs to -40 from a padding of 8, which would give -32. The value stops at 0
    // instead.
    for (int dx = -5; dx >= -40; dx -= 5) hover(pad, at + QPoint(dx, 0));
    release(pad, Qt::LeftButton, at + QPoint(-40, 0));
    settle();
    // The "pad-x" Field writes both sides of every node; the left of the first and the right of
    // the last are checked as samples.
    EXPECT_EQ(style(0, "padding-left"), "0px");
    EXPECT_EQ(style(2, "padding-right"), "0px");
    EXPECT_EQ(input("pad-x")->text(), "0");
}

TEST_F(InspectorCore, ScrubSpeedFollowsShiftAndAltAndStopsWhereTheKeyStops) {
    open({"opacity: 0.9; padding-top: 10px; line-height: 1.5", "opacity: 0.9; padding-top: 10px; line-height: 1.5",
          "opacity: 0.9; padding-top: 10px; line-height: 1.5"},
         {"opacity", "padding-top", "line-height"});
    // The modifier is held during the single move and not at the release, so the scrub's speed has
    // to come from the move.
    auto drag = [&](const std::string& key, int dx, Qt::KeyboardModifiers modifiers) {
        QWidget* caption = field(key)->caption();
        const QPoint at(caption->width() / 2, caption->height() / 2);
        press(caption, Qt::LeftButton, at);
        hover(caption, at + QPoint(dx, 0), modifiers);
        release(caption, Qt::LeftButton, at + QPoint(dx, 0));
        settle();
    };
    // With Shift a pixel counts as 10: 3 pixels add 30 to the padding of 10.
    drag("padding-top", 3, Qt::ShiftModifier);
    EXPECT_EQ(style(0, "padding-top"), "40px");
    // With Alt a pixel counts as a tenth: 10 pixels add 1 to the 40 left by the drag before.
    drag("padding-top", 10, Qt::AltModifier);
    EXPECT_EQ(style(0, "padding-top"), "41px");
    // Opacity moves in percent and stops at 100.
    drag("opacity", 30, {});
    // 90 percent plus 30 would be 120, so it stops at 100 percent, which the document holds as
    // "1".
    EXPECT_EQ(style(1, "opacity"), "1");
    EXPECT_EQ(input("opacity")->text(), "100%");
    // A unitless number moves a tenth a pixel.
    drag("line-height", 5, {});
    // Five pixels at a tenth each add 0.5 to 1.5, and the result is written as "2" without
    // decimals.
    EXPECT_EQ(style(2, "line-height"), "2");
    // A disabled Field's caption does not scrub.
    field("padding-top")->set_disabled(true);
    const std::size_t before = steps();
    drag("padding-top", 20, {});
    EXPECT_EQ(style(0, "padding-top"), "41px");
    EXPECT_EQ(steps(), before);
}

TEST_F(InspectorCore, ArrowPressesInARunAreOneStep) {
    open({"padding-top: 4px", "padding-top: 4px", "padding-top: 4px"}, {"padding-top", "line-height"});
    const std::size_t before = steps();
    click(input("padding-top"));
    // The presses lie 0.2 seconds apart on the fixture's clock, close enough to count as one run:
    // 4 goes to 7 in a single step.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(key("up").ok());
        clock_->set(clock_->now() + async::seconds(0.2));
    }
    settle();
    EXPECT_EQ(style(1, "padding-top"), "7px");
    EXPECT_EQ(input("padding-top")->text(), "7");
    EXPECT_EQ(steps(), before + 1);
    // By now 2.2 seconds have passed since the last press, which ends the run. Shift-Up moves by
    // 10, so 7 becomes 17 in a step of its own.
    clock_->set(clock_->now() + async::seconds(2));
    ASSERT_TRUE(key("shift-up").ok());
    settle();
    EXPECT_EQ(style(1, "padding-top"), "17px");
    EXPECT_EQ(steps(), before + 2);

    // Unitless numbers move by tenths.
    type_into("line-height", "1.5");
    // No Enter comes before the arrow: Down starts from the typed 1.5 and commits 1.4 itself.
    ASSERT_TRUE(key("down").ok());
    settle();
    EXPECT_EQ(style(0, "line-height"), "1.4");
}

TEST_F(InspectorCore, ARowRebuiltByTheCommitOfItsOwnEnter) {
    open({"", "", ""}, {});
    inspector::Section* rows = inspector_->section("Rebuilt");
    // A QPointer turns null when its Field is deleted, so the hook can replace the row and the
    // test can ask whether a new one is there.
    QPointer<Field> current;
    // Starts at the present version, so the hook leaves the row alone until the document really
    // changes.
    std::uint64_t seen = editor_->document.version();
    auto build = [&] {
        current = inspector_->field("gap", "G");
        rows->add_row(current);
    };
    build();
    // Like the fill and effect rows: a change of the document replaces the row.
    std::vector<std::string> order;
    // The shader hook is registered first but must run second: the stage decides the order, not
    // the registration.
    inspector_->add_sync_hook(Inspector::SyncStage::Shader, [&] { order.push_back("shader"); });
    inspector_->add_sync_hook(Inspector::SyncStage::Effects, [&] {
        order.push_back("effects");
        // Syncs also come without a change to the document. Without this return each of them would
        // replace the row, even while the user types in it.
        if (editor_->document.version() == seen) return;
        seen = editor_->document.version();
        // The Enter pressed below leads here, so the Field deleted is the very one that was typed
        // into.
        delete current.data();
        build();
    });
    settle();
    // Kept so that its address can be compared after the rebuild. The input it points to is gone
    // by then and must not be used.
    QLineEdit* typed = current->input();
    click(typed);
    type(QStringLiteral("8"));
    ASSERT_TRUE(key("enter").ok());
    settle();
    ASSERT_TRUE(current);
    EXPECT_NE(current->input(), typed);
    EXPECT_EQ(current->id(), "field-gap");
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "effects");
    EXPECT_EQ(order[1], "shader");
    EXPECT_EQ(style(0, "gap"), "8px");
}

TEST_F(InspectorCore, PopupLabelsAndPicks) {
    open({"", "", ""}, {});
    // The popup asks for its value through a callback that reads this variable; an empty optional
    // stands for nodes that differ and shows as "Mixed".
    std::optional<std::string> current;
    std::vector<std::string> picked;
    inspector::Section* section = inspector_->section("Popups");
    inspector::Popup* popup = inspector_->popup("overflow", {{"visible", "Visible"}, {"hidden", "Hidden"}},
                                                [&] { return current; },
                                                [&](const std::string& value) { picked.push_back(value); });
    section->add_row(popup);
    settle();
    EXPECT_EQ(popup->label(), "Mixed");
    // A value that is none of the options gives an empty label, not "Mixed". render_now makes the
    // popup ask its callback again.
    current = "scroll";
    inspector_->render_now();
    EXPECT_EQ(popup->label(), "");
    current = "hidden";
    inspector_->render_now();
    EXPECT_EQ(popup->label(), "Hidden");
    click(find("overflow"));
    auto* menu = qobject_cast<QMenu*>(find("overflow-menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    shoot(&window(), "popup-open");
    // Picking the current option again still calls, once.
    ASSERT_TRUE(choose_menu("Hidden").ok());
    settle();
    EXPECT_EQ(picked, std::vector<std::string>{"hidden"});
}

TEST_F(InspectorCore, AddMenuSeparatorsCollapse) {
    open({"", "", ""}, {});
    QString picked;
    inspector::Section* section = inspector_->section(
        "Effects", {inspector_->add_menu("add-effect", "Add Effect",
                                         [] {
                                             // Each entry is a label and whether it is enabled,
                                             // and an empty label is a separator. The leading
                                             // separator is dropped and the two between a and b
                                             // become one.
                                             return std::vector<inspector::MenuEntry>{
                                                 {"", true}, {"a", true}, {"", true}, {"", true}, {"b", true}, {"c", false}};
                                         },
                                         [&](const QString& label) { picked = label; })});
    (void)section;
    settle();
    click(find("add-effect"));
    auto* menu = qobject_cast<QMenu*>(find("add-effect-menu"));
    ASSERT_NE(menu, nullptr);
    QStringList shape;
    for (QAction* action : menu->actions()) shape << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(shape, (QStringList{"a", "-", "b", "c"}));
    // Index 3 counts the separator that stayed: a, the separator, b, c.
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
    ASSERT_TRUE(choose_menu("b").ok());
    settle();
    EXPECT_EQ(picked, "b");
}

// The builders in both appearances: Fields at rest, focused, disabled and refused; a pair, a quad, a
// labelled row with a split button, segments, toggles, a popup and the header buttons.
TEST_F(InspectorCore, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        open({"width: 120px; padding: 8px 12px; opacity: 0.5", "width: 80px; padding: 8px 12px; opacity: 0.5",
              "width: 80px; padding: 8px 12px; opacity: 0.5"},
             {});
        // Marked as expanded before the section with the "layout" button is built, so its rows are
        // made with that state already known.
        inspector_->expanded_sections.insert("layout");
        inspector::Section* layout = inspector_->section(
            "Layout", {inspector_->more_button("layout"), inspector_->add_menu("add-thing", "Add Thing", {}, {})});
        layout->add_row(inspector_->pair(inspector_->field("w", "W"), inspector_->field("h", "H")));
        layout->add_row(inspector_->segmented("sizing", {{"fixed", inspector::Seg::of_text("Fixed"), "Fixed width"},
                                                         {"hug", inspector::Seg::of_text("Hug"), "Hug contents"},
                                                         {"fill", inspector::Seg::of_text("Fill"), "Fill container"}},
                                              [] { return std::optional<std::string>("hug"); }, {}));
        layout->add_row(inspector_->labeled_with("Padding", inspector_->split_button("padding", inspector::SplitForm::Sides),
                                                 inspector_->pair(inspector_->field("pad-x", "↔"), inspector_->field("pad-y", "↕"))));
        layout->add_row(inspector_->quad({"padding-top", "padding-right", "padding-bottom", "padding-left"},
                                         {"Top", "Right", "Bottom", "Left"}));
        inspector::Section* appearance = inspector_->section("Appearance", {inspector_->remove_button("remove-thing", "Remove Thing", {})});
        Field* opacity = inspector_->field("opacity", "");
        Field* rotate = inspector_->field("rotate", "");
        rotate->set_disabled(true);
        appearance->add_row(inspector_->pair(inspector_->labeled("Opacity", opacity), inspector_->labeled("Rotation", rotate)));
        appearance->add_row(inspector_->pair(
            inspector_->labeled("Blend", inspector_->popup("blend", {{"normal", "Normal"}, {"multiply", "Multiply"}},
                                                            [] { return std::optional<std::string>("multiply"); }, {})),
            inspector_->labeled("Align", inspector_->toggles("align",
                                                             {{"icons/text-align-start.svg", [] { return true; }, "Left"},
                                                              {"icons/text-align-center.svg", [] { return false; }, "Center"},
                                                              {"icons/text-align-end.svg", [] { return false; }, "Right"}},
                                                             {}))));
        Field* refused = inspector_->field("min-width", "Min W");
        Field* unit = inspector_->field("outline-width", "");
        unit->set_unit("px");
        appearance->add_row(inspector_->pair(refused, unit));
        inspector_->render_now();
        settle();
        // The refused value is committed first and the click then moves the focus to "w", so one
        // picture holds both a refused Field at rest and a focused one.
        type_into("min-width", "12pz");
        ASSERT_TRUE(key("enter").ok());
        click(input("w"));
        settle();
        ASSERT_TRUE(refused->error().has_value());
        EXPECT_EQ(input("w")->text(), "Mixed");
        EXPECT_EQ(input("opacity")->text(), "50%");
        shoot(&window(), mode == kit::Mode::Dark ? "dark" : "light");
        // The next pass calls open, which overwrites the pointer, so the old inspector is deleted
        // here and does not stay in the window beside the new one.
        delete inspector_;
        inspector_ = nullptr;
        settle();
    }
    // The palette is not part of the fixture, so the last pass would otherwise leave Dark set for
    // the tests that follow.
    palette::apply(kit::Mode::Light);
}

}  // namespace

}  // namespace olvik::ui_test
