// The theme panel in the workspace of a 1440×860 window root, with real input through the window: when
// it synchronises (counted), the picks of its colour pickers and their undo grouping, the grouped rows and
// their previews, editing names and values in place, the add, duplicate, delete and select actions, and
// pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QHelpEvent>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/controls/color_picker.h"
#include "app/editor/edits.h"
#include "app/export/html_export.h"
#include "app/file/import.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/panels/theme_edits.h"
#include "app/panels/theme_panel.h"
#include "app/panels/theme_rows.h"
#include "app/workspace/workspace.h"
#include "design-core/color/color.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/tokens.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using design_core::NodeId;
using design_core::TokenKind;
using theme_panel::Preview;
using theme_panel::ThemePanel;
using theme_panel::GroupHeader;
using theme_panel::TokenRow;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Runs the theme panel inside a real workspace window. SetUp makes the editor and the fake clock,
// but the window appears with open(), so a test can put tokens and layers in place before the
// panel reads them. After that a test acts through clicks and keys, or through the panel's own
// methods, settles, and compares the document with what the rows show.
class ThemePanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        // Time stands at 1000 s and moves when a test sets it, which makes the undo merge window
        // exact.
        clock_->set(Instant{} + 1000s);
    }
    void TearDown() override {
        // The window goes first, with the fake clock still installed, and settle then runs what
        // its deletion left pending. A test that opened no window deletes null here, which is
        // harmless.
        delete window_;
        window_ = nullptr;
        settle();
        async::install_clock(nullptr);
        palette::apply(kit::Mode::Light);
    }

    // Tokens set without an undo step.
    void set_tokens(const Pairs& tokens) {
        // The Update spans both the writes and the announcement. With the window open, this helper
        // also plays a change that comes from outside the panel. A refused token leaves the helper
        // before changed() is reached.
        Editor::Update update(*editor_);
        for (const auto& [name, value] : tokens) ASSERT_TRUE(design_core::ops::set_token(editor_->document, name, value));
        editor_->changed();
    }
    // Nodes made from HTML at the top level of the current page, without an undo step.
    std::vector<NodeId> insert(const std::string& html) {
        Editor::Update update(*editor_);
        auto made = design_core::ops::insert_html(editor_->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                  html, design_core::Point{0, 0});
        EXPECT_TRUE(made.ok());
        editor_->changed();
        // A failure is recorded above and gives an empty list, so a caller that takes front()
        // relies on the HTML being accepted.
        return made.ok() ? made.value() : std::vector<NodeId>{};
    }
    // The workspace with the Theme tab open.
    void open(bool theme_tab = true) {
        window_ = new kit::WindowRoot;
        workspace_ = new workspace::Workspace(editor_, window_);
        // The workspace is handed to the window, and TearDown deletes the window alone.
        window_->set_content(workspace_);
        window_->resize(1440, 860);
        window_->show();
        window_->activateWindow();
        // Input goes through the window, so it has to be on screen before the first click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        settle();
        if (theme_tab) click(find("left-tab-Theme"));
        settle();
    }
    // Reachable whichever tab is open, so tests can read its counters while it is hidden.
    ThemePanel* panel() { return workspace_->theme_panel(); }
    // A missing row is a failure here. Tests that expect a row to be gone ask the list itself,
    // which gives null.
    TokenRow* row(const std::string& name) {
        TokenRow* found = panel()->list()->row(name);
        EXPECT_NE(found, nullptr) << "no row " << name;
        return found;
    }
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    // The value as written in the theme, copied into a string of its own; nullopt when there is no
    // such token.
    std::optional<std::string> value(std::string_view name) {
        const auto found = editor_->document.theme().get(name);
        return found ? std::optional(std::string(*found)) : std::nullopt;
    }
    // The names come in theme order, so comparing the list also checks that a rename keeps the
    // token's place and that a new token goes to the end.
    std::vector<std::string> names() {
        std::vector<std::string> all;
        for (const auto& token : editor_->document.theme().tokens) all.push_back(token.name);
        return all;
    }
    std::size_t undo_steps() { return editor_->document.undo_steps().size(); }
    // Right-clicks the row and leaves its menu open. The caller has to close it, by choosing an
    // entry or with Escape, before it works with another row.
    QMenu* open_menu(const std::string& name) {
        click(row(name), 1, Qt::RightButton);
        auto* menu = panel()->findChild<QMenu*>("token-menu");
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    QAction* entry(QMenu* menu, const char* label) {
        for (QAction* action : menu->actions())
            if (plain_label(action->text()) == label) return action;
        ADD_FAILURE() << "no entry " << label;
        return nullptr;
    }
    // A person's colour in the picker of a token.
    void pick(const std::string& name, kit::Hsla color) {
        // Raises the picker's change signal directly, without opening its popup, so the panel
        // handles it as it would a drag. Hue, saturation, lightness and alpha all run from 0 to 1.
        controls::ColorPicker* picker = panel()->picker(name);
        ASSERT_NE(picker, nullptr) << name;
        emit picker->changed(color);
        settle();
    }
    // The name cell of a row double-clicked, `text` typed over the selected text, then `keys`.
    void rename(const std::string& name, const QString& text, const char* keys = "enter") {
        // The double click opens the edit with its text selected, so typing replaces it. With null
        // keys the edit stays open, which tests use to see what another action does to it.
        click(row(name)->name_cell(), 2);
        ASSERT_TRUE(panel()->editing().has_value());
        type(text);
        if (keys != nullptr) {
            ASSERT_TRUE(key(keys).ok());
        }
        settle();
    }
    // Works like rename but on the value cell, and confirms with Enter in all cases.
    void edit_value(const std::string& name, const QString& text) {
        click(row(name)->value_cell(), 2);
        ASSERT_TRUE(panel()->editing().has_value());
        type(text);
        ASSERT_TRUE(key("enter").ok());
        settle();
    }

    std::shared_ptr<async::FakeClock> clock_;
    EditorHandle editor_;
    kit::WindowRoot* window_ = nullptr;
    workspace::Workspace* workspace_ = nullptr;
};

