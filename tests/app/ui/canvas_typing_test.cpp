// Typing into a text edited in place, through the window on the offscreen platform: keys that no text
// binding takes type their text, and input-method events (Qt's QInputMethodEvent, as ibus and the compose
// table send them) compose into the node, the composition inside the text and underlined; Qt's queries
// are answered as Qt counts, without the composition. The handler's operations Qt never calls are tested
// directly.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/text/text_input.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "canvas_fixture.h"
#include "design-core/ops/style.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using canvas::TextInput;
using canvas::Utf16Range;
using canvas::Utf16Selection;
using canvas::Utf16Text;
using design_core::NodeId;

constexpr const char* kParagraph =
    "<p data-name=\"T\" style=\"margin: 0; width: 400px; font-family: 'DejaVu Sans'; font-size: 16px; "
    "line-height: 20px\">x</p>";

// An input method's event to the focus: `commit` over `length` units from `from`, then `preedit` with its
// cursor.
void send_input_method(const QString& commit, int from, int length, const QString& preedit,
                       std::optional<int> cursor) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor) attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, *cursor, 1));
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit, from, length);
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &event);
}

class CanvasTypingTest : public CanvasFixture {
  protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        testing::bind_keys_once();
    }
    // A top-level text layer at (40, 40) holding `text`, opened for editing with Enter and the caret put
    // at byte `caret` (the end without one).
    NodeId edit(const std::string& text, std::optional<std::size_t> caret = std::nullopt,
                Camera camera = Camera{0, 0, 1}) {
        if (view == nullptr) open(camera);
        {
            Editor::Update update(*editor);
            editor->camera = camera;
            editor->notify();
        }
        view->setFocus(Qt::OtherFocusReason);
        const NodeId id = insert(kParagraph, {40, 40}).front();
        (void)design_core::ops::set_text(editor->document, id, text);
        editor->changed();
        frame();
        editor->select({id});
        EXPECT_TRUE(key("enter").ok());
        frame();
        EXPECT_TRUE(view->text_edit().has_value());
        if (view->text_edit()) select(caret.value_or(text.size()), caret.value_or(text.size()));
        return id;
    }
    void select(std::size_t from, std::size_t to) {
        canvas::TextEdit e = *view->text_edit();
        e.move_to(from, false);
        e.move_to(to, true);
        view->set_text_edit(e);
        frame();
    }
    TextInput& input() const { return view->text_input(); }
    const canvas::TextEdit& now() const { return *view->text_edit(); }
    std::string text_of(NodeId id) const {
        const design_core::Node* node = editor->document.get(id);
        const std::string* text = node ? node->content.text_value() : nullptr;
        return text ? *text : "<none>";
    }
    void press_key(std::string_view keystroke) {
        ASSERT_TRUE(key(keystroke).ok()) << keystroke;
        frame();
    }
};

// ---- The handler's operations ----

