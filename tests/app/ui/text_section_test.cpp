// The Text section of the Design panel under real input: the style toggles, alignment, case, wrap,
// truncation, line style, variants and direction as the first node shows them and as clicks write them;
// vertical alignment over boxes of three displays in one step; the font selects over a theme with font
// tokens; More Options kept across selections; pictures of the section and of the filtered family list.

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/async/clock.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/inspector/typography/fonts.h"
#include "app/look/palette.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::click;
using ui_test::settle;

// An inspector alone in a 300×1100 window over an editor with a fixed font list and a clock that
// stands still. A test adds HTML with open, selects nodes by their data-probe names, presses
// controls by object name, and then reads two sides: what the panel shows (lit, label, shown) and
// what the document holds (declared, depth).
class TextSection : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        // The five names are what the family list is checked against: "dejavu s" must match three
        // of them, and the one starting with a dot must stay out of the list.
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", ".Hidden UI",
                                                                      "DejaVu Serif", "Open Sans"}});
        clock_ = std::make_shared<async::FakeClock>();
        // Installed before the inspector is built, so the panel runs on the fake time from its
        // first moment.
        async::install_clock(clock_);
        clock_->set(Instant{} + std::chrono::hours(1));
        QWidget& w = window(QSize(300, 1100));
        auto* column = new QVBoxLayout(&w);
        column->setContentsMargins(0, 0, 0, 0);
        inspector_ = new Inspector(editor_, nullptr, [] {}, nullptr, &w);
        column->addWidget(inspector_);
        show();
    }
    void TearDown() override {
        palette::apply(kit::Mode::Light);
        // The base tears down while the fake clock is still installed; the clock is withdrawn
        // last.
        UiTest::TearDown();
        async::install_clock(nullptr);
    }

    // Appends the HTML at the top level. The document is changed and announced while the Update is
    // alive. A failed ASSERT leaves just this helper, so the test itself goes on and later probes
    // report what is missing.
    void open(std::string_view html) {
        Editor::Update update(*editor_);
        auto ids = design_core::ops::insert_html(editor_->document, std::nullopt, design_core::ops::InsertMode::Append, html, {0, 0});
        ASSERT_TRUE(ids.ok()) << html;
        editor_->changed();
    }
    // Finds a node by its data-probe attribute, the first match winning, so names must be unique
    // within a test. An unknown name records a failure and gives a default NodeId.
    NodeId probe(std::string_view name) {
        for (NodeId id : editor_->document.nodes().keys())
            if (const design_core::Node* node = editor_->document.get(id); node && node->attr("data-probe") == name) return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    // The order of names counts: the panel shows the values of the first node, while a click
    // writes to the whole selection. Settling lets the panel follow the selection before it is
    // read.
    void select(std::vector<std::string_view> names) {
        std::vector<NodeId> ids;
        for (std::string_view name : names) ids.push_back(probe(name));
        editor_->select(std::move(ids));
        settle();
    }
    // Searches the whole window for a visible widget of that object name. Hidden widgets of the
    // same name are passed over, and null is the answer tests use for "not offered".
    QWidget* shown(const QString& id) {
        for (QWidget* w : inspector_->window()->findChildren<QWidget*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // A control that is not shown counts as not lit, so where its presence matters it has to be
    // checked through shown as well.
    bool lit(const QString& id) {
        QWidget* w = shown(id);
        return w != nullptr && w->property("highlighted").toBool();
    }
    // Reads the node's own declaration, not the computed style. "-" stands for no declaration,
    // which keeps a removed property apart from one written as "none" or "normal".
    std::string declared(std::string_view name, std::string_view property) {
        return editor_->document.get(probe(name))->style.get(property).value_or("-");
    }
    // Tests compare this before and after an action, so the steps a fixture may have made do not
    // matter.
    std::size_t depth() const { return editor_->document.undo_steps().size(); }
    // Looks the control up anew on each call, because an earlier click may have rebuilt the rows,
    // and brings it into view before clicking.
    void press(const QString& id) {
        QWidget* w = shown(id);
        ASSERT_NE(w, nullptr) << id.toStdString();
        reveal(w);
        click(w);
        settle();
    }
    // Scrolled into view, as a person would bring it.
    void reveal(QWidget* w) {
        if (auto* scroll = inspector_->findChild<QScrollArea*>("inspector-scroll")) {
            // Keeps 8 pixels around the widget; the settle after it lets the scroll take effect
            // before a click is aimed.
            scroll->ensureWidgetVisible(w, 8, 8);
            settle();
        }
    }
    // Clicks the popup open first, since the entry is then chosen by its label from the open menu.
    void pick(const QString& popup, const char* label) {
        press(popup);
        auto chosen = ui_test::choose_menu(label);
        ASSERT_TRUE(chosen.ok()) << label << ": " << chosen.error();
        settle();
    }
    // "(hidden)" is kept apart from an empty label, which is a real answer: a line clamp of 7
    // matches no entry and shows "".
    QString label(const QString& id) {
        auto* popup = qobject_cast<inspector::Popup*>(shown(id));
        return popup != nullptr ? popup->label() : QStringLiteral("(hidden)");
    }
    // Clicks the toggle just when the state differs, so calling it twice is harmless, and checks
    // that the click worked.
    void expand(bool on) {
        if (inspector_->expanded("text") != on) press(QStringLiteral("more-text"));
        ASSERT_EQ(inspector_->expanded("text"), on);
    }
    QLineEdit* family_input() { return qobject_cast<QLineEdit*>(shown("font-family-input")); }
    // Replaces the text of the family line and leaves it unconfirmed: the caller presses Enter or
    // Escape, or moves the focus, to settle what happens to it.
    void type_family(const QString& text) {
        QLineEdit* input = family_input();
        ASSERT_NE(input, nullptr);
        reveal(input);
        click(input);
        input->selectAll();
        ui_test::type(text);
        settle();
    }

    EditorHandle editor_;
    std::shared_ptr<async::FakeClock> clock_;
    Inspector* inspector_ = nullptr;
};

TEST_F(TextSection, StyleTogglesShowTheFirstNodeAndWriteOnePair) {
    open(R"(<div><p data-probe="oblique" style="font-style: oblique">A</p>)"
         R"(<p data-probe="under" style="text-decoration-line: underline">B</p>)"
         R"(<p data-probe="over" style="text-decoration-line: overline">C</p>)"
         R"(<p data-probe="spans"><span style="font-style: italic">all</span> <span style="font-style: italic">of it</span></p>)"
         R"(<p data-probe="some"><span style="font-style: italic">some</span> not</p></div>)");
    select({"oblique"});
    expand(true);
    // Oblique lights the italic toggle too, and switching it off writes "normal" instead of
    // removing the declaration.
    EXPECT_TRUE(lit("text-style-0"));
    press("text-style-0");
    EXPECT_EQ(declared("oblique", "font-style"), "normal");
    EXPECT_FALSE(lit("text-style-0"));

    select({"under"});
    EXPECT_TRUE(lit("text-style-1"));
    EXPECT_FALSE(lit("text-style-2"));
    EXPECT_NE(shown("decoration-style"), nullptr) << "an underline has its line style";
    // Underline and strikethrough share one property, so pressing the second replaces the first:
    // the result is "line-through", not "underline line-through".
    press("text-style-2");
    EXPECT_EQ(declared("under", "text-decoration-line"), "line-through");
    EXPECT_FALSE(lit("text-style-1"));
    EXPECT_TRUE(lit("text-style-2"));
    press("text-style-2");
    EXPECT_EQ(declared("under", "text-decoration-line"), "none") << "off writes none";

    select({"over"});
    EXPECT_FALSE(lit("text-style-1"));
    EXPECT_FALSE(lit("text-style-2"));
    EXPECT_EQ(shown("decoration-style"), nullptr) << "no line style for an overline";

    // The paragraph declares no font-style and a plain space sits between its two spans, yet the
    // toggle is lit because the spans agree.
    select({"spans"});
    EXPECT_TRUE(lit("text-style-0")) << "every span italic";
    select({"some"});
    EXPECT_FALSE(lit("text-style-0")) << "some spans italic: the node's own style decides";
}

TEST_F(TextSection, AlignmentCaseAndWrapFromTheComputedStyle) {
    open(R"(<div><p data-probe="start" style="text-align: start">A</p><p data-probe="end" style="text-align: end">B</p>)"
         R"(<p data-probe="just" style="text-align: justify; text-transform: capitalize; white-space: pre-line">C</p>)"
         R"(<p data-probe="plain">D</p></div>)");
    // The logical values light the buttons by position: start is 0, center 1, end 2 and justify 3.
    select({"start"});
    expand(true);
    EXPECT_TRUE(lit("text-align-0"));
    select({"end"});
    EXPECT_TRUE(lit("text-align-2"));
    select({"just"});
    EXPECT_TRUE(lit("text-align-3"));
    EXPECT_EQ(label("text-case"), "Title case");
    EXPECT_EQ(label("white-space"), "Keep spaces");
    // Two nodes with different styles are selected; the labels must come from "plain", the first
    // one.
    select({"plain", "end"});
    EXPECT_EQ(label("text-case"), "As typed");
    EXPECT_EQ(label("white-space"), "Wrap");
    press("text-align-1");
    EXPECT_EQ(declared("plain", "text-align"), "center");
    EXPECT_EQ(declared("end", "text-align"), "center") << "every selected node";
    const std::size_t before = depth();
    pick("text-case", "Uppercase");
    EXPECT_EQ(declared("plain", "text-transform"), "uppercase");
    pick("white-space", "Single line");
    EXPECT_EQ(declared("end", "white-space"), "nowrap");
    EXPECT_EQ(label("white-space"), "Single line");
    // Two picks over two nodes are two steps: one for each pick, not one for each node.
    EXPECT_EQ(depth(), before + 2);
}

TEST_F(TextSection, TruncateShowsTheLineCountAndWritesItsPairs) {
    open(R"(<div><p data-probe="three" style="-webkit-line-clamp: 3">A</p><p data-probe="two" style="-webkit-line-clamp: +2">B</p>)"
         R"(<p data-probe="seven" style="-webkit-line-clamp: 7">C</p><p data-probe="ellipsis" style="text-overflow: ellipsis">D</p>)"
         R"(<p data-probe="none">E</p><p data-probe="kept" style="line-clamp: 5; text-overflow: ellipsis">F</p></div>)");
    select({"three"});
    expand(true);
    // What the popup shows for different spellings: "+2" reads as the number 2, 7 has no entry and
    // gives an empty label, and an ellipsis without a clamp counts as one line.
    const std::vector<std::pair<const char*, const char*>> shows{
        {"three", "Three lines"}, {"two", "Two lines"}, {"seven", ""}, {"ellipsis", "One line"}, {"none", "Never"}};
    for (const auto& [name, text] : shows) {
        select({name});
        EXPECT_EQ(label("truncate"), text) << name;
    }
    // Starts from a mix of declarations. Three lines writes the -webkit- clamp with its box
    // orientation and overflow, drops text-overflow, leaves the unprefixed line-clamp alone, and
    // does all this in one undo step.
    select({"kept"});
    const std::size_t before = depth();
    pick("truncate", "Three lines");
    EXPECT_EQ(declared("kept", "-webkit-line-clamp"), "3");
    EXPECT_EQ(declared("kept", "-webkit-box-orient"), "vertical");
    EXPECT_EQ(declared("kept", "overflow"), "hidden");
    EXPECT_EQ(declared("kept", "text-overflow"), "-");
    EXPECT_EQ(declared("kept", "line-clamp"), "5") << "kept";
    EXPECT_EQ(depth(), before + 1);
    // One line, then Never: no nowrap is left behind.
    pick("truncate", "One line");
    EXPECT_EQ(declared("kept", "white-space"), "nowrap");
    EXPECT_EQ(label("truncate"), "One line");
    pick("truncate", "Never");
    EXPECT_EQ(declared("kept", "white-space"), "-");
    EXPECT_EQ(declared("kept", "overflow"), "-");
    EXPECT_EQ(label("truncate"), "Never");
    // With the nowrap gone, the wrap popup no longer reads "Single line".
    EXPECT_EQ(label("white-space"), "Wrap");
}

TEST_F(TextSection, VariantsLineStyleAndDirection) {
    open(R"(<div><p data-probe="caps" style="font-variant-caps: all-small-caps; text-decoration-line: underline; text-decoration-style: wavy">A</p>)"
         R"(<p data-probe="nums" style="font-variant-numeric: oldstyle-nums">B</p>)"
         R"(<div style="direction: rtl"><p data-probe="inner">C</p></div></div>)");
    select({"caps"});
    expand(true);
    EXPECT_TRUE(lit("font-variants-1"));
    EXPECT_EQ(label("decoration-style"), "Wavy");
    // Switching small caps off removes the declaration, unlike italic, which writes "normal".
    press("font-variants-1");
    EXPECT_EQ(declared("caps", "font-variant-caps"), "-");
    pick("decoration-style", "Solid");
    EXPECT_EQ(declared("caps", "text-decoration-style"), "solid");
    select({"nums"});
    // Old-style figures are not tabular ones, so the toggle starts unlit and its first press
    // replaces the value; the second removes it.
    EXPECT_FALSE(lit("font-variants-0"));
    press("font-variants-0");
    EXPECT_EQ(declared("nums", "font-variant-numeric"), "tabular-nums") << "the whole declaration replaced";
    press("font-variants-0");
    EXPECT_EQ(declared("nums", "font-variant-numeric"), "-");
    EXPECT_TRUE(lit("direction-0"));
    press("direction-1");
    EXPECT_EQ(declared("nums", "direction"), "rtl");
    EXPECT_TRUE(lit("direction-1"));
    // The direction buttons are a choice, not toggles: pressing the lit one changes nothing.
    press("direction-1");
    EXPECT_EQ(declared("nums", "direction"), "rtl");
    press("direction-0");
    // Left to right is what this node has without a declaration, so choosing it removes the
    // property instead of writing "ltr".
    EXPECT_EQ(declared("nums", "direction"), "-");
    // Under an rtl parent, Left to right must say so.
    select({"inner"});
    press("direction-0");
    EXPECT_EQ(declared("inner", "direction"), "ltr");
    // Computed styles come from the layout, which has to catch up with the edit first.
    editor_->ensure_layout();
    EXPECT_FALSE(editor_->layout->computed(probe("inner"))->text.text_extras().rtl);
}

// The same "bottom" needs another property on each display: align-content on a block,
// justify-content on a flex column, align-items on a grid. One click has to choose per node and
// still make a single undo step.
TEST_F(TextSection, OneBottomClickOverThreeDisplaysIsOneStep) {
    open(R"(<div><p data-probe="block">A</p><div data-probe="col" style="display: flex; flex-direction: column">B</div>)"
         R"(<div data-probe="grid" style="display: grid">C</div></div>)");
    select({"block", "col", "grid"});
    EXPECT_TRUE(lit("text-valign-0"));
    const std::size_t before = depth();
    press("text-valign-2");
    EXPECT_EQ(depth(), before + 1);
    EXPECT_EQ(declared("block", "align-content"), "end");
    EXPECT_EQ(declared("col", "justify-content"), "flex-end");
    EXPECT_EQ(declared("grid", "align-items"), "end");
    EXPECT_EQ(declared("block", "display"), "-") << "nothing else";
    EXPECT_TRUE(lit("text-valign-2"));
    press("text-valign-0");
    // Going back to the top differs as well: the block loses its declaration, while the column
    // gets an explicit flex-start.
    EXPECT_EQ(declared("block", "align-content"), "-");
    EXPECT_EQ(declared("col", "justify-content"), "flex-start");
}

TEST_F(TextSection, MoreOptionsStaysForTheNextTextSelection) {
    open(R"(<div data-probe="box"><p data-probe="a">A</p><p data-probe="b">B</p></div>)");
    select({"a"});
    for (const char* id : {"font-family-input", "font-weight", "field-font-size", "field-line-height", "field-letter-spacing",
                           "text-align", "text-style", "text-valign", "field-text-color", "text-case"})
        EXPECT_NE(shown(id), nullptr) << id;
    // The controls behind More Options: absent until the section is expanded.
    for (const char* id : {"field-word-spacing", "field-text-indent", "white-space", "truncate", "font-variants", "direction"})
        EXPECT_EQ(shown(id), nullptr) << id;
    expand(true);
    // Selecting a frame in between takes the section away, so the expanded state has to outlive
    // its widgets.
    select({"box"});
    EXPECT_EQ(shown("section-text"), nullptr) << "a frame has no Text section";
    select({"b"});
    for (const char* id : {"field-word-spacing", "field-text-indent", "white-space", "truncate", "font-variants", "direction"})
        EXPECT_NE(shown(id), nullptr) << id;
}

TEST_F(TextSection, FontSelectsOverAThemeWithFontTokens) {
    design_core::Theme theme;
    // Two tokens that share the "--font-" start. The weight is no family: after "heading" the list
    // goes straight on to the node's own font.
    theme.set("--font-heading", "\"DejaVu Serif\", serif");
    theme.set("--font-weight-bold", "700");
    editor_->document.set_theme(std::move(theme));
    open(R"(<div><p data-probe="brand" style="font-family: 'Brand Grotesk', serif; font-weight: 450">A</p>)"
         R"(<p data-probe="medium" style="font-weight: 550">B</p><p data-probe="bold" style="font-weight: bold">C</p>)"
         R"(<p data-probe="span"><span style="font-weight: 600">D</span></p></div>)");
    select({"brand"});
    auto* select_widget = inspector_->findChild<inspector::typography::FamilySelect*>("font-family-select");
    ASSERT_NE(select_widget, nullptr);
    const QStringList items = select_widget->model()->stringList();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0], QString::fromUtf8("heading \u00B7 token"));
    // The node's family is listed although it is not among the editor's five, so that the list can
    // show it.
    EXPECT_EQ(items[1], "Brand Grotesk");
    EXPECT_EQ(items[2], "system-ui");
    EXPECT_FALSE(items.contains(".Hidden UI"));
    EXPECT_EQ(family_input()->text(), "Brand Grotesk");
    EXPECT_EQ(family_input()->placeholderText(), "Font");
    // A weight between two names shows the lighter one: 450 reads Regular and 550 Medium. The
    // keyword bold reads as Bold, and a paragraph without a weight takes it from its span.
    EXPECT_EQ(label("font-weight"), "Regular");
    const std::vector<std::pair<const char*, const char*>> weights{{"medium", "Medium"}, {"bold", "Bold"}, {"span", "Semibold"}};
    for (const auto& [name, shows] : weights) {
        select({name});
        EXPECT_EQ(label("font-weight"), shows) << name;
    }
    select({"brand"});
    type_family("Open Sans");
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    // The whole list is replaced by the quoted name; the old "serif" fallback goes.
    EXPECT_EQ(declared("brand", "font-family"), "\"Open Sans\"");
    EXPECT_EQ(family_input()->text(), "Open Sans");
    // Text naming no family writes nothing, and leaving it shows the family again.
    const std::size_t before = depth();
    type_family("No Such Face");
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_EQ(depth(), before);
    // Moves the focus off the line, which is what makes it restore the family.
    inspector_->setFocus();
    settle();
    EXPECT_EQ(family_input()->text(), "Open Sans");
    // Escape brings it back too, the line keeping the focus.
    type_family("zzz");
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    EXPECT_EQ(family_input()->text(), "Open Sans");
    EXPECT_TRUE(family_input()->hasFocus());
    type_family(QString::fromUtf8("heading \u00B7 token"));
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    // Choosing the token entry links the property to the token instead of copying its value.
    EXPECT_EQ(editor_->document.get(probe("brand"))->style.token_for("font-family"), std::optional<std::string>("--font-heading"));
    EXPECT_EQ(family_input()->text(), QString::fromUtf8("heading \u00B7 token"));
    pick("font-weight", "Black");
    EXPECT_EQ(declared("brand", "font-weight"), "900");
    EXPECT_EQ(label("font-weight"), "Black");
    // The items stay as they were through a change that leaves them alone.
    const std::uint64_t set = select_widget->items_set();
    press("text-align-1");
    EXPECT_EQ(select_widget->items_set(), set);
}