// Compares the four parts one by one. The hue is not wrapped around, so 0.9999 and 0 would count
// as far apart although both are red; expected hues should sit on the side the picker gives.
void expect_near(const kit::Hsla& got, const kit::Hsla& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.h, want.h, tolerance);
    EXPECT_NEAR(got.s, want.s, tolerance);
    EXPECT_NEAR(got.l, want.l, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

// ---- Texts, labels and names ----

TEST(ThemePanelTexts, CountsUsersLabelsAndNames) {
    EXPECT_EQ(theme_panel::count_text(0), "No tokens");
    EXPECT_EQ(theme_panel::count_text(1), "1 token");
    EXPECT_EQ(theme_panel::count_text(12), "12 tokens");
    EXPECT_EQ(theme_panel::users_text(0), "Not used yet");
    EXPECT_EQ(theme_panel::users_text(1), "Used by 1 layer");
    EXPECT_EQ(theme_panel::users_text(3), "Used by 3 layers");
    // Without users the entry has no number; its row's menu shows it disabled.
    EXPECT_EQ(theme_panel::select_users_text(0), "Select Layers Using It");
    EXPECT_EQ(theme_panel::select_users_text(1), "Select 1 Layer Using It");
    EXPECT_EQ(theme_panel::select_users_text(2), "Select 2 Layers Using It");
    // In the order of theme_panel::KINDS, because the loop pairs them by index. A kind added to
    // that table needs its label at the same place here.
    const std::vector<std::string> menu = {"Color", "Font", "Font size", "Font weight", "Line height", "Letter spacing",
                                           "Spacing", "Radius", "Shadow", "Size", "Opacity", "Token"};
    for (std::size_t i = 0; i < theme_panel::KINDS.size(); ++i)
        EXPECT_EQ(theme_panel::menu_label(theme_panel::KINDS[i].kind), menu[i]);
    struct Case {
        const char* name;
        TokenKind kind;
        const char* label;
    };
    // The prefix that goes is the one belonging to the kind, and it goes just when something is
    // left: "--color-" stays "color-". A line height named under "--text-" keeps its whole name,
    // and all leading dashes are dropped, so "----x" becomes "x".
    for (const Case& c : {Case{"--color-brand", TokenKind::Color, "brand"},
                          Case{"--brand", TokenKind::Color, "brand"},
                          Case{"--color-", TokenKind::Color, "color-"},
                          Case{"--font-weight-bold", TokenKind::FontWeight, "bold"},
                          Case{"--text-sm--line-height", TokenKind::LineHeight, "text-sm--line-height"},
                          Case{"--spacing-4", TokenKind::Spacing, "4"},
                          Case{"--new", TokenKind::Other, "new"},
                          Case{"----x", TokenKind::Other, "x"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(theme_panel::short_label(c.name, c.kind), c.label);
    }
    // The dashes are added when they were not typed, so both spellings name the same token.
    EXPECT_EQ(theme_panel::typed_name("accent"), "--accent");
    EXPECT_EQ(theme_panel::typed_name("--accent"), "--accent");
    const std::vector<design_core::Token> tokens{{"--space", "4px"}, {"--space-2", "8px"}};
    // The plain name and "-2" are both taken, so the count goes on to 3. With true, a name that is
    // free is returned as it is, without a number.
    EXPECT_EQ(theme_panel::free_name(tokens, "--space", false), "--space-3");
    EXPECT_EQ(theme_panel::free_name(tokens, "--color-new", true), "--color-new");
}

TEST(ThemePanelPreviews, TheTableOfKinds) {
    design_core::Theme theme;
    theme.set("--base", "24px");
    theme.set("--family", "\"Helvetica Neue\", Arial, sans-serif");
    const auto of = [&](std::string_view value, TokenKind kind) { return theme_panel::preview_of(theme, value, kind); };
    // Bars: a quarter of the length within 2 to 14 px, 6 px when not a length.
    EXPECT_FLOAT_EQ(of("0.5rem", TokenKind::Spacing).width, 2);
    // A quarter of 64 is 16, cut to 14. Likewise 0.5rem is 8 px and gives 2, and 2.5em is 40 px
    // and gives 10, both within the range.
    EXPECT_FLOAT_EQ(of("64px", TokenKind::Spacing).width, 14);
    EXPECT_FLOAT_EQ(of("auto", TokenKind::Spacing).width, 6);
    EXPECT_FLOAT_EQ(of("2.5em", TokenKind::Size).width, 10);
    EXPECT_EQ(of("64px", TokenKind::Size).shape, Preview::Shape::Bar);
    // Corners: a third within 0 to 6 px, also through var(); 3 px when not a length.
    EXPECT_FLOAT_EQ(of("var(--base)", TokenKind::Radius).radius, 6);
    // A third of 6 is 2. The 24 px behind var(--base) would give 8 and is cut to 6; a percentage
    // or a missing reference falls back to 3.
    EXPECT_FLOAT_EQ(of("6px", TokenKind::Radius).radius, 2);
    EXPECT_FLOAT_EQ(of("50%", TokenKind::Radius).radius, 3);
    EXPECT_FLOAT_EQ(of("var(--missing)", TokenKind::Radius).radius, 3);
    // Weights: a number, clamped for QFont; anything else 400.
    EXPECT_EQ(of("bold", TokenKind::FontWeight).weight, 400);
    EXPECT_EQ(of("700", TokenKind::FontWeight).weight, 700);
    // Spaces around the number are accepted. Numbers outside 1 to 1000 are cut to the nearer end,
    // so 1200 gives 1000 and -5 gives 1.
    EXPECT_EQ(of(" 650 ", TokenKind::FontWeight).weight, 650);
    EXPECT_EQ(of("1200", TokenKind::FontWeight).weight, 1000);
    EXPECT_EQ(of("-5", TokenKind::FontWeight).weight, 1);
    EXPECT_EQ(of("bold", TokenKind::FontWeight).text, "B");
    // Fonts: the first family of the resolved value; none for a generic one.
    EXPECT_EQ(of("var(--family)", TokenKind::FontFamily).family, std::optional<std::string>("Helvetica Neue"));
    // A generic family is no font to preview, so the family is empty while the sample text stays
    // "Ag".
    EXPECT_EQ(of("sans-serif", TokenKind::FontFamily).family, std::nullopt);
    EXPECT_EQ(of("x", TokenKind::FontFamily).text, "Ag");
    EXPECT_EQ(of("1.5", TokenKind::LineHeight).text, QString::fromUtf16(u"\u2195"));
    EXPECT_EQ(of("0.1em", TokenKind::LetterSpacing).text, QString::fromUtf16(u"\u2194"));
    EXPECT_EQ(of("14px", TokenKind::FontSize).text, "Aa");
    EXPECT_EQ(of("#fff", TokenKind::Color).shape, Preview::Shape::Picker);
    EXPECT_EQ(of("0 1px 2px black", TokenKind::Shadow).shape, Preview::Shape::Shadow);
    EXPECT_EQ(of("50%", TokenKind::Opacity).shape, Preview::Shape::Dot);
    EXPECT_EQ(of("x", TokenKind::Other).shape, Preview::Shape::Dot);
}

// ---- Synchronisation ----

TEST_F(ThemePanelTest, AnEditThatLeavesTheTokensRevisionTouchesNothingAndRendersNothing) {
    set_tokens({{"--color-brand", "#3366FF"}, {"--gap", "8px"}});
    const NodeId box = insert("<div style=\"width: 10px; padding: var(--gap)\"></div>").front();
    open();
    // The two counters are the measure of this test: syncs counts how often the panel read the
    // theme, renders how often it refreshed its rows.
    const std::uint64_t syncs = panel()->syncs();
    const std::uint64_t renders = panel()->renders();
    controls::ColorPicker* picker = panel()->picker("--color-brand");
    ASSERT_NE(picker, nullptr);
    // A copy, so the later comparison is with the old contents.
    const auto usage = panel()->usage();
    const std::uint64_t revision = editor_->document.tokens_revision();
    // Five edits of a property that names no token. The last writes 20 + 4 = 24 px, which is
    // checked below to prove that the edits did reach the document.
    for (int i = 0; i < 5; ++i) editor_->set_styles({box}, {{"width", std::to_string(20 + i) + "px"}});
    settle();
    ASSERT_EQ(editor_->document.tokens_revision(), revision) << "width edits leave the tokens";
    ASSERT_EQ(editor_->document.get(box)->style.get("width"), std::optional<std::string>("24px"));
    EXPECT_EQ(panel()->syncs(), syncs);
    EXPECT_EQ(panel()->renders(), renders);
    EXPECT_EQ(panel()->picker("--color-brand"), picker) << "the same picker";
    EXPECT_EQ(panel()->usage(), usage);
    panel()->ensure_synced();
    EXPECT_EQ(panel()->syncs(), syncs) << "called again with nothing moved";
    // A token edit syncs once and renders once; its row is updated in place.
    TokenRow* gap = row("--gap");
    // Together with the row pointer this shows that the value edit changed the existing row: no
    // row was made, and the one held before is still the one listed.
    const std::uint64_t made = panel()->list()->rows_made();
    panel()->set_value("--gap", "12px");
    settle();
    EXPECT_EQ(panel()->syncs(), syncs + 1);
    EXPECT_EQ(panel()->renders(), renders + 1);
    EXPECT_EQ(row("--gap"), gap);
    EXPECT_EQ(panel()->list()->rows_made(), made);
    EXPECT_EQ(gap->value_cell()->text(), "12px");
}

// Two imports that differ in the colour alone leave equal token revisions. A panel that compared
// nothing but the revision would go on showing the first page's red, so it also has to notice that
// the document is another one.
TEST_F(ThemePanelTest, AnotherDocumentOfEqualRevisionSyncs) {
    const auto page = [](const char* colour) {
        return file::import_page(std::string("<style>:root { --color-brand: ") + colour +
                                     "; }</style><div style=\"color: var(--color-brand)\">x</div>",
                                 std::nullopt, file::PagePlacement::Page, false);
    };
    file::import_html(*editor_, std::nullopt, page("#FF0000"));
    open();
    const std::uint64_t revision = editor_->document.tokens_revision();
    const std::uint64_t syncs = panel()->syncs();
    expect_near(*panel()->picker("--color-brand")->color(), {0, 1, 0.5f, 1});
    file::import_html(*editor_, std::nullopt, page("#0000FF"));
    editor_->changed();
    settle();
    // The premise of the test: with unequal revisions the sync below would prove nothing.
    ASSERT_EQ(editor_->document.tokens_revision(), revision) << "the fixture needs equal revisions";
    EXPECT_EQ(panel()->syncs(), syncs + 1);
    // Blue has hue 240 of 360 degrees, which is 2/3.
    expect_near(*panel()->picker("--color-brand")->color(), {2.0f / 3, 1, 0.5f, 1});
}

TEST_F(ThemePanelTest, HiddenItDoesNotSyncAndShownItSyncsOnce) {
    set_tokens({{"--gap", "8px"}});
    open();
    const std::uint64_t syncs = panel()->syncs();
    click(find("left-tab-Layers"));
    // The values run from 0px to 4px while another tab is open. The panel must read none of them,
    // then catch up with a single sync that shows the last.
    for (int i = 0; i < 5; ++i) set_tokens({{"--gap", std::to_string(i) + "px"}});
    settle();
    EXPECT_EQ(panel()->syncs(), syncs);
    click(find("left-tab-Theme"));
    EXPECT_EQ(panel()->syncs(), syncs + 1);
    EXPECT_EQ(row("--gap")->value_cell()->text(), "4px");
    click(find("left-tab-Layers"));
    click(find("left-tab-Theme"));
    EXPECT_EQ(panel()->syncs(), syncs + 1) << "nothing moved while hidden";
}

TEST_F(ThemePanelTest, AReferenceShowsItsTargetAndAPickWritesALiteral) {
    set_tokens({{"--base", "#FF0000"}, {"--color-brand", "var(--base)"}, {"--color-none", "var(--missing)"}});
    open();
    // The picker follows var(--base) to red, while the value cell goes on showing the reference
    // itself.
    expect_near(*panel()->picker("--color-brand")->color(), {0, 1, 0.5f, 1});
    EXPECT_FALSE(panel()->picker("--color-none")->color().has_value()) << "an unresolved value leaves it";
    EXPECT_EQ(row("--color-brand")->value_cell()->text(), "var(--base)") << "the value as written";
    // Hue 1/3 is pure green. The pick replaces the reference with a literal, and the token it
    // pointed at keeps its red.
    pick("--color-brand", {1.0f / 3, 1, 0.5f, 1});
    EXPECT_EQ(value("--color-brand"), "#00FF00");
    EXPECT_EQ(value("--base"), "#FF0000");
    // Below alpha 1: the rgba form of the colour's CSS.
    pick("--base", {0, 1, 0.5f, 0.5f});
    EXPECT_EQ(value("--base"), (design_core::Color{1, 0, 0, 0.5f}.to_css()));
    // At alpha 1 the pick was written as six hex digits; with alpha 0.5 the form changes to
    // rgba().
    EXPECT_TRUE(value("--base")->starts_with("rgba(")) << *value("--base");
}

// Picks merge into one undo step while they concern the same token, follow closely in time and
// have no other change between them. The test breaks these conditions one after another and counts
// the steps.
TEST_F(ThemePanelTest, PicksOfOneTokenWithinTheWindowAreOneUndoStep) {
    set_tokens({{"--color-a", "#000000"}, {"--color-b", "#000000"}});
    open();
    const std::size_t steps = undo_steps();
    for (int i = 1; i <= 5; ++i) {
        pick("--color-a", {0.1f * float(i), 1, 0.5f, 1});
        // The clock moves by hand, so the five picks lie exactly 100 ms apart however long the
        // test takes.
        clock_->set(clock_->now() + 100ms);
    }
    EXPECT_EQ(undo_steps(), steps + 1) << "five picks 100 ms apart";
    pick("--color-b", {0.5f, 1, 0.5f, 1});
    EXPECT_EQ(undo_steps(), steps + 2) << "another token";
    clock_->set(clock_->now() + 100ms);
    // Close enough in time to merge, but the pick of the other token lies between, so a new step
    // begins.
    pick("--color-a", {0.7f, 1, 0.5f, 1});
    EXPECT_EQ(undo_steps(), steps + 3) << "a change between ends the first step";
    clock_->set(clock_->now() + 2s);
    pick("--color-a", {0.8f, 1, 0.5f, 1});
    EXPECT_EQ(undo_steps(), steps + 4) << "past the merge window";
    // The steps are now: five picks of a, one of b, a at 0.7, a at 0.8. Three undos take back the
    // last three, which restores b and leaves a at its fifth pick.
    ASSERT_TRUE(editor_->undo());
    ASSERT_TRUE(editor_->undo());
    ASSERT_TRUE(editor_->undo());
    settle();
    EXPECT_EQ(value("--color-b"), "#000000");
    EXPECT_NE(value("--color-a"), "#000000");
    ASSERT_TRUE(editor_->undo());
    settle();
    EXPECT_EQ(value("--color-a"), "#000000") << "the five picks undo at once";
    EXPECT_FLOAT_EQ(panel()->picker("--color-a")->color()->l, 0) << "the undo shows in the picker";
    EXPECT_FLOAT_EQ(panel()->picker("--color-a")->color()->a, 1);
}

TEST_F(ThemePanelTest, DeletingTheSelectedTokenClearsTheSelection) {
    set_tokens({{"--gap", "8px"}, {"--pad", "4px"}});
    open();
    // A plain click selects the row without opening an edit.
    click(row("--gap"));
    EXPECT_EQ(panel()->selected(), std::optional<std::string>("--gap"));
    EXPECT_TRUE(row("--gap")->selected());
    QMenu* menu = open_menu("--gap");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose_menu("Delete").ok());
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"--pad"}));
    EXPECT_FALSE(panel()->selected().has_value());
    // Asked of the list itself, since the row helper would record a failure for the missing row.
    EXPECT_EQ(panel()->list()->row("--gap"), nullptr);
}

