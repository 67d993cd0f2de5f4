// Text edited in place on the canvas, through the window with real keys on the offscreen platform and the
// fake clock: the edit as one undo step (none when nothing changed, the layer gone when emptied, no trace
// for a node made for the edit and left empty), the caret moves by grapheme, word and hard line and up and
// down with the column kept, the deleting keys, the pointer's presses around the text, and the editor's
// changes that end the edit.

#include <QApplication>
#include <QClipboard>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/canvas/canvas_view.h"
#include "app/kit/grab.h"
#include "design-core/html/writer.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "html_fragment.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using canvas::CanvasView;
using design_core::NodeId;

class CanvasTextTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        testing::bind_keys_once();
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        QWidget& w = window(QSize(800, 500));
        auto* layout = new QVBoxLayout(&w);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new CanvasView(editor, &w);
        layout->addWidget(view);
        show();
        editor->camera = Camera{0, 0, 1};
        editor->notify();
        frame();
        view->setFocus(Qt::OtherFocusReason);
    }
    void TearDown() override {
        view = nullptr;
        UiTest::TearDown();
        editor.reset();
        async::install_clock(nullptr);
    }
    // A top-level text layer at (40, 40) with the given text and style.
    NodeId add_text(const std::string& text, const std::string& style = "width: 400px") {
        const std::string html =
            "<p data-name=\"T\" style=\"margin: 0; font-family: 'DejaVu Sans'; font-size: 16px; "
            "line-height: 20px; " +
            style + "\">x</p>";
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), {40, 40});
        EXPECT_TRUE(placed.ok());
        const NodeId id = placed.value().front();
        (void)design_core::ops::set_text(editor->document, id, text);
        editor->changed();
        frame();
        return id;
    }
    // Opens the text for editing with Enter, as a person would.
    void open(NodeId id) {
        editor->select({id});
        press_key("enter");
        ASSERT_TRUE(view->text_edit().has_value());
    }
    void frame() {
        settle();
        clock->advance(async::Clock::frame);
        settle();
    }
    void press_key(std::string_view keystroke) {
        ASSERT_TRUE(key(keystroke).ok()) << keystroke;
        frame();
    }
    void caret_at(std::size_t at) {
        canvas::TextEdit edit = *view->text_edit();
        edit.move_to(at, false);
        view->set_text_edit(edit);
    }
    std::string text_of(NodeId id) const {
        const design_core::Node* node = editor->document.get(id);
        const std::string* text = node ? node->content.text_value() : nullptr;
        return text ? *text : "<none>";
    }
    std::size_t steps() const { return editor->document.undo_steps().size(); }
    std::size_t caret() const { return view->text_edit()->caret(); }

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    CanvasView* view = nullptr;
};

TEST_F(CanvasTextTest, EnterOpensTheWholeTextSelectedAndAnUnchangedEditLeavesNoStep) {
    const NodeId id = add_text("hello world");
    const std::size_t before = steps();
    open(id);
    EXPECT_EQ(view->text_edit()->start, 0u);
    EXPECT_EQ(view->text_edit()->end, 11u);
    EXPECT_EQ(actions::key_context_of(view), actions::KeyContext::CanvasText);
    press_key("escape");
    EXPECT_FALSE(view->text_edit().has_value());
    EXPECT_EQ(actions::key_context_of(view), actions::KeyContext::Canvas);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(text_of(id), "hello world");
    // Changed and changed back: the contents are compared, so still no step.
    open(id);
    caret_at(11);
    QApplication::clipboard()->setText("!");
    press_key("secondary-v");
    EXPECT_EQ(text_of(id), "hello world!");
    press_key("backspace");
    press_key("escape");
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(text_of(id), "hello world");
}

TEST_F(CanvasTextTest, AnEditIsOneUndoStepAndBackspaceDeletesACharacterNotTheLayer) {
    const NodeId id = add_text("hello");
    const std::size_t before = steps();
    open(id);
    caret_at(5);
    press_key("backspace");
    press_key("backspace");
    EXPECT_EQ(text_of(id), "hel");
    EXPECT_TRUE(editor->document.contains(id));
    press_key("escape");
    EXPECT_EQ(steps(), before + 1);
    press_key("secondary-z");
    EXPECT_EQ(text_of(id), "hello");
}

