// The Design panel under real input: the header's title, icon and badge per selection, renaming by a
// double click, the artboard presets, the canvas colour with its picker and reset, the sections in their
// order, the token groups across selections and the colour rows; pictures of its states.

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/async/clock.h"
#include "app/actions/keymap.h"
#include "app/controls/color_picker.h"
#include "app/inspector/color_field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/panel.h"
#include "app/kit/window_root.h"
#include "app/kit/window_system.h"
#include "app/look/palette.h"
#include "app/workspace/mcp_dialog.h"
#include "design-core/html/writer.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using inspector::Panel;
using ui_test::settle;

// Counts the window moves the header's drag area asks for.
class MoveCounter final : public kit::WindowSystem {
  public:
    // Read by the tests through moves_, which shares this object with the kit.
    int moves = 0;
    kit::Decorations decorations() const override { return kit::Decorations::Server; }
    kit::Controls controls(QWidget*) const override { return {}; }
    bool maximized(QWidget*) const override { return false; }
    void minimize(QWidget*) override {}
    void zoom(QWidget*) override {}
    // The only call with an effect: the header's wish to move becomes a number, and no window
    // really moves.
    void start_move(QWidget*, QPoint) override { ++moves; }
    void start_resize(QWidget*, Qt::Edges) override {}
    void show_window_menu(QWidget*, QPoint) override {}
};

// Sets an Inspector over a new Editor in a 280 x 720 window, with a clock and a window system
// under the test's control. Tests change the document or the selection through editor_ or by mouse
// and keyboard, settle, then compare what the panel shows with what the document holds.
class DesignPanel : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        moves_ = std::make_shared<MoveCounter>();
        kit::set_window_system(moves_);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        // The picker tests set later times counted from this same hour, so the clock never runs
        // backwards.
        clock_->set(Instant{} + std::chrono::hours(1));
        QWidget& w = window(QSize(280, 720));
        auto* column = new QVBoxLayout(&w);
        column->setContentsMargins(0, 0, 0, 0);
        // The third argument is what the hide button calls; here it only counts. The window is the
        // parent and owns the inspector, so the raw pointer is never deleted.
        inspector_ = new Inspector(editor_, nullptr, [this] { ++hides_; }, nullptr, &w);
        column->addWidget(inspector_);
        show();
    }
    void TearDown() override {
        // The window system and the palette outlive a test; both are put back so that the next one
        // does not inherit them.
        kit::set_window_system(nullptr);
        palette::apply(kit::Mode::Light);
        UiTest::TearDown();
        // Comes after the base's teardown, so whatever that takes down still runs on the fake
        // clock.
        async::install_clock(nullptr);
    }

    // Appends at the top level of the document, at `at` on the canvas, and returns the ids of the
    // new top-level nodes. HTML that is refused fails the test and gives an empty list, so callers
    // that take front() or an index rely on valid HTML.
    std::vector<NodeId> add(std::string_view html, design_core::Point at = {0, 0}) {
        Editor::Update update(*editor_);
        auto ids = design_core::ops::insert_html(editor_->document, std::nullopt, design_core::ops::InsertMode::Append, html, at);
        EXPECT_TRUE(ids.ok()) << html;
        editor_->changed();
        return ids.ok() ? ids.value() : std::vector<NodeId>{};
    }
    // Walks the nodes and takes the first with this probe. A missing one fails the test but still
    // returns an id, so the test runs on.
    NodeId probe(std::string_view name) {
        for (NodeId id : editor_->document.nodes().keys())
            if (const design_core::Node* node = editor_->document.get(id); node && node->attr("data-probe") == name) return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    void select(std::vector<NodeId> ids) {
        editor_->select(std::move(ids));
        // The panel follows the editor's change only once events have run; reading it earlier
        // could show the previous selection.
        settle();
    }
    Panel& panel() { return *inspector_->findChild<Panel*>(); }
    std::string title() {
        auto* text = inspector_->findChild<QLabel*>("inspector-title-text");
        // Empty when the text is hidden, as it is while a single node shows its name there
        // instead.
        return text != nullptr && text->isVisible() ? text->text().toStdString() : std::string();
    }
    // The element when it is shown; null when hidden or missing.
    QWidget* shown(const char* id) {
        // Searches the whole window and not just the inspector. Several widgets may bear one name,
        // so the hidden ones are passed over until a visible one turns up.
        for (QWidget* w : inspector_->window()->findChildren<QWidget*>(QString::fromUtf8(id)))
            if (w->isVisible()) return w;
        return nullptr;
    }
    std::vector<std::string> sections() {
        std::vector<std::string> titles;
        for (const QString& t : panel().shown_sections()) titles.push_back(t.toStdString());
        return titles;
    }
    // Tests compare this number before and after an action to see how many undo steps it made.
    std::size_t depth() const { return editor_->document.undo_steps().size(); }
    // The document as written HTML; equal texts before an action and after its undo show that
    // nothing was left behind.
    std::string stored() const {
        return design_core::html::document_to_html(editor_->document, {}, editor_->default_family, "t", false);
    }
    void type_into(QLineEdit* input, const QString& text) {
        ui_test::click(input);
        // Selects the old text so that the typing replaces it; Enter then commits.
        input->selectAll();
        ui_test::type(text);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
    }

    std::shared_ptr<MoveCounter> moves_;
    EditorHandle editor_;
    std::shared_ptr<async::FakeClock> clock_;
    Inspector* inspector_ = nullptr;
    int hides_ = 0;
};