// The picker's popup dragged from a blue through grey (saturation 0) and back: the grey written on the
// way keeps the drag's hue, so it ends blue, not red.
TEST_F(ThemePanelTest, ADragThroughGreyAndBackEndsWithItsHue) {
    // 216 of 360 degrees is hue 0.6, the value held throughout the drag.
    set_tokens({{"--color-brand", "hsl(216deg 100% 50%)"}});
    open();
    controls::ColorPicker* picker = panel()->picker("--color-brand");
    ASSERT_NE(picker, nullptr);
    expect_near(*picker->color(), {0.6f, 1, 0.5f, 1});
    click(picker);
    QWidget* square = find("color-square");
    ASSERT_NE(square, nullptr);
    const int mid = square->height() / 2;
    const int right = square->width() - 1;
    // The press starts at the right edge, where the saturation is full; moving left along the
    // middle takes it down to grey.
    press(square, Qt::LeftButton, QPoint(right, mid));
    for (int x = right; x >= 0; x -= 8) {
        hover(square, QPoint(x, mid));
        // 16 ms between moves keeps the whole drag inside the merge window, so that it ends as one
        // undo step.
        clock_->set(clock_->now() + 16ms);
        // The panel writes the colour on every move and then sees its own change come back. A grey
        // read from its text has no hue and would turn the picker to 0, which is red.
        EXPECT_FLOAT_EQ(picker->color()->h, 0.6f) << "at " << x << ": " << *value("--color-brand");
    }
    // Steps of 8 reach 0 just when the width happens to fit, so the left edge is visited
    // explicitly. The way back does the same for the right edge.
    hover(square, QPoint(0, mid));
    EXPECT_FLOAT_EQ(picker->color()->h, 0.6f) << *value("--color-brand");
    // Grey means equal channels; red and blue may differ by one step of 255 through rounding.
    EXPECT_NEAR(design_core::Color::parse(*value("--color-brand")).value().r,
                design_core::Color::parse(*value("--color-brand")).value().b, 1.0f / 255)
        << "grey on the way: " << *value("--color-brand");
    for (int x = 0; x <= right; x += 8) {
        hover(square, QPoint(x, mid));
        clock_->set(clock_->now() + 16ms);
    }
    hover(square, QPoint(right, mid));
    release(square, Qt::LeftButton, QPoint(right, mid));
    settle();
    const design_core::Color ended = design_core::Color::parse(*value("--color-brand")).value();
    EXPECT_GT(ended.b, 0.9f) << *value("--color-brand");
    EXPECT_LT(ended.r, 0.1f) << *value("--color-brand");
    EXPECT_FLOAT_EQ(picker->color()->h, 0.6f);
    EXPECT_FLOAT_EQ(picker->color()->s, 1);
    ASSERT_TRUE(key("escape").ok());
    // The starting token was set without a step, so the drag is the single entry in the history.
    EXPECT_EQ(undo_steps(), 1u) << "the drag is one undo step";
    // Changes from elsewhere still show: an agent's value, then the undo of the drag.
    set_tokens({{"--color-brand", "#FF0000"}});
    settle();
    expect_near(*picker->color(), {0, 1, 0.5f, 1});
    // The red was set without a step, so this undo takes back the drag and shows the colour from
    // before it.
    ASSERT_TRUE(editor_->undo());
    settle();
    expect_near(*picker->color(), {0.6f, 1, 0.5f, 1});
    // A pick, then the same token typed: the typed value shows.
    pick("--color-brand", {0.3f, 1, 0.5f, 1});
    // The typed value belongs to the token the picker has just written; the picker must take it
    // and not hold on to its own last pick.
    edit_value("--color-brand", "#00FF00");
    expect_near(*picker->color(), {1.0f / 3, 1, 0.5f, 1});
}