TEST_F(TextSection, FamilyListFilteredByTyping) {
    open(R"(<p data-probe="t" style="font-family: 'DejaVu Sans'">Hello</p>)");
    select({"t"});
    // The one match, "DejaVu Sans Mono", holds the text at its end, so a match on the beginning of
    // names would find nothing.
    type_family("Mono");
    auto* select_widget = inspector_->findChild<inspector::typography::FamilySelect*>("font-family-select");
    QCompleter* completer = select_widget->completer();
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionCount(), 1);
    type_family("dejavu s");
    EXPECT_EQ(completer->completionCount(), 3) << "any part of a name, in any case";
    // The matches keep the editor's order, Sans, Sans Mono, Serif, so two steps down land on the
    // second.
    ASSERT_TRUE(ui_test::key("down").ok());
    ASSERT_TRUE(ui_test::key("down").ok());
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_EQ(declared("t", "font-family"), "\"DejaVu Sans Mono\"");
}

TEST_F(TextSection, Pictures) {
    open(R"(<p data-probe="t" style="font-family: 'DejaVu Sans'; font-size: 18px; font-weight: 600; text-decoration-line: underline; text-align: center">Hello</p>)");
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        select({"t"});
        // The light round leaves the section expanded, so the dark one has to collapse it first.
        expand(false);
        if (auto* scroll = inspector_->findChild<QScrollArea*>("inspector-scroll")) {
            scroll->ensureWidgetVisible(shown("section-text"), 0, 0);
            settle();
        }
        ui_test::shoot(&window(), "text-" + name + "-collapsed");
        expand(true);
        ui_test::shoot(&window(), "text-" + name + "-expanded");
        type_family("Sans");
        ui_test::shoot(&window(), "text-" + name + "-family-filtered");
        // Escape drops the typed "Sans" and moving the focus leaves the line, so the next round
        // starts from the same state.
        ASSERT_TRUE(ui_test::key("escape").ok());
        inspector_->setFocus();
        settle();
    }
}

}  // namespace
}  // namespace olvik