// The edge cases of the operations, each from a fresh text: the range reported after each, in UTF-16.
TEST_F(CanvasTypingTest, OperationsCountInUtf16AndKeepTheCompositionInTheText) {
    // The dead key: the accent alone shows as the composition, the accented letter replaces it and the
    // caret ends two bytes on.
    {
        const NodeId id = edit("x");
        input().replace_and_mark_text_in_range(std::nullopt, "\u00b4", std::nullopt);
        EXPECT_EQ(text_of(id), "x\u00b4");
        EXPECT_EQ(input().marked_text_range(), (Utf16Range{1, 2}));
        input().replace_text_in_range(std::nullopt, "\u00e9");
        EXPECT_EQ(text_of(id), "x\u00e9");
        EXPECT_EQ(input().marked_text_range(), std::nullopt);
        EXPECT_EQ(now().caret(), 3u);
        EXPECT_TRUE(now().empty_selection());
        press_key("escape");
    }
    // A 1..1 selection in a two-character composition puts the caret between the two.
    {
        const NodeId id = edit("ab");
        input().replace_and_mark_text_in_range(std::nullopt, "\u306b\u307b", Utf16Range{1, 1});
        EXPECT_EQ(text_of(id), "ab\u306b\u307b");
        EXPECT_EQ(now().start, 5u);
        EXPECT_EQ(now().end, 5u);
        EXPECT_EQ(input().selected_text_range(), (Utf16Selection{{3, 3}, false}));
        EXPECT_EQ(input().marked_text_range(), (Utf16Range{2, 4}));
        press_key("escape");
    }
    // An emoji above U+FFFF selected is two UTF-16 units long, selected towards the start too.
    {
        edit("a\U0001F600b");
        select(5, 1);
        EXPECT_EQ(input().selected_text_range(), (Utf16Selection{{1, 3}, true}));
        press_key("escape");
    }
    // A range that ends inside the surrogate pair answers the whole character and says so.
    {
        edit("a\U0001F600b");
        EXPECT_EQ(input().text_for_range({0, 2}), (Utf16Text{"a\U0001F600", {0, 3}}));
        EXPECT_EQ(input().text_for_range({3, 9}), (Utf16Text{"b", {3, 4}}));
        press_key("escape");
    }
    // An empty composition closes the composition; unmark keeps its text.
    {
        const NodeId id = edit("ab", 1);
        input().replace_and_mark_text_in_range(std::nullopt, "xy", std::nullopt);
        input().replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);
        EXPECT_EQ(text_of(id), "ab");
        EXPECT_EQ(input().marked_text_range(), std::nullopt);
        input().replace_and_mark_text_in_range(std::nullopt, "xy", std::nullopt);
        input().unmark_text();
        EXPECT_EQ(text_of(id), "axyb");
        EXPECT_EQ(input().marked_text_range(), std::nullopt);
        EXPECT_EQ(now().caret(), 3u);
        // A given range wins over the selection.
        input().replace_text_in_range(Utf16Range{0, 1}, "\U0001F600");
        EXPECT_EQ(text_of(id), "\U0001F600xyb");
        EXPECT_EQ(input().selected_text_range(), (Utf16Selection{{2, 2}, false}));
        press_key("escape");
    }
}

// The operations Qt never calls, and paste: the UTF-16 offset under a point, the ignored selection, the
// whole text editable, the default configuration, an item's text.
TEST_F(CanvasTypingTest, OperationsQtNeverCallsAndPaste) {
    const NodeId id = edit("\U0001F600abc", std::nullopt, Camera{10, 20, 2});
    // Left of the text's first character, and past its end on its line.
    EXPECT_EQ(input().character_index_for_point(QPointF(10 + 40 * 2 + 1, 20 + 40 * 2 + 10)), 0u);
    EXPECT_EQ(input().character_index_for_point(QPointF(10 + 400 * 2, 20 + 40 * 2 + 10)), 5u);
    // Between the emoji and "a": two units.
    const QRectF a = *input().bounds_for_range({2, 2}, QRectF(0, 0, 640, 360));
    EXPECT_EQ(input().character_index_for_point(a.center() + QPointF(1, 0)), 2u);
    input().set_selected_text_range({0, 1});
    EXPECT_EQ(input().selected_text_range(), (Utf16Selection{{5, 5}, false}));
    EXPECT_EQ(input().text_input_editable_range(), std::nullopt);
    EXPECT_EQ(input().text_input_configuration().hints, Qt::ImhMultiLine);
    EXPECT_TRUE(input().accepts_text_input());

    QMimeData item;
    input().paste(&item);
    EXPECT_EQ(text_of(id), "\U0001F600abc");
    item.setText("\u00fc");
    input().replace_and_mark_text_in_range(std::nullopt, "zz", std::nullopt);
    input().paste(&item);
    EXPECT_EQ(text_of(id), "\U0001F600abc\u00fc");
    EXPECT_EQ(input().marked_text_range(), std::nullopt);
    EXPECT_EQ(now().caret(), std::string("\U0001F600abc\u00fc").size());
    press_key("escape");

    // Without a text edit nothing answers and nothing changes.
    EXPECT_TRUE(input().accepts_text_input());
    input().replace_text_in_range(std::nullopt, "q");
    input().replace_and_mark_text_in_range(std::nullopt, "q", std::nullopt);
    input().paste(&item);
    EXPECT_EQ(text_of(id), "\U0001F600abc\u00fc");
    EXPECT_EQ(input().selected_text_range(), std::nullopt);
    EXPECT_EQ(input().text_for_range({0, 1}), std::nullopt);
    EXPECT_EQ(input().bounds_for_range({0, 0}, QRectF(0, 0, 640, 360)), std::nullopt);
    EXPECT_EQ(input().character_index_for_point(QPointF(100, 100)), std::nullopt);
}