// ---- The list ----

TEST_F(ThemePanelTest, NoTokensShowTheExplanationAndNoGroups) {
    open();
    EXPECT_EQ(panel()->header_text(), "No tokens");
    EXPECT_TRUE(panel()->list()->empty());
    // Kinds without tokens have no header at all, rather than a header counting 0.
    for (const auto& kind : theme_panel::KINDS) EXPECT_EQ(panel()->list()->group(kind.kind), nullptr);
    EXPECT_EQ(find("add-token")->toolTip(), "Add Token");
}

TEST_F(ThemePanelTest, GroupsInTheirOrderWithCountsLabelsAndTooltips) {
    // The spacing token comes first in the theme on purpose: groups follow their own order and the
    // theme's order holds within a group. "--primary" counts as a colour by its value, "--color-"
    // already by its name.
    set_tokens({{"--gap", "8px"}, {"--primary", "#3366FF"}, {"--color-", "red"}});
    open();
    EXPECT_EQ(panel()->header_text(), "3 tokens");
    auto* colors = panel()->list()->group(TokenKind::Color);
    auto* spacing = panel()->list()->group(TokenKind::Spacing);
    ASSERT_NE(colors, nullptr);
    ASSERT_NE(spacing, nullptr);
    EXPECT_LT(colors->y(), spacing->y()) << "Colors above Spacing";
    EXPECT_EQ(colors->count(), 2u);
    EXPECT_EQ(spacing->count(), 1u);
    EXPECT_EQ(row("--primary")->kind(), TokenKind::Color);
    EXPECT_EQ(row("--primary")->name_cell()->text(), "primary");
    EXPECT_EQ(row("--color-")->name_cell()->text(), "color-");
    EXPECT_EQ(row("--gap")->height(), theme_panel::row_height);
    EXPECT_LT(row("--primary")->y(), row("--color-")->y()) << "theme order inside a group";
    EXPECT_EQ(find("add-token-Colors")->toolTip(), "Add color");
    EXPECT_EQ(find("add-token-Spacing")->toolTip(), "Add spacing");
    // The id is "token-name-" followed by the full token name, hence the three dashes in a row.
    EXPECT_NE(find("token-name---gap"), nullptr);
    EXPECT_NE(find("token-value---gap"), nullptr);
    const NodeId used = insert("<div style=\"padding: var(--gap)\"></div>").front();
    (void)used;
    set_tokens({{"--gap", "10px"}});
    settle();
    EXPECT_EQ(row("--gap")->tooltip_text(), "--gap\nUsed by 1 layer");
    EXPECT_EQ(row("--primary")->tooltip_text(), "--primary\nNot used yet");
    hover(row("--gap"));
    // Sent directly, because moving the pointer alone would leave the test waiting for the tooltip
    // delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(20, 10), row("--gap")->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(row("--gap"), &help);
    settle();
    // The tooltip is compared in its converted form, which shows the name literally even if it
    // holds characters that read as markup.
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText("--gap\nUsed by 1 layer")) << "shown as plain text";
    // A value that reads as markup shows as written.
    set_tokens({{"--z-top", "<b>1</b>"}});
    settle();
    EXPECT_EQ(row("--z-top")->value_cell()->text(), "<b>1</b>");
}

TEST_F(ThemePanelTest, RowPreviewsByKind) {
    set_tokens({{"--space-s", "0.5rem"}, {"--space-l", "64px"}, {"--spacing-auto", "auto"}, {"--base", "24px"},
                {"--radius-card", "var(--base)"}, {"--font-weight-bold", "bold"}, {"--color-brand", "#3366FF"}});
    open();
    // The same figures as in the table of previews, now read from the rows. This shows that a row
    // gets its kind from its token and resolves references against the theme, as "--radius-card"
    // does through "--base".
    EXPECT_FLOAT_EQ(row("--space-s")->preview().width, 2);
    EXPECT_FLOAT_EQ(row("--space-l")->preview().width, 14);
    EXPECT_FLOAT_EQ(row("--spacing-auto")->preview().width, 6);
    EXPECT_FLOAT_EQ(row("--radius-card")->preview().radius, 6);
    EXPECT_EQ(row("--font-weight-bold")->preview().weight, 400);
    // The row holds the very picker that the panel hands out by name, as its child, so a pick
    // through either is the same pick.
    EXPECT_EQ(row("--color-brand")->picker(), panel()->picker("--color-brand"));
    EXPECT_EQ(row("--color-brand")->picker()->parentWidget(), row("--color-brand"));
    EXPECT_TRUE(row("--color-brand")->picker()->isVisible());
}

