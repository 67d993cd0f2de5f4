// The layer context menu through the window: a right-click on the stub canvas opens it over the fixture
// editor (layer_menu_probe.h); its entries, states and labels follow the selection, chosen entries
// dispatch from the canvas while the text field keeps the focus, and "Move to Page" moves the selection.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "app/actions/vocabulary.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "layer_menu_probe.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using testing::LayerMenuProbe;

// The menu as a reader sees it: "LABEL", "LABEL (disabled)", "--", "SUBMENU >" and its entries indented.
std::vector<std::string> listing(const QMenu& menu, const std::string& indent = "") {
    std::vector<std::string> lines;
    for (const QAction* entry : menu.actions()) {
        if (entry->isSeparator()) {
            lines.push_back(indent + "--");
            continue;
        }
        // Key text follows a tab in an action's text, so only the part before the first tab is
        // compared. plain_label then turns the mnemonic form back into what is read, as "R&&D"
        // into "R&D".
        const std::string label = plain_label(entry->text().section('\t', 0, 0)).toStdString();
        if (entry->menu() != nullptr) {
            lines.push_back(indent + label + " >");
            // Recurses with two more spaces of indent, so a page in the submenu of a top-level
            // menu is listed as "  Home". The submenu's own entry gets no "(disabled)" mark.
            for (const std::string& line : listing(*entry->menu(), indent + "  ")) lines.push_back(line);
            continue;
        }
        lines.push_back(indent + label + (entry->isEnabled() ? "" : " (disabled)"));
    }
    return lines;
}