// ---- Qt's input ----

// Input-method event sequences as ibus, a cancel and a surrounding-text replacement send them: the text
// and the composition after each event.
TEST_F(CanvasTypingTest, InputMethodEventsComposeIntoTheNode) {
    struct Event {
        QString commit;
        int from = 0;
        int length = 0;
        QString preedit;
        std::optional<int> cursor;
    };
    struct After {
        std::string text;
        std::optional<Utf16Range> marked;
        std::size_t caret;
    };
    struct Case {
        const char* name;
        std::string text;
        bool selected;  // the whole text selected, else a caret at its end
        std::vector<std::pair<Event, After>> steps;
    };
    const QString none;
    const std::vector<Case> cases = {
        {"ibus: a preedit, an empty event between, the letter, its commit with the next preedit",
         "x",
         false,
         {{{none, 0, 0, "e"}, {"xe", Utf16Range{1, 2}, 2}},
          {{}, {"x", std::nullopt, 1}},
          {{none, 0, 0, "\u00e9"}, {"x\u00e9", Utf16Range{1, 2}, 3}},
          {{"\u00e9", 0, 0, "a"}, {"x\u00e9a", Utf16Range{2, 3}, 4}}}},
        {"a cancel takes the composition out again",
         "ab",
         false,
         {{{none, 0, 0, "\u4e1c\u4eac", 1}, {"ab\u4e1c\u4eac", Utf16Range{2, 4}, 5}},
          {{}, {"ab", std::nullopt, 2}}}},
        {"a commit replacing one character before the composition",
         "abc",
         false,
         {{{none, 0, 0, "x"}, {"abcx", Utf16Range{3, 4}, 4}}, {{"Z", -1, 1}, {"abZ", std::nullopt, 3}}}},
        {"a commit replacing characters away from the composition",
         "abcd",
         false,
         {{{none, 0, 0, "x"}, {"abcdx", Utf16Range{4, 5}, 5}}, {{"Z", -4, 2}, {"Zcd", std::nullopt, 1}}}},
        {"a commit over a four-byte character counts it as two",
         "\U0001F600",
         false,
         {{{"!", -2, 2}, {"!", std::nullopt, 1}}}},
        {"a composition over a selection replaces it",
         "hello",
         true,
         {{{none, 0, 0, "j"}, {"j", Utf16Range{0, 1}, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeId id = edit(c.text);
        if (c.selected) select(0, c.text.size());
        for (const auto& [event, after] : c.steps) {
            SCOPED_TRACE("commit \"" + event.commit.toStdString() + "\", preedit \"" +
                         event.preedit.toStdString() + "\"");
            send_input_method(event.commit, event.from, event.length, event.preedit, event.cursor);
            frame();
            ASSERT_TRUE(view->text_edit().has_value());
            EXPECT_EQ(text_of(id), after.text);
            EXPECT_EQ(input().marked_text_range(), after.marked);
            EXPECT_EQ(now().caret(), after.caret);
        }
        press_key("escape");
    }
}

// Qt's queries, counted as Qt counts them: without the composition, an emoji before the caret two units.
TEST_F(CanvasTypingTest, QueriesCountWithoutTheComposition) {
    edit("\U0001F600ab", 5);
    EXPECT_EQ(ime_query(Qt::ImEnabled), QVariant(true));
    EXPECT_EQ(ime_query(Qt::ImSurroundingText).toString(), QString::fromUtf8("\U0001F600ab"));
    EXPECT_EQ(ime_query(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(ime_query(Qt::ImAnchorPosition).toInt(), 3);
    EXPECT_EQ(ime_query(Qt::ImTextBeforeCursor).toString(), QString::fromUtf8("\U0001F600a"));
    EXPECT_EQ(ime_query(Qt::ImTextAfterCursor).toString(), "b");
    EXPECT_EQ(ime_query(Qt::ImCurrentSelection).toString(), "");
    EXPECT_TRUE(Qt::InputMethodHints(ime_query(Qt::ImHints).toInt()).testFlag(Qt::ImhMultiLine));
    // A composition of two characters with its cursor between them changes none of it.
    ime_preedit("\u306b\u307b", 1);
    frame();
    EXPECT_EQ(ime_query(Qt::ImSurroundingText).toString(), QString::fromUtf8("\U0001F600ab"));
    EXPECT_EQ(ime_query(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(ime_query(Qt::ImAnchorPosition).toInt(), 3);
    EXPECT_EQ(ime_query(Qt::ImTextBeforeCursor).toString(), QString::fromUtf8("\U0001F600a"));
    EXPECT_EQ(ime_query(Qt::ImTextAfterCursor).toString(), "b");
    ime_cancel();
    // A selection from the emoji's start to "b", the caret at its start.
    select(5, 0);
    EXPECT_EQ(ime_query(Qt::ImCursorPosition).toInt(), 0);
    EXPECT_EQ(ime_query(Qt::ImAnchorPosition).toInt(), 3);
    EXPECT_EQ(ime_query(Qt::ImCurrentSelection).toString(), QString::fromUtf8("\U0001F600a"));
    press_key("escape");
    // Without an edit no input method is taken.
    EXPECT_FALSE(ime_query(Qt::ImEnabled).toBool());
    EXPECT_FALSE(ime_query(Qt::ImSurroundingText).isValid());
}

// The candidate window's place is the caret the overlay draws, at zoom 2 with a pan, in the text and
// inside a composition, and the input method hears of each move once.
TEST_F(CanvasTypingTest, CursorRectangleIsTheOverlaysCaret) {
    edit("hello world, and a second line that wraps around the box", 4, Camera{-37, 23, 2});
    auto caret_quad = [&] {
        const canvas::Overlays shown = canvas::build_overlays(*view);
        EXPECT_FALSE(shown.quads.empty());
        return shown.quads.back().rect;
    };
    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        const QRectF cursor = ime_query(Qt::ImCursorRectangle).toRectF();
        const design_core::Rect quad = caret_quad();
        EXPECT_FLOAT_EQ(float(cursor.x()), quad.x + 0.75f);
        EXPECT_FLOAT_EQ(float(cursor.y()), quad.y);
        EXPECT_FLOAT_EQ(float(cursor.height()), quad.h);
        EXPECT_FLOAT_EQ(float(cursor.height()), 40.f);
        EXPECT_EQ(ime_query(Qt::ImAnchorRectangle).toRectF(), cursor);
    };
    check("in the text");
    // On the second, wrapped line.
    select(45, 45);
    check("on a wrapped line");
    const std::size_t told = input().updates_sent();
    frame();
    frame();
    EXPECT_EQ(input().updates_sent(), told) << "no move, nothing told";
    ime_preedit("\u00e9\u00e8", 1);
    frame();
    check("inside a composition");
    EXPECT_EQ(input().updates_sent(), told + 1);
    // A pan moves the caret on the screen: told again.
    {
        Editor::Update update(*editor);
        editor->camera.pan_x += 15;
        editor->notify();
    }
    frame();
    check("after a pan");
    EXPECT_EQ(input().updates_sent(), told + 2);
}

// Newline, Paste and Cut during a composition replace it, and the edit's end and a press keep it as typed.
TEST_F(CanvasTypingTest, ActionsAndTheEndOfTheEditCloseTheComposition) {
    QApplication::clipboard()->setText("P");
    const std::vector<std::pair<const char*, std::string>> actions = {
        {"enter", "ab\ncd"}, {"secondary-v", "abPcd"}, {"secondary-x", "abcd"}};
    for (const auto& [keystroke, after] : actions) {
        SCOPED_TRACE(keystroke);
        const NodeId id = edit("abcd", 2);
        ime_preedit("xy");
        frame();
        EXPECT_EQ(text_of(id), "abxycd");
        press_key(keystroke);
        EXPECT_EQ(text_of(id), after);
        EXPECT_EQ(input().marked_text_range(), std::nullopt);
        press_key("escape");
    }
    // Escape while composing: the composition stays in the node as typed, in one undo step.
    const std::size_t steps = editor->document.undo_steps().size();
    const NodeId id = edit("ab", 1);
    ime_preedit("\u00b4");
    frame();
    press_key("escape");
    EXPECT_EQ(text_of(id), "a\u00b4b");
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
    // A press inside the text while composing moves the caret and leaves the composition typed.
    edit("abcdef", 1);
    ime_preedit("Q");
    frame();
    const QRectF end = *input().bounds_for_range({7, 7}, QRectF(0, 0, 640, 360));
    click(view, 1, Qt::LeftButton, {}, end.center().toPoint() + QPoint(0, 0));
    frame();
    ASSERT_TRUE(view->text_edit().has_value());
    EXPECT_EQ(input().marked_text_range(), std::nullopt);
    EXPECT_EQ(now().text, "aQbcdef");
    EXPECT_EQ(now().caret(), 7u);
}

// Keys no text binding takes type their text: every tool letter and a space, capitals, AltGr's and
// characters beyond the keyboard; control characters, Ctrl and Meta do not. Without an edit the letters
// are the tools again.
TEST_F(CanvasTypingTest, KeysTypeWhileEditingAndPickToolsOtherwise) {
    const NodeId id = edit("");
    type("vhfarolpt V");
    frame();
    EXPECT_EQ(text_of(id), "vhfarolpt V");
    EXPECT_EQ(editor->tool, Tool::Move);
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool types;
    };
    const std::vector<Key> keys = {
        {"AltGr's euro sign", Qt::Key_E, Qt::GroupSwitchModifier, QString::fromUtf8("\u20ac"), true},
        {"Alt with a character", Qt::Key_U, Qt::AltModifier, QString::fromUtf8("\u00fc"), true},
        {"an emoji", Qt::Key_unknown, {}, QString::fromUtf8("\U0001F600"), true},
        {"a carriage return", Qt::Key_unknown, {}, "\r", false},
        {"a C0 control", Qt::Key_B, {}, QString(QChar(0x02)), false},
        {"delete's character", Qt::Key_unknown, {}, QString(QChar(0x7f)), false},
        {"Ctrl with a letter", Qt::Key_B, Qt::ControlModifier, "b", false},
        {"Meta with a letter", Qt::Key_B, Qt::MetaModifier, "b", false},
    };
    std::string expected = text_of(id);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        QTest::sendKeyEvent(QTest::Click, view->window()->windowHandle(), k.key, k.text, k.modifiers);
        frame();
        ASSERT_TRUE(view->text_edit().has_value());
        if (k.types) expected += k.text.toStdString();
        EXPECT_EQ(text_of(id), expected);
    }
    press_key("escape");
    EXPECT_FALSE(ime_query(Qt::ImEnabled).toBool());
    editor->set_tool(Tool::Hand);
    press_key("v");
    EXPECT_EQ(editor->tool, Tool::Move);
    EXPECT_EQ(text_of(id), expected);
}

// For review, light and dark: a two-character composition, underlined, the caret between its characters.
TEST_F(CanvasTypingTest, Pictures) {
    edit("Composing ", std::nullopt, Camera{0, 0, 2});
    ime_preedit("\u00e9\u00e8", 1);
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        frame();
        const std::string look = std::string(mode == kit::Mode::Dark ? "dark" : "light") + "@" +
                                 std::to_string(static_cast<int>(window().devicePixelRatio())) + "x ";
        shoot(&window(), look + "composition with the caret inside");
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