TEST_F(ThemePanelTest, TheUsersEntryIsDisabledWithNoUsers) {
    set_tokens({{"--color-used", "#FF0000"}, {"--color-idle", "#00FF00"}});
    // Two layers use the token through different properties; both count as users.
    insert("<div style=\"color: var(--color-used)\">a</div>");
    insert("<div style=\"background-color: var(--color-used)\"></div>");
    open();
    QMenu* idle = open_menu("--color-idle");
    ASSERT_NE(idle, nullptr);
    std::vector<std::string> labels;
    // Separators are recorded as "-", so the comparison covers the grouping of the entries as well
    // as their order.
    for (QAction* action : idle->actions()) labels.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"Edit Value", "Rename", "Duplicate", "-", "Select Layers Using It", "-",
                                                "Delete"}));
    EXPECT_FALSE(entry(idle, "Select Layers Using It")->isEnabled());
    // The first menu has to be closed before another row is right-clicked.
    ASSERT_TRUE(key("escape").ok());
    settle();
    QMenu* used = open_menu("--color-used");
    ASSERT_NE(used, nullptr);
    QAction* select = entry(used, "Select 2 Layers Using It");
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->isEnabled());
    ASSERT_TRUE(key("escape").ok());
}

// ---- Editing ----

TEST_F(ThemePanelTest, RenamingRewritesReferencesWithOrWithoutDashes) {
    for (const char* typed : {"accent", "--accent"}) {
        SCOPED_TRACE(typed);
        // Each spelling starts from a fresh editor, since the first round has already renamed the
        // token.
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        set_tokens({{"--color-brand", "#FF0000"}, {"--color-link", "var(--color-brand)"}});
        const NodeId node = insert("<div style=\"background-color: var(--color-brand)\"></div>").front();
        // Null in the first round. In the second, the window of the previous editor has to go, so
        // that lookups by name find the new one's widgets.
        delete window_;
        window_ = nullptr;
        open();
        const std::size_t steps = undo_steps();
        rename("--color-brand", typed);
        // The renamed token keeps its first place in the theme and does not move to the end.
        EXPECT_EQ(names(), (std::vector<std::string>{"--accent", "--color-link"}));
        EXPECT_EQ(value("--color-link"), "var(--accent)");
        EXPECT_EQ(panel()->selected(), std::optional<std::string>("--accent"));
        EXPECT_EQ(undo_steps(), steps + 1);
        // The use by the layer now stands under the new name, so the link was rewritten and not
        // turned into a plain value.
        EXPECT_EQ(panel()->usage().at("--accent"), std::vector<NodeId>{node});
        EXPECT_EQ(QApplication::focusWidget(), panel()) << "Enter hands the keyboard to the panel";
        EXPECT_FALSE(panel()->editing().has_value());
        EXPECT_EQ(row("--accent")->name_cell()->text(), "accent");
    }
}

TEST_F(ThemePanelTest, UnchangedTextsAndSpacesMakeNoUndoStep) {
    set_tokens({{"--color-brand", "#FF0000"}, {"--color-other", "#00FF00"}});
    open();
    const std::size_t steps = undo_steps();
    // Five edits that come to nothing: the same name with and without its dashes, a blank name,
    // the same value, a blank value. A blank text gives the edit up instead of clearing the token.
    rename("--color-brand", "--color-brand");
    rename("--color-brand", "color-brand");
    rename("--color-brand", "   ");
    edit_value("--color-brand", "#FF0000");
    edit_value("--color-brand", "  ");
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(names(), (std::vector<std::string>{"--color-brand", "--color-other"}));
    EXPECT_FALSE(panel()->editing().has_value());
    // A taken name, typed with or without its dashes, changes nothing and keeps the edit open, ringed,
    // saying why; typing again withdraws the ring.
    for (const QString& typed : {QStringLiteral("color-other"), QStringLiteral("--color-other")}) {
        SCOPED_TRACE(typed.toStdString());
        rename("--color-brand", typed);
        EXPECT_EQ(undo_steps(), steps);
        EXPECT_EQ(names(), (std::vector<std::string>{"--color-brand", "--color-other"}));
        EXPECT_EQ(value("--color-brand"), "#FF0000");
        ASSERT_TRUE(panel()->editing().has_value());
        // Held while the edit stays open, so the checks below look at the same frame before and
        // after the ring goes.
        const controls::FieldFrame* frame = panel()->editing()->frame;
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->invalid());
        EXPECT_EQ(frame->toolTip(), "A token named --color-other already exists.");
        QLineEdit* input = panel()->editing()->input;
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->text(), typed) << "the typed text stays to be mended";
        // An extra letter makes the text differ, and the ring and its message go at once, before
        // anything is confirmed.
        type("x");
        settle();
        EXPECT_FALSE(frame->invalid());
        EXPECT_TRUE(frame->toolTip().isEmpty());
        // The next edit commits this one first: refused again, it changes nothing.
        input->setText(typed);
        edit_value("--color-other", "#00FF00");
        EXPECT_EQ(undo_steps(), steps);
        EXPECT_EQ(names(), (std::vector<std::string>{"--color-brand", "--color-other"}));
        // The refused rename is dropped when the other row's edit opens, and that edit ends with
        // its value unchanged, so nothing stays open and no step is made.
        EXPECT_FALSE(panel()->editing().has_value());
    }
    // A value is stored trimmed.
    edit_value("--color-other", "  #123456 ");
    EXPECT_EQ(value("--color-other"), "#123456");
    // The two refused renames made no step, so the trimmed value is the first to count.
    EXPECT_EQ(undo_steps(), steps + 1);
    set_tokens({{"--gap", "8px"}});
    edit_value("--gap", "  12px ");
    EXPECT_EQ(value("--gap"), "12px");
}

TEST_F(ThemePanelTest, TwoColourAddsEachOpenARename) {
    open();
    click(find("add-token"));
    ASSERT_TRUE(choose_menu("Color").ok());
    settle();
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--color-new");
    EXPECT_FALSE(panel()->editing()->is_value);
    // The field holds the full name with its dashes, all selected, so typing at once replaces it.
    EXPECT_EQ(panel()->editing()->input->selectedText(), "--color-new");
    // The rename of the first token is still open. Adding a second ends it with its name
    // unchanged; as "--color-new" is then taken, the new one gets "-2".
    click(find("add-token-Colors"));
    settle();
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--color-new-2");
    EXPECT_EQ(names(), (std::vector<std::string>{"--color-new", "--color-new-2"}));
    EXPECT_EQ(value("--color-new"), "#1D1D1F");
    EXPECT_EQ(value("--color-new-2"), "#1D1D1F");
    EXPECT_EQ(panel()->selected(), std::optional<std::string>("--color-new-2"));
    type("accent");
    ASSERT_TRUE(key("enter").ok());
    // The typed name goes to the second token, in its place after the first.
    EXPECT_EQ(names(), (std::vector<std::string>{"--color-new", "--accent"}));
}