TEST_F(CanvasTextTest, AnEmptiedTextIsRemovedAndOneUndoBringsItBack) {
    for (const char* spaces : {"", "   "}) {
        SCOPED_TRACE(*spaces ? "spaces only" : "empty");
        const NodeId id = add_text("hello");
        open(id);
        press_key("secondary-a");
        if (*spaces) {
            QApplication::clipboard()->setText(spaces);
            press_key("secondary-v");
        } else {
            press_key("backspace");
        }
        press_key("escape");
        EXPECT_FALSE(editor->document.contains(id));
        EXPECT_TRUE(editor->selection.empty());
        press_key("secondary-z");
        EXPECT_EQ(text_of(id), "hello");
        editor->document.remove(id);
        editor->changed();
    }
}

TEST_F(CanvasTextTest, ANodeMadeForTheEditAndEndedAtOnceLeavesNoStep) {
    // As the Text tool makes one: a checkpoint, an empty text node, then the edit in created mode.
    const std::size_t before = steps();
    const std::string page = design_core::html::document_to_html(editor->document, {}, "", "t", true);
    NodeId id;
    {
        Editor::Update update(*editor);
        editor->document.checkpoint();
        id = editor->document.create("p", design_core::Style{}, design_core::Content::text(""));
        editor->document.attach(id, std::nullopt, std::nullopt, {100, 100});
        editor->changed();
        editor->select({id});
    }
    frame();
    view->start_text_edit(true);
    ASSERT_TRUE(view->text_edit().has_value());
    // Up and down on a text without lines stay inside it.
    press_key("up");
    EXPECT_EQ(caret(), 0u);
    press_key("down");
    EXPECT_EQ(caret(), 0u);
    press_key("escape");
    EXPECT_FALSE(editor->document.contains(id));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(design_core::html::document_to_html(editor->document, {}, "", "t", true), page);
}

TEST_F(CanvasTextTest, DeletingKeysRemoveGraphemesAndWords) {
    const NodeId id = add_text("hello");
    open(id);
    caret_at(5);
    press_key("ctrl-backspace");
    EXPECT_EQ(text_of(id), "");
    press_key("escape");
    // A family of four code points joined by zero-width joiners goes with one Backspace.
    const std::string family = "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const NodeId emoji = add_text(family);
    open(emoji);
    caret_at(family.size());
    press_key("backspace");
    EXPECT_EQ(text_of(emoji), "a");
    // Delete takes the grapheme after the caret.
    caret_at(0);
    press_key("delete");
    EXPECT_EQ(text_of(emoji), "");
}

TEST_F(CanvasTextTest, HorizontalMovesCollapseSelectionsAndStepByGraphemeWordAndHardLine) {
    const NodeId id = add_text("one two\nthree four five six seven", "width: 120px; white-space: pre-wrap");
    open(id);
    // Left with the whole text selected: its start, no further.
    press_key("left");
    EXPECT_EQ(caret(), 0u);
    press_key("secondary-a");
    press_key("right");
    EXPECT_EQ(caret(), 33u);
    press_key("ctrl-left");
    EXPECT_EQ(caret(), 28u);
    press_key("ctrl-shift-left");
    EXPECT_EQ(view->text_edit()->start, 24u);
    EXPECT_EQ(view->text_edit()->end, 28u);
    EXPECT_TRUE(view->text_edit()->reversed);
    // Home and End stop at hard line breaks, not where the line wraps on screen.
    caret_at(20);
    press_key("home");
    EXPECT_EQ(caret(), 8u);
    press_key("end");
    EXPECT_EQ(caret(), 33u);
    caret_at(2);
    press_key("end");
    EXPECT_EQ(caret(), 7u);
}