TEST_F(DesignPanel, TheHeaderNamesNothingAStaleFirstIdSeveralLayersOrOneNode) {
    EXPECT_EQ(title(), "Design");
    EXPECT_NE(shown("inspector-empty"), nullptr);
    EXPECT_NE(shown("connect-agent"), nullptr);
    EXPECT_NE(shown("preset-iPhone"), nullptr);
    const std::vector<NodeId> ids = add(R"(<div data-probe="a"></div><div data-probe="b"></div><p data-probe="c">Hi</p>)");
    ASSERT_EQ(ids.size(), 3u);
    select(ids);
    EXPECT_EQ(title(), "3 layers");
    // Several layers have no common name to show or rename, and the hints for an empty selection
    // go too.
    EXPECT_EQ(shown("inspector-name"), nullptr);
    EXPECT_EQ(shown("inspector-empty"), nullptr);
    // A first id the document no longer holds.
    {
        Editor::Update update(*editor_);
        // Written straight into the selection, with the event sent by hand, so the stale id stands
        // first whatever select() would do with it.
        editor_->selection = {NodeId{999'999}, ids[0]};
        editor_->emit_event(EditorEvent::SelectionChanged);
    }
    settle();
    // The title goes by the first id, so it reads "Design" and not "2 layers"; the sections still
    // stand, with a live node second in the selection.
    EXPECT_EQ(title(), "Design");
    EXPECT_EQ(sections(), (std::vector<std::string>{"Position", "Layout", "Appearance", "Fill", "Stroke", "Effects", "Export"}));
    // The hide button calls the workspace.
    ui_test::click(find("hide-inspector"));
    EXPECT_EQ(hides_, 1);
}

TEST_F(DesignPanel, IconAndBadgePerKindComponentsInViolet) {
    add(R"(<div data-probe="frame"><p data-probe="text">Words</p></div>)"
        R"(<img data-probe="image" src="data:image/png;base64,iVBORw0KGgo=">)"
        R"(<div data-probe="main" data-component="c1"></div><p data-probe="instance" data-instance="c1">x</p>)");
    // What to expect per probe: the icon's path, read from its accessible description, the tag on
    // the badge, and whether the icon is violet.
    struct Case {
        const char* probe;
        const char* icon;
        const char* tag;
        bool violet;
    };
    // The instance is a p element: its icon tells that it is an instance, while the badge still
    // gives the tag.
    for (const Case& c : {Case{"frame", "icons/frame.svg", "div", false}, Case{"image", "icons/image.svg", "img", false},
                          Case{"main", "icons/component.svg", "div", true},
                          Case{"instance", "icons/diamond.svg", "p", true}}) {
        select({probe(c.probe)});
        QWidget* icon = shown("inspector-icon");
        ASSERT_NE(icon, nullptr) << c.probe;
        EXPECT_EQ(icon->accessibleDescription().toStdString(), c.icon) << c.probe;
        EXPECT_EQ(inspector_->findChild<QWidget*>("inspector-tag")->accessibleName().toStdString(), c.tag) << c.probe;
        // The icon's strokes: violet (hue 270) for components, the muted grey otherwise.
        const QImage picture = icon->grab().toImage();
        int violet = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor p = picture.pixelColor(x, y);
                // Nearly opaque pixels leave out the smoothed edges, and the saturation leaves out
                // greys, which have no useful hue. What remains must lie within 12 degrees of 270,
                // so between 258 and 282.
                if (p.alpha() > 200 && p.hslSaturationF() > 0.4 && std::abs(p.hslHueF() * 360 - 270) < 12) ++violet;
            }
        // A single pixel is enough to call the icon violet; the grey ones must have none.
        EXPECT_EQ(violet > 0, c.violet) << c.probe;
    }
    // A text node's own tag is empty: its badge says "text".
    const NodeId words = editor_->document.children(probe("frame")).front();
    select({words});
    EXPECT_EQ(find("inspector-icon")->accessibleDescription().toStdString(), "icons/type.svg");
    // Holds for either form of the node: an empty tag must read "text", and any other must read as
    // it is.
    EXPECT_EQ(inspector_->findChild<QWidget*>("inspector-tag")->accessibleName().toStdString(), editor_->document.get(words)->tag.empty() ? "text" : editor_->document.get(words)->tag);
}

TEST_F(DesignPanel, ADoubleClickRenamesEnterCommitsOnceEmptyOrSameNameNothingAndTheWindowStaysPut) {
    const NodeId box = add(R"(<div data-probe="box" data-name="Box" style="width: 40px; height: 40px"></div>)").front();
    select({box});
    QWidget* name = shown("inspector-name");
    ASSERT_NE(name, nullptr);
    // Looked up with findChild, because the input is hidden until the rename starts and shown()
    // would give null.
    auto* input = inspector_->findChild<QLineEdit*>("field-name");
    ui_test::click(name);
    settle();
    EXPECT_FALSE(input->isVisible()) << "one click does not rename";
    EXPECT_FALSE(panel().renaming());
    // A drag on the header moves the window while not renaming.
    QWidget* header = find("inspector-header");
    // Presses 60 px from the right end, clear of the name, and travels 30 px across and 10 down:
    // one drag, for which one move is asked.
    ui_test::press(header, Qt::LeftButton, QPoint(header->width() - 60, 10));
    ui_test::hover(header, QPoint(header->width() - 30, 20));
    ui_test::release(header, Qt::LeftButton, QPoint(header->width() - 30, 20));
    EXPECT_EQ(moves_->moves, 1);

    // The 2 makes it a double click.
    ui_test::click(name, 2);
    settle();
    ASSERT_TRUE(panel().renaming());
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(input->hasFocus());
    EXPECT_EQ(input->text().toStdString(), "Box");
    // No window move while renaming: a drag in the input selects its text; a press on the header
    // beside it takes the focus, which ends the rename (unchanged), and that drag moves nothing either.
    const std::size_t unchanged = depth();
    ui_test::drag(input, input, Qt::LeftButton, QPoint(4, 8), QPoint(60, 12));
    EXPECT_TRUE(panel().renaming());
    ui_test::press(header, Qt::LeftButton, QPoint(header->width() - 40, 10));
    ui_test::hover(header, QPoint(header->width() - 10, 25));
    ui_test::release(header, Qt::LeftButton, QPoint(header->width() - 10, 25));
    EXPECT_FALSE(panel().renaming());
    EXPECT_EQ(moves_->moves, 1);
    EXPECT_EQ(depth(), unchanged);

    // Looked up afresh, since the rename that just ended had put the input in the name's place.
    ui_test::click(shown("inspector-name"), 2);
    settle();
    ASSERT_TRUE(panel().renaming());
    const std::size_t before = depth();
    ui_test::click(input);
    input->selectAll();
    ui_test::type("Card");
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_EQ(editor_->document.get(box)->display_name(), "Card");
    // The whole rename is one step, however many letters were typed.
    EXPECT_EQ(depth(), before + 1);
    EXPECT_FALSE(panel().renaming());
    EXPECT_EQ(shown("inspector-name")->accessibleName().toStdString(), "Card");

    // The same name, an empty one, or Escape: no step.
    for (const char* typed : {"Card", "", "  "}) {
        ui_test::click(shown("inspector-name"), 2);
        settle();
        ASSERT_TRUE(panel().renaming());
        input->selectAll();
        // Typing nothing would leave the selected name in place, so the empty case deletes it with
        // Backspace. The two spaces check that a blank name counts as empty.
        if (*typed != 0) ui_test::type(typed); else ASSERT_TRUE(ui_test::key("backspace").ok());
        ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
        EXPECT_FALSE(panel().renaming()) << typed;
    }
    ui_test::click(shown("inspector-name"), 2);
    settle();
    input->selectAll();
    ui_test::type("Nope");
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    EXPECT_FALSE(panel().renaming());
    // Still the one step from "Card": the three commits without a change and the Escape added
    // none.
    EXPECT_EQ(depth(), before + 1);
    EXPECT_EQ(editor_->document.get(box)->display_name(), "Card");

    // A selection from elsewhere (an agent's, say) ends the rename; its text renames neither node.
    const NodeId other = add(R"(<div data-name="Other"></div>)").front();
    select({box});
    ui_test::click(shown("inspector-name"), 2);
    settle();
    ASSERT_TRUE(panel().renaming());
    input->selectAll();
    ui_test::type("Typed");
    // Counted after the add, so that only what the change of selection does can alter it.
    const std::size_t steps = depth();
    select({other});
    EXPECT_FALSE(panel().renaming());
    EXPECT_EQ(depth(), steps);
    EXPECT_EQ(editor_->document.get(box)->display_name(), "Card");
    EXPECT_EQ(editor_->document.get(other)->display_name(), "Other");
    EXPECT_EQ(shown("inspector-name")->accessibleName().toStdString(), "Other");
}

TEST_F(DesignPanel, DesktopBesideTwoArtboardsIsOneStepAndUndoGivesTheSameStoredHtml) {
    // Two artboards of different height and top: one from x 0 to 200 at y 40, the other from x 400
    // to 700 at y 10.
    add(R"(<div style="width: 200px; height: 100px"></div>)", {0, 40});
    add(R"(<div style="width: 300px; height: 50px"></div>)", {400, 10});
    select({});
    editor_->ensure_layout();
    const std::string before = stored();
    const std::size_t steps = depth();
    ui_test::click(shown("preset-Desktop"));
    settle();
    ASSERT_EQ(editor_->selection.size(), 1u);
    const NodeId id = editor_->selection.front();
    const design_core::Node* node = editor_->document.get(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->display_name(), "Desktop");
    // The right edge of the second artboard is 400 + 300 = 700, and the new one stands 80 px
    // beyond it. Its top is 10, that of the second, which is also the higher of the two.
    EXPECT_EQ(editor_->document.root_position(id), (design_core::Point{780, 10}));
    // The new node has no rectangle to read until the layout has run again.
    editor_->ensure_layout();
    EXPECT_EQ(editor_->layout->get(id)->rect.w, 1440);
    EXPECT_EQ(editor_->layout->get(id)->rect.h, 1024);
    // Fitted once the canvas paints (there is none here: the fit waits).
    ASSERT_TRUE(editor_->pending_fit.has_value());
    EXPECT_EQ(*editor_->pending_fit, std::vector<NodeId>{id});
    EXPECT_EQ(depth(), steps + 1);
    // A single node is named in the name widget, so the title text is hidden and reads as empty.
    EXPECT_EQ(title(), "");
    EXPECT_EQ(shown("inspector-name")->accessibleName().toStdString(), "Desktop");
    // One undo has to take back the node, its name, its size and its position together.
    ASSERT_TRUE(editor_->undo());
    EXPECT_EQ(stored(), before);
}

TEST_F(DesignPanel, CanvasColourTypedResetUndoneAndRefusedText) {
    // The static_cast checks nothing at run time, so this name must belong to a QLineEdit.
    auto* input = static_cast<QLineEdit*>(find("field-canvas"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), "");
    // The reset button shows only while the document has a canvas colour of its own.
    EXPECT_EQ(shown("canvas-reset"), nullptr);
    const std::size_t steps = depth();
    // Text that is no colour leaves no trace: no step and no colour.
    type_into(input, "nonsense");
    EXPECT_EQ(depth(), steps);
    EXPECT_FALSE(editor_->document.canvas_color().has_value());
    type_into(input, "#202020");
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_EQ(inspector::canvas_text(editor_->document), "#202020");
    ASSERT_NE(shown("canvas-reset"), nullptr);
    EXPECT_EQ(input->text(), "#202020");
    ui_test::click(shown("canvas-reset"));
    settle();
    EXPECT_FALSE(editor_->document.canvas_color().has_value());
    EXPECT_EQ(shown("canvas-reset"), nullptr);
    EXPECT_EQ(input->text(), "");
    // The typed colour and the reset are a step each, so the undo below takes back the reset alone
    // and the colour returns.
    EXPECT_EQ(depth(), steps + 2);
    ASSERT_TRUE(editor_->undo());
    settle();
    EXPECT_EQ(inspector::canvas_text(editor_->document), "#202020");
    EXPECT_NE(shown("canvas-reset"), nullptr);
}

TEST_F(DesignPanel, ThirtyPickerChangesInASecondAreOneStep) {
    auto* picker = static_cast<controls::ColorPicker*>(find("color-picker"));
    ASSERT_NE(picker, nullptr);
    // Unset, the swatch shows the appearance's canvas colour.
    EXPECT_FALSE(picker->color().has_value());
    ui_test::click(picker);
    ASSERT_TRUE(picker->popup_open());
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    const std::size_t steps = depth();
    // Starts the drag; the moves that follow belong to it until the release.
    ui_test::press(square, Qt::LeftButton, QPoint(10, 10));
    for (int i = 1; i <= 30; ++i) {
        // 30 moves at 33 ms each end at 990 ms, inside one second of the fake clock, however long
        // the test really takes.
        clock_->set(Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(i * 33));
        // The last move ends at (160, 100), the point of the release, so the release brings no
        // further colour.
        ui_test::hover(square, QPoint(10 + i * 5, 10 + i * 3));
        settle();
    }
    ui_test::release(square, Qt::LeftButton, QPoint(160, 100));
    settle();
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_TRUE(editor_->document.canvas_color().has_value());
    // The text field beside the picker has to follow the drag as well.
    EXPECT_EQ(static_cast<QLineEdit*>(find("field-canvas"))->text().toStdString(), inspector::canvas_text(editor_->document));
    ASSERT_TRUE(ui_test::key("escape").ok());
}

TEST_F(DesignPanel, SectionsStandInTheirOrderUnderTheirConditions) {
    add(R"(<div style="display: flex"><p data-probe="text">Hello</p></div>)"
        R"(<div data-probe="v1" data-vector="1"></div><div data-probe="v2" data-vector="1"></div>)"
        R"(<div data-probe="grid" style="display: grid"><div data-probe="cell"></div>)"
        R"(<div data-probe="free" style="position: absolute"></div></div>)"
        R"(<div data-probe="main" data-component="c1"></div><div data-probe="inst" data-instance="c1"></div>)");
    // The first child of the flex box is a paragraph, so it gets both the Flex child and the Text
    // section, after Layout and in this order.
    select({editor_->document.children(editor_->document.roots()[0]).front()});
    EXPECT_EQ(sections(), (std::vector<std::string>{"Position", "Layout", "Flex child", "Text", "Appearance", "Fill",
                                                    "Stroke", "Effects", "Export"}));
    // With nothing but vectors selected, Vector stands in place of Fill and Stroke.
    select({probe("v1"), probe("v2")});
    EXPECT_EQ(sections(), (std::vector<std::string>{"Position", "Layout", "Appearance", "Vector", "Effects", "Export"}));
    // One node that is no vector is enough to bring Fill and Stroke back and drop Vector.
    select({probe("v1"), probe("main")});
    EXPECT_EQ(sections(), (std::vector<std::string>{"Position", "Layout", "Appearance", "Fill", "Stroke", "Effects", "Export"}));
    select({probe("cell")});
    // Index 2 is the place right after Position and Layout, where a section for the child of a
    // flex or grid box stands.
    EXPECT_EQ(sections()[2], "Grid child");
    select({probe("free")});
    EXPECT_EQ(sections()[2], "Appearance") << "out of flow: no grid child section";
    select({probe("inst")});
    EXPECT_EQ(sections().front(), "Component");
    select({});
    EXPECT_EQ(sections(), (std::vector<std::string>{"Canvas"}));
    // The lookup finds a section that is hidden at the moment: no flex child is selected here.
    EXPECT_NE(panel().section_titled("Flex child"), nullptr);
    EXPECT_EQ(panel().section_titled("Canvas"), nullptr) << "not a section of a selection";
}

TEST_F(DesignPanel, TheBodysScrollSurvivesASelectionChange) {
    // So low that the sections cannot fit, since without overflow there would be nothing to
    // scroll.
    window().resize(280, 260);
    // Two plain nodes with the same sections, so the change of selection gives no reason to move
    // the content.
    const std::vector<NodeId> ids = add(R"(<div style="width: 10px"></div><div style="width: 20px"></div>)");
    select({ids[0]});
    auto* scroll = inspector_->findChild<QAbstractScrollArea*>("inspector-scroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60) << "the sections overflow the panel";
    // A negative y turns the wheel towards the user, which scrolls down.
    ui_test::wheel(scroll->viewport(), QPoint(0, -240));
    settle();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    select({ids[1]});
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(DesignPanel, AHundredSelectionChangesRebuildNoTokenGroup) {
    (void)editor_->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
        // A copy of the theme is changed and then set back as a whole, inside one theme edit.
        design_core::Theme theme = doc.theme();
        theme.set("--color-brand", "#ff0000");
        theme.set("--spacing-4", "16px");
        doc.set_theme(theme);
        return design_core::Unit{};
    });
    const std::vector<NodeId> ids = add(R"(<div></div><div></div>)");
    // Lets the panel build its groups for the new theme before the count is taken; otherwise that
    // build would be blamed on the selections.
    settle();
    const std::uint64_t builds = panel().tokens().builds();
    for (int i = 0; i < 100; ++i) select({ids[static_cast<std::size_t>(i % 2)]});
    EXPECT_EQ(panel().tokens().builds(), builds);
    // Shows that groups do exist, so the equal counts above are not those of a panel that never
    // built any. The spacing token must be in the size group, apart from the colour.
    ASSERT_NE(panel().tokens().group(design_core::TokenKind::Size), nullptr);
    EXPECT_EQ(panel().tokens().group(design_core::TokenKind::Size)->front().first, "--spacing-4");
}

// A colour row of its own over the core: what its Field shows and what a drag in its picker writes.
TEST_F(DesignPanel, AColourRowShowsHexAndADragInItsPickerIsOneStep) {
    // Holds none of the panel's sections: the test puts in the one row it wants to look at.
    auto* bare = new Inspector(Inspector::Bare{}, editor_, &window());
    inspector::Section* section = bare->section("Fill");
    section->add_row(inspector::color_field(*bare, "background-color"));
    // Only as part of the shown window can the row be seen and take input.
    window().layout()->addWidget(bare);
    // The delimiter `html` is needed because the style holds `)` right before a quote, which would
    // end a plain raw string there.
    const NodeId box = add(R"html(<div data-probe="box" style="width: 10px; background-color: rgba(255, 0, 0, 0.5)"></div>)html").front();
    select({box});
    auto fill = bare->fields_of("fill");
    ASSERT_EQ(fill.size(), 1u);
    // The alpha becomes the last two digits: 0.5 * 255 = 127.5, rounded to 128, which is 80 in
    // hex.
    EXPECT_EQ(fill[0]->input()->text(), "#FF000080");
    type_into(fill[0]->input(), "#00ff00");
    // Typed in small letters, stored in capitals.
    EXPECT_EQ(editor_->document.get(box)->style.get("background-color"), "#00FF00");
    // Searched below `bare`, since the fixture's own panel has a picker of the same name.
    auto* picker = bare->findChild<controls::ColorPicker*>("color-picker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->color().has_value());
    EXPECT_EQ(controls::color_values::hex(*picker->color()), "#00FF00");
    ui_test::click(picker);
    QWidget* hue = picker->popup()->findChild<QWidget*>("color-hue");
    // Counted after the typed colour, which made its own step, so the drag alone is measured.
    const std::size_t steps = depth();
    ui_test::press(hue, Qt::LeftButton, QPoint(10, 8));
    for (int i = 1; i <= 30; ++i) {
        clock_->set(Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(i * 33));
        // Moves only along the hue strip, from x 10 to 190, where the release follows.
        ui_test::hover(hue, QPoint(10 + i * 6, 8));
        settle();
    }
    ui_test::release(hue, Qt::LeftButton, QPoint(190, 8));
    settle();
    EXPECT_EQ(depth(), steps + 1);
    // The key names the edited property, so the drag is seen to have gone to this row's property.
    EXPECT_EQ(editor_->last_edit ? editor_->last_edit->key : "", "color:background-color");
    ASSERT_TRUE(ui_test::key("escape").ok());
    // The field must show the stored value in the form that shown_color gives it.
    EXPECT_EQ(fill[0]->input()->text().toStdString(),
              inspector::shown_color(editor_->document.get(box)->style.get("background-color").value_or("")));
}

TEST_F(DesignPanel, ConnectAgentOpensTheConnectionDialogInItsWindow) {
    // A window of its own: the dialog opens in the root of the window where the button was
    // clicked.
    kit::WindowRoot root;
    root.setObjectName("root");
    // The window answers "Connect Agent…" as a design window's shell does.
    actions::on(&root, actions::ActionId::ShowMcpInfo, [&root] { (void)workspace::show_mcp_dialog(root); });
    auto* inspector = new Inspector(editor_, nullptr, {}, &root);
    root.set_content(inspector);
    root.resize(1000, 700);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    settle();
    // Searched from this root, because the fixture's inspector has a button of the same name in
    // another window.
    auto* connect = root.findChild<QWidget*>("connect-agent");
    ASSERT_NE(connect, nullptr);
    ASSERT_TRUE(connect->isVisible());
    ui_test::click(connect);
    settle();
    auto* dialog = root.findChild<QWidget*>("mcp-dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DesignPanel, Pictures) {
    // A name too long for a panel of 280 px, to show how the header deals with it.
    const NodeId box = add(R"(<div data-probe="box" data-name="Hero section with a long name" style="width: 120px"></div>)").front();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        select({});
        ui_test::shoot(&window(), name + "-empty");
        select({box});
        ui_test::shoot(&window(), name + "-one-node");
        ui_test::click(shown("inspector-name"), 2);
        settle();
        ui_test::shoot(&window(), name + "-renaming");
        // Leaves the rename with the name unchanged, so both modes show the same document.
        ASSERT_TRUE(ui_test::key("escape").ok());
        settle();
        // The canvas colour and its picker show only while nothing is selected.
        select({});
        ui_test::click(find("color-picker"));
        settle();
        ui_test::shoot(&window(), name + "-picker-open");
        // Closes the popup, so that it is not in the way of the next mode's pictures.
        ASSERT_TRUE(ui_test::key("escape").ok());
        settle();
    }
}

}  // namespace
}  // namespace olvik
