/*
 * Follows a key press to its action. A press yields candidate keystrokes, a Keymap filled from the
 * three key batches finds the binding for a keystroke in a context, and the binding's action id
 * gives the name through info(). The first tests check the tables this path reads, so a change of
 * bindings also changes the counts and lists expected here. The last two tests cover the widget
 * side, dispatch and context lookup, and need the Qt application before their first widget.
 */
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/actions/key_table.h"
#include "app/actions/keymap.h"
#include "app/actions/vocabulary.h"
#include "support/qt_loop.h"

namespace olvik::actions {
namespace {

TEST(Actions, NamesRoundTripAndOnlyExactNamesResolve) {
    std::set<std::string_view> names;
    for (const ActionInfo& action : all()) {
        EXPECT_TRUE(action.name.starts_with("design::"));
        EXPECT_EQ(by_name(action.name), action.id);
        // Compares addresses, not contents: info() must return the very entry that all() walks, so
        // returning a copy would fail.
        EXPECT_EQ(&info(action.id), &action);
        names.insert(action.name);
    }
    // The set drops duplicates, so equal sizes prove that no two actions share a name.
    EXPECT_EQ(names.size(), all().size());
    // Lookup takes the whole name only: missing prefix, wrong case, trailing space, bare prefix
    // and empty text all give no action.
    for (std::string_view text : {"Save", "design::save", "design::Save ", "design::", ""}) {
        EXPECT_FALSE(by_name(text).has_value()) << text;
    }
    EXPECT_EQ(info(design::ZoomIn::id).label, "Zoom In");
    EXPECT_TRUE(design::Save{} == design::Save{});
}

TEST(Actions, KeyTableShape) {
    std::map<KeyContext, int> per_context;
    std::map<ActionId, int> keystrokes_per_action;
    for (const KeyBinding& binding : key_table()) {
        ++per_context[binding.context];
        ++keystrokes_per_action[binding.action];
        EXPECT_TRUE(Keystroke::parse(binding.keystroke).has_value()) << binding.keystroke;
        // The text edit's keys are the canvas's own actions.
        if (binding.context == KeyContext::CanvasText) {
            EXPECT_EQ(info(binding.action).place, Place::Canvas);
        }
    }
    EXPECT_EQ(per_context[KeyContext::None], 24);
    EXPECT_EQ(per_context[KeyContext::Canvas], 44);
    EXPECT_EQ(per_context[KeyContext::CanvasText], 27);
    std::set<std::string_view> doubled;
    // Counts table rows per action over all contexts. Exactly two is asked for, so giving a listed
    // action a third row takes it out of the set and fails the comparison.
    for (auto [action, count] : keystrokes_per_action) {
        if (count == 2) doubled.insert(info(action).name);
    }
    EXPECT_EQ(doubled, (std::set<std::string_view>{"design::NewDocument", "design::NextTab", "design::PreviousTab",
                                                    "design::Redo", "design::Delete", "design::WrapInFrame",
                                                    "design::ToolFrame", "design::ZoomIn", "design::TextNewline",
                                                    "design::TextCommit"}));
    EXPECT_EQ(key_batch(1).size() + key_batch(2).size() + key_batch(3).size(), key_table().size());
    // The sum above would still hold if rows moved from one batch to another; the first action of
    // batches 2 and 3 fixes where each begins.
    EXPECT_EQ(key_batch(2).front().action, ActionId::TextBackspace);
    EXPECT_EQ(key_batch(3).front().action, ActionId::TextDeleteWordLeft);
}

TEST(Actions, KeystrokeTexts) {
    struct Case {
        std::string_view text;
        std::uint8_t modifiers;
        std::string_view key;
    };
    // The dash both separates and can be the key itself: "secondary--" is Ctrl with "-", and a
    // lone "-" is that key with no modifiers. Both "secondary" and "ctrl" parse to kCtrl here.
    for (const Case& c : std::vector<Case>{{"secondary-shift-s", kCtrl | kShift, "s"},
                                           {"secondary--", kCtrl, "-"},
                                           {"secondary-\\", kCtrl, "\\"},
                                           {"ctrl-shift-tab", kCtrl | kShift, "tab"},
                                           {"secondary-alt-]", kCtrl | kAlt, "]"},
                                           {"shift-1", kShift, "1"},
                                           {"escape", 0, "escape"},
                                           {"-", 0, "-"}}) {
        std::optional<Keystroke> keystroke = Keystroke::parse(c.text);
        ASSERT_TRUE(keystroke.has_value()) << c.text;
        EXPECT_EQ(keystroke->modifiers, c.modifiers) << c.text;
        EXPECT_EQ(keystroke->key, c.key) << c.text;
    }
    EXPECT_FALSE(Keystroke::parse("").has_value());
    EXPECT_EQ(qt_key_combination(*Keystroke::parse("secondary-shift-]")),
              (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_BracketRight).toCombined());
}

// Key presses as Qt reports them on a US layout, and the binding each reaches in each context.
TEST(Actions, KeyPressesFindTheirBinding) {
    Keymap map;
    for (int batch = 1; batch <= 3; ++batch) map.add(key_batch(batch));
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyContext context;
        const char* action;  // null: nothing bound
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // With Shift held Qt reports the shifted symbol, so Shift+1 arrives as Key_Exclam and
    // Shift+Tab as Key_Backtab. Context decides the rest: Escape is SelectNone on the canvas,
    // TextCommit in a text edit and unbound in None, while V picks a tool on the canvas but stays
    // free for typing in CanvasText.
    for (const Case& c : std::vector<Case>{
             {Qt::Key_Exclam, shift, KeyContext::Canvas, "design::ZoomToFit"},
             {Qt::Key_At, shift, KeyContext::Canvas, "design::ZoomToSelection"},
             {Qt::Key_BraceRight, ctrl | shift, KeyContext::None, "design::NextTab"},
             {Qt::Key_BraceLeft, ctrl | shift, KeyContext::CanvasText, "design::PreviousTab"},
             {Qt::Key_Plus, ctrl | shift, KeyContext::None, "design::ZoomIn"},
             {Qt::Key_Plus, ctrl, KeyContext::None, "design::ZoomIn"},
             {Qt::Key_Equal, ctrl, KeyContext::None, "design::ZoomIn"},
             {Qt::Key_Backtab, ctrl | shift, KeyContext::None, "design::PreviousTab"},
             {Qt::Key_Tab, ctrl, KeyContext::Canvas, "design::NextTab"},
             {Qt::Key_Escape, none, KeyContext::Canvas, "design::SelectNone"},
             {Qt::Key_Escape, none, KeyContext::CanvasText, "design::TextCommit"},
             {Qt::Key_Escape, none, KeyContext::None, nullptr},
             {Qt::Key_Return, shift, KeyContext::Canvas, "design::SelectParent"},
             {Qt::Key_Enter, none, KeyContext::CanvasText, "design::TextNewline"},
             {Qt::Key_Left, ctrl | shift, KeyContext::CanvasText, "design::TextSelectWordLeft"},
             {Qt::Key_Left, ctrl | shift, KeyContext::Canvas, nullptr},
             {Qt::Key_Z, ctrl, KeyContext::CanvasText, nullptr},
             {Qt::Key_V, none, KeyContext::CanvasText, nullptr},
             {Qt::Key_V, none, KeyContext::Canvas, "design::ToolMove"},
             {Qt::Key_G, ctrl | Qt::AltModifier, KeyContext::Canvas, "design::WrapInFrame"},
             {Qt::Key_S, ctrl | shift, KeyContext::CanvasText, "design::SaveAs"},
             {Qt::Key_Backslash, ctrl, KeyContext::None, "design::ToggleUi"},
         }) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        const KeyBinding* found = nullptr;
        for (const Keystroke& keystroke : keystrokes_of(event)) {
            // Candidates are tried in order and the first bound one wins. The assignment inside
            // the condition leaves found null when none matches.
            if ((found = map.find(keystroke, c.context))) break;
        }
        std::string label = std::to_string(c.key) + " in " + std::string(context_name(c.context));
        if (c.action == nullptr) {
            // Reading found->action is fine here because gtest evaluates the streamed message only
            // on failure, which means found is not null.
            EXPECT_EQ(found, nullptr) << label << " reached " << info(found->action).name;
        } else {
            ASSERT_NE(found, nullptr) << label;
            EXPECT_EQ(info(found->action).name, c.action) << label;
        }
    }
}

TEST(Actions, DispatchGoesOutwardFromTheTargetThenToTheApplication) {
    testing::qt_application();
    // The map and ran are declared before the window and so destroyed after it; the widgets go
    // while both still exist.
    Keymap map;
    std::vector<std::string> ran;
    auto window = std::make_unique<QWidget>();
    auto* panel = new QWidget(window.get());
    auto* canvas = new QWidget(panel);
    auto* other = new QWidget(window.get());
    map.on(canvas, ActionId::Delete, [&] { ran.push_back("canvas delete"); });
    map.on(window.get(), ActionId::Delete, [&] { ran.push_back("window delete"); });
    map.on(window.get(), ActionId::Save, [&] { ran.push_back("window save"); });
    map.on_app(ActionId::Save, [&] { ran.push_back("app save"); });
    map.on_app(ActionId::Quit, [&] { ran.push_back("app quit"); });

    // Each dispatch runs one handler, the nearest. Delete stops at canvas, but from other it
    // climbs to the window; Save from canvas passes panel and stops at the window, reaching the
    // application only with a null target; Undo has no handler and returns false.
    EXPECT_TRUE(map.dispatch(ActionId::Delete, canvas));
    EXPECT_TRUE(map.dispatch(ActionId::Delete, other));
    EXPECT_TRUE(map.dispatch(ActionId::Save, canvas));
    EXPECT_TRUE(map.dispatch(ActionId::Save, nullptr));
    EXPECT_TRUE(map.dispatch(ActionId::Quit, canvas));
    EXPECT_FALSE(map.dispatch(ActionId::Undo, canvas));
    // A handler ends with the widget that registered it.
    delete canvas;
    // Starts at panel because canvas is gone; its handler must not run again, so the window's
    // does.
    EXPECT_TRUE(map.dispatch(ActionId::Delete, panel));
    EXPECT_EQ(ran, (std::vector<std::string>{"canvas delete", "window delete", "window save", "app save", "app quit",
                                             "window delete"}));
}

TEST(Actions, KeyContextIsTheNearestDeclared) {
    testing::qt_application();
    QWidget window;
    auto* canvas = new QWidget(&window);
    auto* inner = new QWidget(canvas);
    EXPECT_EQ(key_context_of(inner), KeyContext::None);
    set_key_context(canvas, KeyContext::Canvas);
    // A widget without a context of its own takes its nearest ancestor's. Setting one again
    // replaces it, and the parent window never sees it.
    EXPECT_EQ(key_context_of(inner), KeyContext::Canvas);
    set_key_context(canvas, KeyContext::CanvasText);
    EXPECT_EQ(key_context_of(canvas), KeyContext::CanvasText);
    EXPECT_EQ(key_context_of(&window), KeyContext::None);
}

}  // namespace
}  // namespace olvik::actions