TEST_F(ThemePanelTest, AnAddedTokenFarDownIsOpenAndInView) {
    Pairs many;
    // Enough rows to reach far beyond the 860 pixel window, so that the last ones start out of
    // view.
    for (int i = 0; i < 120; ++i) many.emplace_back("--color-c" + std::to_string(i), "#102030");
    set_tokens(many);
    open();
    QScrollArea* scroll = panel()->scroll();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    // Rows far from the view are made but shown only as they near it.
    EXPECT_TRUE(row("--color-c0")->isVisible());
    // The row exists and can be found, but it is not visible until the list is scrolled near it.
    EXPECT_FALSE(row("--color-c119")->isVisible());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(row("--color-c119")->isVisible());
    EXPECT_NE(find("token-name---color-c119"), nullptr);
    // Back to the top, so that the new token at the far end has to be scrolled to.
    scroll->verticalScrollBar()->setValue(0);
    click(find("add-token"));
    ASSERT_TRUE(choose_menu("Token").ok());
    settle();
    EXPECT_EQ(value("--new"), "0");
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--new");
    QWidget* field = find("token-edit");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The field's rectangle in the viewport's own coordinates; it must lie in view completely, not
    // just touch the edge.
    const QRect in_view(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(in_view)) << "scrolled to it";
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // An Other-kind token whose value is a length lists under Spacing; opened there.
    ASSERT_TRUE(key("enter").ok());
    scroll->verticalScrollBar()->setValue(0);
    // With a length as its value the token moves to Spacing, and its duplicate has to open there,
    // not under the kind its name alone would give.
    panel()->set_value("--new", "4px");
    panel()->duplicate("--new");
    settle();
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--new-2");
    EXPECT_EQ(row("--new-2")->kind(), TokenKind::Spacing);
    QWidget* second = find("token-edit");
    const QRect second_in_view(second->mapTo(scroll->viewport(), QPoint(0, 0)), second->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(second_in_view));
}

TEST_F(ThemePanelTest, DuplicateTwiceCountsOn) {
    set_tokens({{"--space", "4px"}});
    open();
    QMenu* menu = open_menu("--space");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose_menu("Duplicate").ok());
    settle();
    // Leaves the rename that the duplicate opened, keeping the proposed name.
    ASSERT_TRUE(key("enter").ok());
    menu = open_menu("--space");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose_menu("Duplicate").ok());
    settle();
    // The second copy of "--space" counts on to 3 past the first, and is not named after it.
    EXPECT_EQ(names(), (std::vector<std::string>{"--space", "--space-2", "--space-3"}));
    EXPECT_EQ(value("--space-3"), "4px");
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--space-3");
}

TEST_F(ThemePanelTest, ADoubleClickOnAnotherRowCommitsTheOpenEditFirst) {
    set_tokens({{"--color-a", "#FF0000"}, {"--color-b", "#00FF00"}});
    open();
    // Types the new name without confirming it, so the double click on the other row has to do
    // that.
    rename("--color-a", "first", nullptr);
    click(row("--color-b")->value_cell(), 2);
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"--first", "--color-b"}));
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--color-b");
    EXPECT_TRUE(panel()->editing()->is_value);
    EXPECT_EQ(QApplication::focusWidget(), panel()->editing()->input.data());
    // The same row's name asked while its name is edited and renamed follows the new name.
    ASSERT_TRUE(key("escape").ok());
    panel()->start_edit("--first", false);
    type("second");
    // Asks for the value of "--first" while its rename to "--second" is still open. The rename is
    // committed first, which makes the name asked for outdated, so the panel has to carry it over
    // and open the value of "--second".
    panel()->start_edit("--first", true);
    settle();
    EXPECT_EQ(names(), (std::vector<std::string>{"--second", "--color-b"}));
    ASSERT_TRUE(panel()->editing().has_value());
    EXPECT_EQ(panel()->editing()->name, "--second");
    EXPECT_TRUE(panel()->editing()->is_value);
}

TEST_F(ThemePanelTest, EnterReturnsTheFocusAndAClickElsewhereDoesNot) {
    set_tokens({{"--gap", "8px"}});
    open();
    edit_value("--gap", "10px");
    EXPECT_EQ(QApplication::focusWidget(), panel());
    EXPECT_EQ(value("--gap"), "10px");
    click(row("--gap")->value_cell(), 2);
    type("14px");
    // The click moves the focus to the canvas. The edit commits, but the panel must not take the
    // keyboard back from what was clicked.
    click(workspace_->canvas());
    settle();
    EXPECT_EQ(value("--gap"), "14px") << "the loss of focus commits";
    EXPECT_FALSE(panel()->editing().has_value());
    EXPECT_NE(QApplication::focusWidget(), panel());
    // Return with the secondary modifier confirms too.
    click(row("--gap")->value_cell(), 2);
    type("16px");
    ASSERT_TRUE(key("secondary-enter").ok());
    settle();
    EXPECT_EQ(value("--gap"), "16px");
    EXPECT_EQ(QApplication::focusWidget(), panel());
}

TEST_F(ThemePanelTest, SelectingUsersKeepsThoseOnTheCurrentPage) {
    set_tokens({{"--color-brand", "#FF0000"}});
    const NodeId here = insert("<div style=\"background-color: var(--color-brand)\"></div>").front();
    // The new page becomes the current one, so the next insert lands there; page 0 is shown again
    // before the window opens.
    editor_->add_page();
    const NodeId there = insert("<div style=\"color: var(--color-brand)\">x</div>").front();
    editor_->show_page(0);
    open();
    ASSERT_EQ(panel()->users("--color-brand"), 2u) << "both pages' layers";
    (void)there;
    QMenu* menu = open_menu("--color-brand");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose_menu("Select 2 Layers Using It").ok());
    settle();
    // The entry counts the users on both pages, but the selection keeps to the page that is shown.
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{here});
}

TEST_F(ThemePanelTest, DeletingAUsedTokenLeavesItsLayersLookingTheSame) {
    set_tokens({{"--color-brand", "#FF0000"}});
    const NodeId node = insert("<div style=\"width: 10px; height: 10px; background-color: var(--color-brand)\"></div>").front();
    open();
    // Looks the node up again on each call, so the style is read after the removal and not from
    // before it.
    const auto style = [&] { return editor_->document.get(node)->style; };
    const std::optional<std::string> before = style().get("background-color");
    ASSERT_TRUE(style().token("background-color").has_value());
    panel()->remove("--color-brand");
    settle();
    EXPECT_TRUE(names().empty());
    // The layer keeps the value the token gave it as a literal of its own. If the reference
    // stayed, it would point at nothing.
    EXPECT_EQ(style().get("background-color"), before);
    EXPECT_FALSE(style().token("background-color").has_value()) << "the link goes";
    EXPECT_EQ(panel()->header_text(), "No tokens");
}

// ---- The olvik-ui-script target ----

TEST(ThemeScript, PicksAColourAndDumpsTheRows) {
    QProcess script;
    // Runs the script in a process of its own with four commands; the last names a token without a
    // picker, to see its error reported.
    script.start(OLVIK_UI_SCRIPT, {"--target", "theme", "--run",
                                   "dump theme; pick --color-brand 0 1 0.5 0.5; dump theme; pick --nothing 0 0 0 1"});
    ASSERT_TRUE(script.waitForFinished(60000));
    std::vector<nlohmann::json> results;
    std::vector<nlohmann::json> errors;
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        // Parsing without exceptions: a line that is not JSON gives a discarded value, which
        // contains neither key and is passed over.
        nlohmann::json parsed = nlohmann::json::parse(line.toStdString(), nullptr, false);
        if (parsed.contains("error")) errors.push_back(parsed["error"]);
        if (parsed.contains("result") && !parsed["result"].is_null()) results.push_back(parsed["result"]);
    }
    // The two dumps are expected to be the results that hold data; the picks add none.
    ASSERT_EQ(results.size(), 2u) << script.readAllStandardError().toStdString();
    EXPECT_EQ(results[0]["header"], "5 tokens");
    const nlohmann::json& first = results[0]["rows"][0];
    EXPECT_EQ(first["id"], "token---color-brand");
    EXPECT_EQ(first["group"], "Colors");
    EXPECT_EQ(first["label"], "brand");
    EXPECT_EQ(first["value"], "#3366FF");
    EXPECT_EQ(first["hex"], "#3366FF");
    EXPECT_EQ(results[0]["rows"][1]["value"], "var(--color-brand)");
    EXPECT_EQ(results[0]["rows"][1]["hex"], "#3366FF") << "the reference shows its target";
    EXPECT_EQ(results[0]["rows"][2]["group"], "Font weights");
    EXPECT_EQ(results[1]["rows"][0]["value"], design_core::Color({1, 0, 0, 0.5f}).to_css());
    // Alpha 0.5 is 127.5 of 255, rounded to 128, which is 80 in hex.
    EXPECT_EQ(results[1]["rows"][1]["hex"], "#FF000080") << "the referring token follows";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].dump().find("no colour picker for --nothing"), std::string::npos) << errors[0].dump();
}