TEST_F(CanvasTextTest, VerticalMovesKeepTheColumnUntilTheTextChanges) {
    // One letter throughout, so that a column is the same count of characters on every line.
    const std::string a(30, 'a'), b(5, 'a'), c(30, 'a');
    const NodeId id = add_text(a + "\n" + b + "\n" + c, "width: 700px; white-space: pre-wrap");
    open(id);
    caret_at(20);
    press_key("down");
    EXPECT_EQ(caret(), 31u + 5u);  // the end of the short line
    press_key("down");
    EXPECT_EQ(caret(), 37u + 20u);  // the first column again
    press_key("up");
    press_key("up");
    EXPECT_EQ(caret(), 20u);
    // Up on the first line: the start; down on the last: the end.
    press_key("up");
    EXPECT_EQ(caret(), 0u);
    caret_at(40);
    press_key("down");
    EXPECT_EQ(caret(), 67u);
    // A change takes the column afresh: at 3 of the short line, down goes to 3 of the last.
    caret_at(20);
    press_key("down");
    press_key("backspace");
    press_key("backspace");
    EXPECT_EQ(caret(), 34u);
    press_key("down");
    EXPECT_EQ(caret(), 35u + 3u);
}

TEST_F(CanvasTextTest, PressesAroundTheTextSelectOrEndTheEdit) {
    const NodeId id = add_text("hello world");
    open(id);
    const design_core::Rect box = editor->layout->get(id)->rect;
    const float mid = box.y + box.h / 2;
    // At zoom 1 with no pan canvas points are view points. A triple click: everything; a double click:
    // the word.
    caret_at(0);
    EXPECT_TRUE(view->text_mouse_down(3, false, {box.x + 5, mid}));
    EXPECT_EQ(view->text_edit()->start, 0u);
    EXPECT_EQ(view->text_edit()->end, 11u);
    EXPECT_TRUE(view->text_mouse_down(2, false, {box.x + box.w - 5, mid}));
    // 3 units outside at zoom 1 still belongs to the text; 5 do not.
    EXPECT_TRUE(view->text_mouse_down(1, false, {box.x - 3, mid}));
    EXPECT_EQ(caret(), 0u);
    EXPECT_TRUE(std::holds_alternative<canvas::TextSelect>(view->gesture()));
    EXPECT_FALSE(view->text_mouse_down(1, false, {box.x - 5, mid}));
    // Through the window the same press ends the edit.
    click(view, 1, Qt::LeftButton, {}, QPoint(int(box.x) - 5, int(mid)));
    EXPECT_FALSE(view->text_edit().has_value());
}

TEST_F(CanvasTextTest, TheEditorsChangesEndTheEditWhereTheyMust) {
    const NodeId id = add_text("hello");
    const NodeId other = add_text("other");
    open(id);
    caret_at(5);
    press_key("backspace");
    // Selecting the edited node again keeps the edit; another node ends it.
    editor->select({id});
    EXPECT_TRUE(view->text_edit().has_value());
    editor->select({other});
    EXPECT_FALSE(view->text_edit().has_value());
    EXPECT_EQ(text_of(id), "hell");
    // An undo that changes the text ends the edit without writing it back.
    editor->select({id});
    press_key("enter");
    ASSERT_TRUE(view->text_edit().has_value());
    caret_at(4);
    press_key("backspace");
    editor->undo();
    frame();
    EXPECT_FALSE(view->text_edit().has_value());
    EXPECT_EQ(text_of(id), "hell");
}

// Copy and Cut put the selection on the clipboard as plain text, Paste puts it back unchanged, Enter
// breaks the line; an empty clipboard pastes nothing.
TEST_F(CanvasTextTest, CopyCutPasteAndNewlineWorkOnPlainText) {
    const NodeId id = add_text("hello world", "width: 400px; white-space: pre-wrap");
    open(id);
    canvas::TextEdit edit = *view->text_edit();
    edit.move_to(6, false);
    edit.move_to(11, true);
    view->set_text_edit(edit);
    press_key("secondary-c");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "world");
    EXPECT_EQ(text_of(id), "hello world");
    press_key("secondary-x");
    EXPECT_EQ(text_of(id), "hello ");
    EXPECT_EQ(caret(), 6u);
    caret_at(0);
    press_key("secondary-v");
    EXPECT_EQ(text_of(id), "worldhello ");
    EXPECT_EQ(caret(), 5u);
    press_key("enter");
    EXPECT_EQ(text_of(id), "world\nhello ");
    EXPECT_EQ(caret(), 6u);
    QApplication::clipboard()->clear();
    press_key("secondary-v");
    EXPECT_EQ(text_of(id), "world\nhello ");
}