QMenu* front_menu() {
    // Null when no popup is open, or when the open popup is not a QMenu. With a submenu open this
    // is the submenu, not the menu it hangs from.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Shared steps for the in-process tests: open_window builds a fresh probe, the test selects nodes
// through it, and right_click opens the menu over that selection. The probe's log, ids and editor
// are then read to see what the chosen entry did.
class LayerMenu : public UiTest {
  protected:
    LayerMenuProbe& open_window(const std::vector<std::string>& pages, std::size_t current = 0) {
        // Has to come before the assignment below, which overwrites the pointer to the old window.
        // Deleting the widget also takes it out of the layout, so one test can call open_window
        // many times.
        delete probe_.window;  // the previous case's
        probe_ = testing::make_layer_menu_probe(pages, current);
        // The layout is made on the first call only and reused after that, since a QWidget accepts
        // just one layout.
        if (window({800, 760}).layout() == nullptr) new QVBoxLayout(&window());
        window().layout()->addWidget(probe_.window);
        show();
        // Puts the focus in the text field, so an entry chosen later has to reach the canvas
        // without the canvas holding the focus.
        click(probe_.field);
        return probe_;
    }
    // Right-clicks the canvas; the menu it opened.
    QMenu* right_click(QPoint at = {60, 40}) {
        click(probe_.canvas, 1, Qt::RightButton, {}, at);
        QMenu* menu = front_menu();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The null is still returned, for the caller to check.
        EXPECT_NE(menu, nullptr) << "no menu opened";
        return menu;
    }
    void close_menus() {
        while (QMenu* menu = front_menu()) menu->close();
        settle();
    }

    LayerMenuProbe probe_;
};

// The entries of the table in order, with the disabled labels marked, the two state labels and the pages
// of the submenu (none: no submenu).
std::vector<std::string> expected(const std::set<std::string>& disabled, const std::string& hide,
                                  const std::string& lock, const std::vector<std::string>& pages,
                                  bool panel_form = false) {
    // 28 lines when there is no submenu: 22 entries and six separators. The two state labels are
    // filled in by the caller, since their wording depends on the selection.
    const std::vector<std::string> table = {
        "Copy",
        "Cut",
        "Paste",
        "Duplicate",
        "Delete",
        "--",
        "Copy as PNG",
        "Copy as HTML",
        "Export…",
        "--",
        "Frame Selection",
        "Remove Frame",
        "Select Parent",
        "--",
        "Create Component",
        "Go to Main Component",
        "Reset Instance",
        "Detach Instance",
        "--",
        "Bring to Front",
        "Bring Forward",
        "Send Backward",
        "Send to Back",
        "--",
        hide,
        lock,
        "--",
        "Zoom to Selection",
    };
    std::vector<std::string> lines;
    // The panel's form puts two lines in front and leaves the rest of the order unchanged.
    if (panel_form) lines = {"Rename", "--"};
    for (const std::string& label : table)
        lines.push_back(label + (disabled.count(label) ? " (disabled)" : ""));
    // With no other page, both the separator and the submenu line are absent. With two other pages
    // the list grows by four lines, from 28 to 32.
    if (!pages.empty()) {
        lines.push_back("--");
        lines.push_back("Move to Page >");
        // Two spaces match the indent listing() adds for one level of nesting.
        for (const std::string& page : pages) lines.push_back("  " + page);
    }
    return lines;
}

// Disabled together in each case below whose selection holds no instance.
const std::set<std::string> kInstanceEntries = {"Go to Main Component", "Reset Instance", "Detach Instance"};

// Takes the first set by value, so the caller's set is left unchanged. A label in both sets
// appears once.
std::set<std::string> plus(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// One row of the table test: the first group of fields sets up the window and the selection, and
// the rest is what the menu must then show.
struct Case {
    const char* name;
    // Names of fixture nodes, or names that match no node, as in the stale id cases.
    std::vector<std::string> selection;
    std::vector<std::string> pages;
    // Zero-based index into pages. The page it names is the one left out of the submenu.
    std::size_t current;
    bool panel_form;
    // Complete, not partial: a label missing from this set is expected to be enabled.
    std::set<std::string> disabled;
    std::string hide;
    std::string lock;
    // Expected page labels in page order. Empty means no submenu and no separator before it.
    std::vector<std::string> submenu;
};

TEST_F(LayerMenu, EntriesStatesAndLabelsFollowTheSelection) {
    const std::vector<std::string> one_page = {"Page 1"};
    const std::vector<std::string> three = {"Home", "Drafts", "Archive"};
    // For the nested plain node, "Select Parent" and "Create Component" stay enabled, which is why
    // neither is in this set.
    const std::set<std::string> no_container_no_instance = plus({"Remove Frame"}, kInstanceEntries);
    const std::vector<Case> cases = {
        // One page: the menu ends with "Zoom to Selection", no separator after it, no submenu.
        {"one plain nested node",
         {"child"},
         one_page,
         0,
         false,
         no_container_no_instance,
         "Hide",
         "Lock",
         {}},
        // Ids that name no node: count 0, "Hide" and "Lock".
        {"ids of no node",
         {"gone", "also-gone"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"empty selection",
         {},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"an instance",
         {"instance"},
         one_page,
         0,
         false,
         {"Select Parent", "Create Component"},
         "Hide",
         "Lock",
         {}},
        {"a main component",
         {"component"},
         one_page,
         0,
         false,
         plus({"Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"two plain nodes",
         {"child", "plain"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"top-level nodes only",
         {"frame", "plain"},
         one_page,
         0,
         false,
         plus({"Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"a container alone",
         {"frame"},
         one_page,
         0,
         false,
         plus({"Select Parent"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"hidden and visible",
         {"hidden", "plain"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"all hidden",
         {"hidden", "hidden-locked"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent", "Create Component"}, kInstanceEntries),
         "Show",
         "Lock",
         {}},
        {"locked and unlocked",
         {"locked", "plain"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Lock",
         {}},
        {"all locked",
         {"locked", "hidden-locked"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent", "Create Component"}, kInstanceEntries),
         "Hide",
         "Unlock",
         {}},
        {"hidden and locked alone",
         {"hidden-locked"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent"}, kInstanceEntries),
         "Show",
         "Unlock",
         {}},
        // A stale id beside a real one: the real one decides.
        {"a stale id beside a hidden one",
         {"gone", "hidden"},
         one_page,
         0,
         false,
         plus({"Remove Frame", "Select Parent"}, kInstanceEntries),
         "Show",
         "Lock",
         {}},
        // Three pages, the second current: the first and the third, in page order.
        {"three pages, second current",
         {"plain"},
         three,
         1,
         false,
         plus({"Remove Frame", "Select Parent"}, kInstanceEntries),
         "Hide",
         "Lock",
         {"Home", "Archive"}},
        {"two pages of one name",
         {"plain"},
         {"Home", "Drafts", "Drafts"},
         0,
         false,
         plus({"Remove Frame", "Select Parent"}, kInstanceEntries),
         "Hide",
         "Lock",
         {"Drafts", "Drafts"}},
        // The layers panel's row menu: "Rename" and a separator first, then the same entries.
        {"the layers panel's form",
         {"child"},
         three,
         0,
         true,
         no_container_no_instance,
         "Hide",
         "Lock",
         {"Drafts", "Archive"}},
        {"the layers panel's form, one page",
         {"instance"},
         one_page,
         0,
         true,
         {"Select Parent", "Create Component"},
         "Hide",
         "Lock",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new probe, so no selection or page list carries over from the case
        // before.
        open_window(c.pages, c.current);
        *probe_.panel_form = c.panel_form;
        probe_.select(c.selection);
        QMenu* menu = right_click();
        // listing() below takes a reference, so a missing menu has to end the test here.
        ASSERT_NE(menu, nullptr);
        EXPECT_GE(menu->width(), 200);
        // Compares order, separators, labels and enabled states at once. For "three pages, second
        // current" the last two lines are "  Home" and "  Archive", with the current "Drafts" left
        // out.
        EXPECT_EQ(listing(*menu), expected(c.disabled, c.hide, c.lock, c.submenu, c.panel_form));
        // The menu must be gone before the next round deletes the window under it.
        close_menus();
    }
}

// Every entry chosen by its label dispatches its action from the canvas, while the text field keeps the
// focus. "Create Component" needs a single plain layer; the others are all enabled for a container, a
// nested layer and an instance together.
TEST_F(LayerMenu, EachEntryDispatchesFromTheCanvasWhileTheFocusIsElsewhere) {
    using actions::ActionId;
    // Each label is paired with the action it must dispatch. "Hide" and "Lock" are the labels
    // shown for visible, unlocked layers, and they map to the toggle actions.
    const std::vector<std::pair<std::string, ActionId>> entries = {
        {"Copy", ActionId::Copy},
        {"Cut", ActionId::Cut},
        {"Paste", ActionId::Paste},
        {"Duplicate", ActionId::Duplicate},
        {"Delete", ActionId::Delete},
        {"Copy as PNG", ActionId::CopyAsPng},
        {"Copy as HTML", ActionId::CopyHtml},
        {"Export…", ActionId::ExportSelection},
        {"Frame Selection", ActionId::WrapInFrame},
        {"Remove Frame", ActionId::Ungroup},
        {"Select Parent", ActionId::SelectParent},
        {"Create Component", ActionId::CreateComponent},
        {"Go to Main Component", ActionId::GoToMainComponent},
        {"Reset Instance", ActionId::ResetInstance},
        {"Detach Instance", ActionId::DetachInstance},
        {"Bring to Front", ActionId::BringToFront},
        {"Bring Forward", ActionId::BringForward},
        {"Send Backward", ActionId::SendBackward},
        {"Send to Back", ActionId::SendToBack},
        {"Hide", ActionId::ToggleHidden},
        {"Lock", ActionId::ToggleLocked},
        {"Zoom to Selection", ActionId::ZoomToSelection},
    };
    open_window({"Page 1"});
    for (const auto& [label, action] : entries) {
        SCOPED_TRACE(label);
        // One window serves all the entries, so the log is emptied each round and the check below
        // sees this entry's line alone.
        probe_.log->clear();
        if (label == "Create Component") {
            probe_.select({"child"});
        } else {
            // Each node enables a different group: "frame" is a container for "Remove Frame",
            // "child" has a parent for "Select Parent", and "instance" enables the three instance
            // entries.
            probe_.select({"frame", "child", "instance"});
        }
        ASSERT_NE(right_click(), nullptr);
        ASSERT_TRUE(choose_menu(label).ok()) << choose_menu(label).error();
        settle();
        // Whole-vector equality, so a second dispatch or one from another widget fails too. For
        // "Copy" the single line is "canvas design::Copy".
        EXPECT_EQ(*probe_.log, std::vector<std::string>{"canvas " + std::string(actions::info(action).name)});
        // The field was clicked in open_window; opening the menu and choosing from it must not
        // have moved the focus for good.
        EXPECT_EQ(QApplication::focusWidget(), probe_.field);
        EXPECT_EQ(front_menu(), nullptr);
    }
}

TEST_F(LayerMenu, DisabledEntriesCannotBeChosen) {
    open_window({"Page 1"});
    // "plain" is not a container, which is what disables "Remove Frame".
    probe_.select({"plain"});
    ASSERT_NE(right_click(), nullptr);
    Result<Ok> chosen = choose_menu("Remove Frame");
    ASSERT_FALSE(chosen.ok());
    EXPECT_EQ(chosen.error(), "the entry \"Remove Frame\" is disabled");
    // A click on it through the window does nothing either.
    QMenu* menu = front_menu();
    // A refused choice leaves the menu open, so the same menu can be tried with the mouse next.
    ASSERT_NE(menu, nullptr);
    for (QAction* entry : menu->actions()) {
        // Matches the start of the label, so key text after it would not prevent the match.
        if (plain_label(entry->text()).startsWith("Remove Frame"))
            click(menu, 1, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }
    settle();
    EXPECT_TRUE(probe_.log->empty());
    // Neither attempt closes the menu for certain, so it is closed here before the test ends.
    close_menus();
}

// The index-th entry of the open submenu, clicked through the window (names may repeat).
void choose_page(QMenu* menu, std::size_t index) {
    // Stays null unless some entry carries a submenu, which happens only when there is a page
    // besides the current one.
    QMenu* pages = nullptr;
    for (QAction* entry : menu->actions()) {
        if (entry->menu() != nullptr) {
            // Moves the pointer onto the entry before pressing, as a user would. Positions come
            // from actionGeometry, which is in the menu's own coordinates.
            hover(menu, menu->actionGeometry(entry).center());
            click(menu, 1, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            pages = entry->menu();
        }
    }
    // A fatal failure here returns from this helper only; the calling test goes on to its own
    // checks.
    ASSERT_NE(pages, nullptr);
    settle();
    ASSERT_TRUE(pages->isVisible());
    const QList<QAction*> entries = pages->actions();
    // The index counts submenu entries, not document pages. With page 0 current, entry 0 is page 1
    // and entry 1 is page 2.
    ASSERT_LT(index, static_cast<std::size_t>(entries.size()));
    click(pages, 1, Qt::LeftButton, {},
          pages->actionGeometry(entries[static_cast<qsizetype>(index)]).center());
    settle();
}

TEST_F(LayerMenu, MoveToPageMovesTheSelectionToThatIndex) {
    // Starts on page 1, so "Archive" is the second submenu entry but page index 2. Using the
    // entry's position as the page index would move the layers to the wrong page.
    open_window({"Home", "Drafts", "Archive"}, 1);
    const auto plain = probe_.ids.at("plain");
    const auto child = probe_.ids.at("child");
    probe_.select({"plain", "child"});
    ASSERT_NE(right_click(), nullptr);
    // The " > " in the path leads from the submenu's label to an entry inside it.
    ASSERT_TRUE(choose_menu("Move to Page > Archive").ok());
    // A reference to the editor's own document, so the checks read its state after the move.
    const design_core::Document& document = probe_.editor->document;
    EXPECT_EQ(document.page_of(plain), std::optional<std::size_t>(2));
    // The nested layer left its parent for the other page.
    EXPECT_EQ(document.page_of(child), std::optional<std::size_t>(2));
    EXPECT_FALSE(document.get(child)->parent.has_value());
    // The view stays on "Drafts". The moved layers are no longer on that page, and the selection
    // ends up empty.
    EXPECT_EQ(document.current_page(), 1u);
    EXPECT_TRUE(probe_.editor->selection.empty());
    EXPECT_TRUE(probe_.log->empty()) << "a page entry dispatches no action";
}

TEST_F(LayerMenu, PagesOfOneNameEachMoveToTheirOwnIndex) {
    open_window({"Home", "Drafts", "Drafts"});
    const design_core::Document& document = probe_.editor->document;
    probe_.select({"plain"});
    // Both entries read "Drafts", so a label could not tell them apart; the position does. Entry 0
    // stands for page 1 because page 0 is current.
    choose_page(right_click(), 0);
    EXPECT_EQ(document.page_of(probe_.ids.at("plain")), std::optional<std::size_t>(1));
    probe_.select({"locked"});
    // The first move left page 0 current, so the submenu has the same two entries and entry 1
    // stands for page 2.
    choose_page(right_click(), 1);
    EXPECT_EQ(document.page_of(probe_.ids.at("locked")), std::optional<std::size_t>(2));
}

TEST_F(LayerMenu, AnEntryWhosePageWasDeletedWhileOpenDoesNothing) {
    open_window({"Home", "Drafts", "Archive"});
    probe_.select({"plain"});
    // Opened before the pages are deleted, so its entries still describe all three pages.
    QMenu* menu = right_click();
    ASSERT_NE(menu, nullptr);
    {
        // The inner block ends this Update before the selection is set and the checkpoints are
        // counted.
        Editor::Update update(*probe_.editor);
        // Higher index first: removing page 2 leaves "Drafts" at index 1, so the next call still
        // hits the intended page.
        probe_.editor->delete_page(2);
        probe_.editor->delete_page(1);
    }
    // Selects the layer again so that there is something to move. With an empty selection the test
    // would pass without proving anything about the missing page.
    probe_.editor->selection = {probe_.ids.at("plain")};
    // Counted after the deletions, so the comparison below covers only what the stale entry does.
    const std::uint64_t checkpoints = probe_.editor->document.checkpoints();
    // Choosing succeeds because the open menu still has the entry; it is its effect that must be
    // nothing.
    ASSERT_TRUE(choose_menu("Move to Page > Archive").ok());
    EXPECT_EQ(probe_.editor->document.pages().size(), 1u);
    EXPECT_EQ(probe_.editor->document.page_of(probe_.ids.at("plain")), std::optional<std::size_t>(0));
    EXPECT_EQ(probe_.editor->document.checkpoints(), checkpoints) << "an undo step was taken";
}

// Page names are outside text: shown as they are, no mnemonic, no markup, and a menu of a very long name
// or of many pages still opens on the screen.
TEST_F(LayerMenu, HostilePageNamesShowAsPlainText) {
    // 10,000 characters with an ampersand in the middle. The different letters on each side let
    // the checks below tell which ends survive shortening.
    const std::string long_name = std::string(5000, 'W') + "&" + std::string(4999, 'w');
    open_window({"Home", "R&D", "<b>bold</b> &amp; <img src=x>", "Tab\there", long_name});
    probe_.select({"plain"});
    QMenu* menu = right_click();
    ASSERT_NE(menu, nullptr);
    QMenu* pages = menu->findChild<QMenu*>("move-to-page");
    ASSERT_NE(pages, nullptr);
    const QList<QAction*> entries = pages->actions();
    // Five pages less the current "Home", so entries[0] is page 1.
    ASSERT_EQ(entries.size(), 4);
    // In a QAction's text a single ampersand marks the next letter as a mnemonic and a doubled one
    // shows as "&". Without the doubling the name would read "RD".
    EXPECT_EQ(entries[0]->text(), "R&&D");
    EXPECT_EQ(plain_label(entries[0]->text()), "R&D");
    // The entity must come through as typed, neither decoded to "&" nor treated as markup.
    EXPECT_EQ(plain_label(entries[1]->text()), "<b>bold</b> &amp; <img src=x>");
    EXPECT_EQ(plain_label(entries[2]->text()), "Tab here") << "a tab would set off key text";
    const QString shortened = plain_label(entries[3]->text());
    EXPECT_LT(shortened.size(), 200);
    EXPECT_TRUE(shortened.startsWith("WWW"));
    EXPECT_TRUE(shortened.endsWith("www"));
    // U+2026 is the ellipsis. Together with the checks on both ends, it shows that the cut falls
    // inside the name and keeps its start and finish.
    EXPECT_TRUE(shortened.contains(QChar(0x2026)));

    ASSERT_TRUE(choose_menu("Move to Page").ok());
    ASSERT_TRUE(pages->isVisible());
    // The area left after the desktop's reserved parts such as panels. It and the popup's geometry
    // are both in global coordinates, so they can be compared directly.
    const QRect screen = pages->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(pages->geometry())) << "the submenu leaves the screen";
    shoot(&window(), "hostile-names");
    // Picks by the label as read, "R&D", not by the stored text "R&&D".
    ASSERT_TRUE(choose_menu("R&D").ok());
    EXPECT_EQ(probe_.editor->document.page_of(probe_.ids.at("plain")), std::optional<std::size_t>(1));
}

TEST_F(LayerMenu, FiveHundredPagesOpenOnTheScreen) {
    std::vector<std::string> names;
    // Names wide enough that columns of them would run off the screen.
    for (int i = 1; i <= 500; ++i) names.push_back("Page " + std::to_string(i) + " of the spring campaign");
    open_window(names);
    probe_.select({"plain"});
    QElapsedTimer clock;
    // Times the right-click and the opening of the submenu together. The result is recorded as a
    // test property and has no limit to pass.
    clock.start();
    QMenu* menu = right_click();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(choose_menu("Move to Page").ok());
    QMenu* pages = menu->findChild<QMenu*>("move-to-page");
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(pages->isVisible());
    ::testing::Test::RecordProperty("open_ms", static_cast<int>(clock.elapsed()));
    // 500 pages less the current first one.
    EXPECT_EQ(pages->actions().size(), 499);
    const QRect screen = pages->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(pages->geometry())) << "the submenu leaves the screen";
    shoot(&window(), "five-hundred-pages");
    // The last page is reached with the keys, scrolled into view.
    ASSERT_TRUE(key("end").ok());
    settle();
    const QAction* last = pages->actions().back();
    EXPECT_EQ(pages->activeAction(), last);
    // actionGeometry is relative to the menu, so an entry scrolled out of view has its centre
    // outside rect(). The const_cast is there because actionGeometry takes a non-const pointer.
    EXPECT_TRUE(pages->rect().contains(pages->actionGeometry(const_cast<QAction*>(last)).center()))
        << "the last page is not scrolled into view";
    shoot(&window(), "five-hundred-pages-last");
    ASSERT_TRUE(key("enter").ok());
    settle();
    // "Page 500" has the zero-based index 499.
    EXPECT_EQ(probe_.editor->document.page_of(probe_.ids.at("plain")), std::optional<std::size_t>(499));
}

// Pictures for review, light and dark: an instance, a hidden locked layer, and the submenu open.
TEST_F(LayerMenu, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        // Applied before open_window, so the probe's widgets are built under the mode being
        // pictured.
        palette::apply(mode);
        open_window({"Home", "Drafts", "Archive"});
        // Prefix that keeps the pictures of each mode and scale apart, for example "light@1x
        // instance".
        const std::string look = std::string(mode == kit::Mode::Dark ? "dark" : "light") + "@" +
                                 std::to_string(static_cast<int>(window().devicePixelRatio())) + "x ";
        probe_.select({"instance"});
        ASSERT_NE(right_click(), nullptr);
        shoot(&window(), look + "instance");
        close_menus();
        probe_.select({"hidden-locked"});
        ASSERT_NE(right_click(), nullptr);
        shoot(&window(), look + "hidden-locked");
        // Opens the submenu from the menu already up for the hidden, locked layer, so this picture
        // shows both.
        ASSERT_TRUE(choose_menu("Move to Page").ok());
        shoot(&window(), look + "move-to-page");
        close_menus();
    }
    // The palette is not part of the fixture's probe, so it is set back to light for whatever runs
    // next.
    palette::apply(kit::Mode::Light);
}

// The same menu through olvik-ui-script's `layer-menu` target: a right-click, an entry, a page.
TEST(LayerMenuScript, OpensChoosesAndMoves) {
    QProcess script;
    script.start(OLVIK_UI_SCRIPT,
                 {"--target", "layer-menu", "--run",
                  "select plain,child; click layer-canvas 1 right; dump menu; menu Copy; "
                  "click layer-canvas 1 right; menu Move to Page > Archive; dump log; dump pages"});
    // False on a timeout after 30 seconds and also when the program could not be started.
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    std::vector<nlohmann::json> results;
    // Output is read as one JSON object per line. Only objects with a "result" are kept, and the
    // three dump commands give three of them: menu, log and pages, in that order.
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        // Splitting after the final newline leaves an empty piece, which would not parse as JSON.
        if (line.trimmed().isEmpty()) continue;
        nlohmann::json parsed = nlohmann::json::parse(line.toStdString());
        if (parsed.contains("result")) results.push_back(parsed["result"]);
    }
    ASSERT_EQ(results.size(), 3u);
    const auto menu = results[0].get<std::vector<std::string>>();
    // Guards the iterator arithmetic below, which steps back five from the end.
    ASSERT_GE(menu.size(), 5u);
    EXPECT_EQ(menu.front(), "Copy");
    // "Drafts" is missing from the submenu because it is the current page, at index 1.
    EXPECT_EQ(std::vector<std::string>(menu.end() - 5, menu.end()),
              (std::vector<std::string>{"Zoom to Selection", "--", "Move to Page >", "  Home", "  Archive"}));
    // Only "Copy" is logged, although a page entry was chosen as well: moving to a page dispatches
    // no action.
    EXPECT_EQ(results[1], nlohmann::json::array({"canvas design::Copy"}));
    EXPECT_EQ(results[2]["plain"], 2);
    // "child" was selected and moved, while its unselected neighbour "frame" stays on page 1.
    EXPECT_EQ(results[2]["child"], 2);
    EXPECT_EQ(results[2]["frame"], 1);
}

}  // namespace
}  // namespace olvik::ui_test