// ---- Oracles ----

// 2,000 chromatic colours in every CSS colour syntax, a fifth of them also through var() and a tenth
// through two: each picker holds the HSLA colorjs.io reads from the same text, within 1e-4.
TEST(ThemeColorsOracle, EachPickerHoldsColorjsHsla) {
    // Skipped unless the variable is set, because the test needs node and the oracle scripts.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    QProcess node;
    node.start("node", {QStringLiteral(OLVIK_UI_ORACLES "/theme_colors.mjs"), "2000"});
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json colours = nlohmann::json::parse(node.readAllStandardOutput().toStdString());
    ASSERT_EQ(colours.size(), 2000u);

    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    struct Want {
        std::string token;
        std::size_t colour;
    };
    // Holds 2,600 checks in the end: 2,000 direct tokens, 400 through one reference and 200
    // through two.
    std::vector<Want> wants;
    {
        Editor::Update update(*editor);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            // "--c0" and the like carry no colour prefix, so they get a picker by their value
            // alone.
            const std::string name = "--c" + std::to_string(i);
            ASSERT_TRUE(design_core::ops::set_token(editor->document, name, colours[i]["css"].get<std::string>()))
                << colours[i]["css"];
            wants.push_back({name, i});
            if (i % 5 == 0) {
                ASSERT_TRUE(design_core::ops::set_token(editor->document, "--color-v" + std::to_string(i),
                                                        "var(" + name + ")"));
                wants.push_back({"--color-v" + std::to_string(i), i});
            }
            if (i % 10 == 0) {
                // A multiple of 10 is also a multiple of 5, so the "--color-v" token it refers to
                // has just been made.
                ASSERT_TRUE(design_core::ops::set_token(editor->document, "--color-w" + std::to_string(i),
                                                        "var(--color-v" + std::to_string(i) + ")"));
                wants.push_back({"--color-w" + std::to_string(i), i});
            }
        }
        editor->changed();
    }
    ThemePanel panel(editor, nullptr);
    // The panel stands alone, without a workspace to show it, so it is marked visible by hand; a
    // hidden panel does not sync.
    panel.visible = true;
    panel.ensure_synced();
    std::size_t wrong = 0;
    for (const Want& want : wants) {
        const nlohmann::json& colour = colours[want.colour];
        controls::ColorPicker* picker = panel.picker(want.token);
        if (picker == nullptr || !picker->color()) {
            // All misses are counted, but at most ten are printed, so a general failure stays
            // readable.
            if (++wrong <= 10) ADD_FAILURE() << want.token << " " << colour["css"] << ": no picker or no colour";
            continue;
        }
        const kit::Hsla got = *picker->color();
        const double hue = std::fabs(got.h - colour["h"].get<double>());
        // Hue is a circle: 0.9999 and 0.0001 lie 0.0002 apart, not 0.9998, so the shorter way
        // round is taken.
        const double errors[] = {std::min(hue, 1 - hue), std::fabs(got.s - colour["s"].get<double>()),
                                 std::fabs(got.l - colour["l"].get<double>()), std::fabs(got.a - colour["a"].get<double>())};
        // The count goes up just for an error above the limit, because the second half of the
        // condition is skipped otherwise.
        if (*std::max_element(std::begin(errors), std::end(errors)) > 1e-4 && ++wrong <= 10)
            ADD_FAILURE() << want.token << " " << colour["css"] << ": got " << got.h << " " << got.s << " " << got.l
                          << " " << got.a << ", colorjs " << colour["h"] << " " << colour["s"] << " " << colour["l"]
                          << " " << colour["a"];
    }
    EXPECT_EQ(wrong, 0u) << "of " << wants.size();
}