// With the pointer through the window: a double-click on a word opens the text with that word selected,
// a press and drag in it selects by the pointer, and Escape after no change leaves no step.
TEST_F(CanvasTextTest, ADoubleClickedWordIsSelectedAndTheDragSelectsByThePointer) {
    const NodeId id = add_text("hello world");
    const design_core::Rect box = editor->layout->get(id)->rect;
    const int mid = int(box.y + box.h / 2);
    const std::size_t before = steps();
    // "world" starts after about 6 characters of a 16 px face; a point well inside it.
    click(view, 2, Qt::LeftButton, {}, QPoint(int(box.x) + 70, mid));
    ASSERT_TRUE(view->text_edit().has_value());
    EXPECT_EQ(view->text_edit()->start, 6u);
    EXPECT_EQ(view->text_edit()->end, 11u);
    // A new series: press at the start, drag to the end of "hello".
    settle();
    clock->advance(std::chrono::seconds(2));
    press(view, Qt::LeftButton, QPoint(int(box.x) + 1, mid));
    EXPECT_TRUE(std::holds_alternative<canvas::TextSelect>(view->gesture()));
    hover(view, QPoint(int(box.x) + 20, mid));
    hover(view, QPoint(int(box.x) + 41, mid));
    release(view, Qt::LeftButton, QPoint(int(box.x) + 41, mid));
    EXPECT_EQ(view->text_edit()->start, 0u);
    EXPECT_EQ(view->text_edit()->end, 5u);
    press_key("escape");
    EXPECT_FALSE(view->text_edit().has_value());
    EXPECT_EQ(steps(), before);
}

TEST_F(CanvasTextTest, TheSelectionsHandlesAreNotDrawnWhileTheTextIsEditedItsSizeLabelIs) {
    // A text of 400 × 20 at (40, 40): its right-hand handle reaches 3.5 units past its right edge, and
    // the size label hangs 6 to 22 units below its middle.
    const NodeId id = add_text("hello world");
    editor->select({id});
    frame();
    const double s = window().devicePixelRatio();
    auto at = [&](const QImage& picture, double x, double y) {
        return picture.pixel(int(std::lround(x * s)), int(std::lround(y * s)));
    };
    const std::vector<std::pair<double, double>> handle_and_label = {{442, 50}, {240, 74}};
    const std::pair<double, double> handle = handle_and_label[0], label = handle_and_label[1];
    const QImage selected = kit::grab_window(view).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb canvas = at(selected, 700, 400);
    for (const auto& [x, y] : handle_and_label) EXPECT_NE(at(selected, x, y), canvas) << x << ", " << y;
    open(id);
    frame();
    const QImage editing = kit::grab_window(view).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(at(editing, 700, 400), canvas);
    EXPECT_EQ(at(editing, handle.first, handle.second), canvas) << "a handle";
    EXPECT_NE(at(editing, label.first, label.second), canvas) << "the size label";
    press_key("escape");
    const QImage after = kit::grab_window(view).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const auto& [x, y] : handle_and_label) EXPECT_NE(at(after, x, y), canvas) << x << ", " << y;
}

// Pictures for review: a caret, a selection over two wrapped lines, and the caret of an empty text.
TEST_F(CanvasTextTest, Pictures) {
    const std::string scale = "@" + std::to_string(static_cast<int>(window().devicePixelRatio())) + "x ";
    const NodeId id = add_text("The quick brown fox jumps over the lazy dog", "width: 200px");
    open(id);
    caret_at(10);
    frame();
    shoot(&window(), scale + "caret");
    canvas::TextEdit edit = *view->text_edit();
    edit.move_to(4, false);
    edit.move_to(30, true);
    view->set_text_edit(edit);
    frame();
    shoot(&window(), scale + "selection over two lines");
    press_key("escape");
    NodeId empty;
    {
        Editor::Update update(*editor);
        editor->document.checkpoint();
        design_core::Style style;
        style.set("font-size", "24px");
        style.set("line-height", "32px");
        empty = editor->document.create("p", std::move(style), design_core::Content::text(""));
        editor->document.attach(empty, std::nullopt, std::nullopt, {300, 200});
        editor->changed();
        editor->select({empty});
    }
    frame();
    view->start_text_edit(true);
    frame();
    shoot(&window(), scale + "empty text");
}

}  // namespace
}  // namespace olvik::ui_test