// Tailwind v4's default theme (about 400 variables from its published build): every token lists under
// the group of its namespace, and no namespace is missing from the table.
TEST(ThemeTailwindOracle, EachNamespaceInItsGroup) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    QProcess node;
    node.start("node", {QStringLiteral(OLVIK_UI_ORACLES "/tailwind_theme.mjs")});
    ASSERT_TRUE(node.waitForFinished(60000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json pairs = nlohmann::json::parse(node.readAllStandardOutput().toStdString());
    // Guards against a script that found hardly any variables, with which the checks below would
    // pass for nothing.
    ASSERT_GT(pairs.size(), 300u);

    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    {
        Editor::Update update(*editor);
        for (const auto& pair : pairs)
            ASSERT_TRUE(design_core::ops::set_token(editor->document, pair[0].get<std::string>(), pair[1].get<std::string>()))
                << pair;
        editor->changed();
    }
    // Namespace → group, the first that fits; values decide where a namespace names no kind.
    struct Namespace {
        const char* prefix;
        const char* contains;
        const char* group;
    };
    // The order matters, as the first fitting row wins: "--font-weight-" has to stand before
    // "--font-", "--text-shadow-" before "--text-", and the font families before "--default-". The
    // second column is searched for after the prefix, so "--text-sm--line-height" is a line
    // height, another "--" suffix is Other, and "--text-sm" is a font size.
    const std::vector<Namespace> table = {
        {"--color-", "", "Colors"},
        {"--font-weight-", "", "Font weights"},
        {"--font-", "", "Fonts"},
        {"--default-font-family", "", "Fonts"},
        {"--default-mono-font-family", "", "Fonts"},
        {"--default-", "", "Other"},
        {"--text-shadow-", "", "Shadows"},
        {"--text-", "--line-height", "Line heights"},
        {"--text-", "--", "Other"},
        {"--text-", "", "Font sizes"},
        {"--leading-", "", "Line heights"},
        {"--tracking-", "", "Letter spacing"},
        {"--spacing", "", "Spacing"},
        {"--radius-", "", "Radii"},
        {"--shadow-", "", "Shadows"},
        {"--inset-shadow-", "", "Shadows"},
        {"--drop-shadow-", "", "Shadows"},
        {"--container-", "", "Sizes"},
        {"--breakpoint-", "", "Sizes"},
        {"--blur-", "", "Spacing"},         // lengths
        {"--perspective-", "", "Spacing"},  // lengths
        {"--aspect-", "", "Other"},
        {"--ease-", "", "Other"},
        {"--animate-", "", "Other"},
    };
    ThemePanel panel(editor, nullptr);
    panel.visible = true;
    panel.ensure_synced();
    // The header counts all tokens, so none was lost on the way into the list.
    EXPECT_EQ(panel.header_text().toStdString(), theme_panel::count_text(pairs.size()));
    std::map<std::string, std::size_t> seen;
    for (const auto& pair : pairs) {
        const std::string name = pair[0];
        const Namespace* found = nullptr;
        // An empty second column is found in any name with the prefix, so such a row asks for the
        // prefix alone.
        for (const Namespace& space : table)
            if (name.starts_with(space.prefix) && name.find(space.contains, std::string_view(space.prefix).size()) !=
                                                       std::string::npos) {
                found = &space;
                break;
            }
        if (found == nullptr) {
            ADD_FAILURE() << "a namespace the table lacks: " << name;
            continue;
        }
        TokenRow* row = panel.list()->row(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(theme_panel::info(row->kind()).heading, found->group) << name << ": " << pair[1];
        ++seen[found->group];
    }
    EXPECT_EQ(seen["Colors"], 288u) << "Tailwind's 22 palettes of 11 shades, black, white";
    // Checks the other direction: a group that also held tokens from elsewhere would count more
    // than the rows seen.
    for (const auto& [group, count] : seen) {
        GroupHeader* header = nullptr;
        for (const auto& kind : theme_panel::KINDS)
            if (kind.heading == group) header = panel.list()->group(kind.kind);
        ASSERT_NE(header, nullptr) << group;
        EXPECT_EQ(header->count(), count) << group;
    }
}

// The exported page in Chromium, tokens used directly, through var() chains and in a rich-text span: every
// element computes the same colours, fonts and spacing after --color-brand is renamed accent in the panel,
// and again after a used token is deleted there.
TEST(ThemeChromiumOracle, RenameAndDeleteKeepEveryComputedStyle) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    {
        Editor::Update update(*editor);
        // The references form a chain, deep to link to brand, and the shadow names the brand
        // inside a longer value. A rename has to reach all of these.
        for (const auto& [name, value] : Pairs{{"--color-brand", "#3366FF"},
                                               {"--color-link", "var(--color-brand)"},
                                               {"--color-deep", "var(--color-link)"},
                                               {"--font-sans", "Georgia, serif"},
                                               {"--spacing-4", "16px"},
                                               {"--radius-md", "6px"},
                                               {"--text-lg", "20px"},
                                               {"--shadow-sm", "0 1px 2px var(--color-brand)"}})
            ASSERT_TRUE(design_core::ops::set_token(editor->document, name, value));
        ASSERT_TRUE(design_core::ops::insert_html(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append,
            "<div style=\"width: 400px; padding: var(--spacing-4); background-color: var(--color-brand); "
            "border-radius: var(--radius-md); font-family: var(--font-sans); box-shadow: var(--shadow-sm)\">"
            "<p style=\"color: var(--color-deep); font-size: var(--text-lg); margin: var(--spacing-4)\">Hello "
            "<span style=\"color: var(--color-brand); font-size: var(--text-lg)\">brand</span> text</p>"
            "<div style=\"display: flex; gap: var(--spacing-4); border: 2px solid var(--color-link)\">"
            "<div style=\"width: 10px; height: 10px; background-color: var(--color-link)\"></div></div></div>",
            design_core::Point{0, 0}));
        editor->changed();
    }
    ThemePanel panel(editor, nullptr);
    panel.visible = true;
    panel.ensure_synced();
    // The process id keeps runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("olvik-theme-chromium-" +
                                         std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    // Exports the document as it is at the moment of the call, so the three calls record it before
    // the rename, after it and after the deletion. Returns the file for the browser and the text
    // for the checks here.
    const auto exported = [&](const std::string& name) {
        const exports::HtmlExportSource source{editor->document, editor->images, editor->web_fonts, "system-ui, sans-serif"};
        std::string page = exports::HtmlExport::make(source, std::nullopt, {}, "Export").build();
        const std::filesystem::path file = folder / (name + ".html");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the script opens it.
        std::ofstream(file) << page;
        return std::pair(file, page);
    };
    const auto [before, before_page] = exported("before");
    EXPECT_NE(before_page.find("--color-brand"), std::string::npos);
    // Commits through the panel as an open edit would; false means the name and not the value, and
    // the result is the full name with its dashes.
    EXPECT_EQ(panel.commit("--color-brand", false, "accent"), std::optional<std::string>("--accent"));
    const auto [renamed, renamed_page] = exported("renamed");
    EXPECT_EQ(renamed_page.find("--color-brand"), std::string::npos);
    EXPECT_NE(renamed_page.find("var(--accent)"), std::string::npos);
    // This token is used for padding, margin and gap, so the same lengths have to survive as plain
    // values in three properties.
    panel.remove("--spacing-4");
    ASSERT_FALSE(editor->document.theme().get("--spacing-4").has_value());
    const auto [deleted, deleted_page] = exported("deleted");
    EXPECT_EQ(deleted_page.find("--spacing-4"), std::string::npos);

    QProcess node;
    // The pages go to one run of the script, and its results come back in the order of the
    // arguments.
    node.start("node", {QStringLiteral(OLVIK_UI_ORACLES "/theme_pages_chromium.mjs"), QString::fromStdString(before.string()),
                        QString::fromStdString(renamed.string()), QString::fromStdString(deleted.string())});
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json pages = nlohmann::json::parse(node.readAllStandardOutput().toStdString());
    // The script has read the pages by now; the checks below work on its output alone.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_GE(pages[0].size(), 5u) << pages[0].dump();
    // The tokens reached Chromium: the brand blue on the frame and on the span.
    const std::string dump = pages[0].dump();
    EXPECT_NE(dump.find("\"SPAN\",\"rgb(51, 102, 255)\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("rgb(51, 102, 255)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"16px\""), std::string::npos) << dump;
    // Compares the complete results of two pages. The checks on the first page above make sure
    // that this is not an equality of two unstyled pages.
    EXPECT_EQ(pages[1], pages[0]) << "after the rename";
    EXPECT_EQ(pages[2], pages[0]) << "after deleting --spacing-4";
}

// ---- Pictures ----

TEST_F(ThemePanelTest, PicturesLightAndDark) {
    // Covers the different kinds of preview, with a translucent colour, a reference to another
    // colour, and a name and value too long for their cells.
    set_tokens({{"--color-brand", "#3366FF"}, {"--color-ink", "rgba(20, 20, 30, 0.6)"}, {"--color-link", "var(--color-brand)"},
                {"--font-sans", "Inter, system-ui, sans-serif"}, {"--text-sm", "14px"}, {"--font-weight-bold", "700"},
                {"--leading-tight", "1.25"}, {"--tracking-wide", "0.05em"}, {"--spacing-4", "16px"},
                {"--radius-md", "6px"}, {"--shadow-sm", "0 1px 2px #0000001A"}, {"--container-md", "28rem"},
                {"--opacity-50", "50%"}, {"--z-top", "100"},
                {"--a-token-name-long-enough-to-be-cut", "a value long enough to be cut at its end as well"}});
    open();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        // One row selected and another under the pointer, so one picture holds both states.
        click(row("--spacing-4"));
        hover(row("--radius-md"));
        shoot(window_, "previews-" + name);
        click(row("--text-sm")->value_cell(), 2);
        settle();
        shoot(window_, "edit-value-" + name);
        // Enter ends the edit with its text unchanged, so the dark round starts from the same
        // tokens as the light one.
        ASSERT_TRUE(key("enter").ok());
        click(row("--color-ink")->name_cell(), 2);
        settle();
        shoot(window_, "edit-name-" + name);
        ASSERT_TRUE(key("enter").ok());
        open_menu("--color-brand");
        settle();
        shoot(window_, "menu-" + name);
        // Menus and the picker's popup are closed before the next click, which they would
        // otherwise catch.
        ASSERT_TRUE(key("escape").ok());
        click(find("add-token"));
        settle();
        shoot(window_, "add-menu-" + name);
        ASSERT_TRUE(key("escape").ok());
        click(panel()->picker("--color-brand"));
        settle();
        shoot(window_, "picker-" + name);
        ASSERT_TRUE(key("escape").ok());
        settle();
    }
}

// Opened without any tokens, so the picture holds the explanation in place of the groups.
TEST_F(ThemePanelTest, PicturesEmpty) {
    open();
    shoot(window_, "empty-light");
}

}  // namespace
}  // namespace olvik::ui_test
