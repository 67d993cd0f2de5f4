// The assets panel in the workspace of a 1440×860 window root, its tab open, with real input through the
// window: the empty text, the components with their instance counts and the plus button, a main on
// another page, the image cells (names, tooltips, states), the fonts (statuses and display names), when
// the lists are derived, and pictures.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QProcess>
#include <QToolTip>

#include <set>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/panels/assets_panel.h"
#include "app/panels/layers_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/components/components.h"
#include "design-core/ops/insert.h"
#include "images/render_image.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using assets_panel::AssetsList;
using assets_panel::AssetsPanel;
using assets_panel::FontStatus;
using design_core::NodeId;

// Holds an editor and, once open() has run, a window with the workspace around it. Tests may
// insert before or after open(): content put in first is there when the panel is shown, content
// put in later tests that the open panel follows the document.
class AssetsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        testing::bind_keys_once();
        palette::apply(kit::Mode::Light);
        clock_ = std::make_shared<async::FakeClock>();
        // Installed before the editor is created, so the editor starts with the fake clock in
        // place.
        async::install_clock(clock_);
        // The families are given here, so the font statuses do not depend on what the machine has
        // installed.
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{"Inter", "DejaVu Sans"}});
    }
    // The window goes first, and the loop settles while the fake clock is still installed, so work
    // left over from the window does not run after the clock is taken away. The palette is set
    // back because a test may end in dark mode.
    void TearDown() override {
        delete window_;
        window_ = nullptr;
        settle();
        async::install_clock(nullptr);
        palette::apply(kit::Mode::Light);
    }

    // With assets_tab false the workspace keeps its first tab and the assets panel stays hidden.
    // The wait for exposure comes before any input or picture, as both need a window that is
    // really on screen.
    void open(bool assets_tab = true) {
        window_ = new kit::WindowRoot;
        workspace_ = new workspace::Workspace(editor_, window_);
        window_->set_content(workspace_);
        window_->resize(1440, 860);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        if (assets_tab) workspace_->choose_left_tab(workspace::LeftTab::Assets);
        settle();
    }
    // Appends the HTML to the current page as one undo step: the checkpoint must come before the
    // edit, and changed() after it. The result holds the top-level nodes of the HTML. A failed
    // insert is recorded as a test failure and gives an empty vector.
    std::vector<NodeId> insert(const std::string& html) {
        Editor::Update update(*editor_);
        editor_->document.checkpoint();
        auto made = design_core::ops::insert_html(editor_->document, std::nullopt,
                                                  design_core::ops::InsertMode::Append, html,
                                                  design_core::Point{0, 0});
        EXPECT_TRUE(made.ok());
        editor_->changed();
        return made.ok() ? made.value() : std::vector<NodeId>{};
    }
    AssetsPanel* panel() { return workspace_->assets(); }
    // An unknown id is recorded as a failure and gives null.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }
    AssetsList* list() { return panel()->list(); }
    QWidget* view() { return list()->viewport(); }
    // The entries are boxes inside the list's viewport, not widgets, so they are found through the
    // list. The point is in viewport coordinates; a missing entry records a failure and gives a
    // null point.
    QPoint centre(std::string_view id) {
        const std::optional<AssetsList::Item> item = list()->find(id);
        EXPECT_TRUE(item) << "no " << id;
        return item ? list()->box_of(*item).center() : QPoint();
    }
    // The click goes to the viewport at the entry's centre, and the list itself works out which
    // entry was hit.
    void click_item(std::string_view id) { click(view(), 1, Qt::LeftButton, {}, centre(id)); }
    std::size_t headings() {
        return std::count_if(list()->items().begin(), list()->items().end(),
                             [](const auto& item) { return item.kind == AssetsList::Kind::Heading; });
    }
    // The index counts the root itself as 0, so its first child is 1. In a flat div the third
    // child is therefore descendant(root, 3).
    NodeId descendant(NodeId root, std::size_t index) { return editor_->document.descendants(root)[index]; }

    std::shared_ptr<async::FakeClock> clock_;
    EditorHandle editor_;
    // Both are null until open() sets them. Only the window is deleted by the fixture; a test that
    // opens twice must delete the first window itself.
    kit::WindowRoot* window_ = nullptr;
    workspace::Workspace* workspace_ = nullptr;
};

// ---- Empty, components ----

TEST_F(AssetsPanelTest, AnEmptyDesignSaysWhatAppearsAndAMainAloneShowsOnlyComponents) {
    open();
    auto* empty = static_cast<QLabel*>(find("assets-empty"));
    EXPECT_EQ(empty->text(), assets_panel::empty_text);
    // The label and the list take turns: exactly one of them is visible before the insert and
    // after it.
    EXPECT_FALSE(list()->isVisible());
    insert("<div data-component=Card data-name=Card style=\"width:40px;height:40px\"></div>");
    settle();
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(list()->isVisible());
    // A section without entries gets no heading, so a component alone leaves one.
    EXPECT_EQ(headings(), 1u);
    ASSERT_EQ(panel()->lists().components.size(), 1u);
    EXPECT_TRUE(panel()->lists().images.empty());
    EXPECT_TRUE(panel()->lists().fonts.empty());
    EXPECT_TRUE(list()->find("asset-component-Card"));
    EXPECT_TRUE(list()->find("insert-Card"));
    QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(entries, nullptr);
    // The heading is not among the accessible children. The component and its plus button are two
    // separate ones, in that order.
    ASSERT_EQ(entries->childCount(), 2);
    EXPECT_EQ(entries->child(0)->text(QAccessible::Name), "Card \u00b7 No instances");
    EXPECT_EQ(entries->child(1)->text(QAccessible::Name), "Add Instance");
    EXPECT_EQ(entries->child(1)->role(), QAccessible::Button);
}

TEST_F(AssetsPanelTest, InstanceCountsReadNoneOneAndSeven) {
    std::string html =
        "<div data-component=None></div><div data-component=One></div><div data-component=Seven></div>";
    html += "<div data-instance=One></div>";
    for (int i = 0; i < 7; ++i) html += "<div data-instance=Seven></div>";
    insert(html);
    open();
    const auto& components = panel()->lists().components;
    // None, One and Seven come in this order both in the document and by name, so the indexed
    // texts below match either way. The mains themselves are not counted as instances.
    ASSERT_EQ(components.size(), 3u);
    const char* texts[] = {"No instances", "1 instance", "7 instances"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(assets_panel::instance_text(components[i].instances), texts[i]) << components[i].key;
    }
    // The same counts as the index's own per-component scan.
    for (const auto& entry : components)
        EXPECT_EQ(entry.instances, design_core::components::instances(editor_->document, entry.key).size());
}

TEST_F(AssetsPanelTest, AMainOnAnotherPageIsShownSelectedAndFittedAndPlusAddsWithoutSelectingIt) {
    const NodeId main =
        insert("<div data-component=Card data-name=Card style=\"width:80px;height:60px\"></div>")[0];
    // The new page becomes the current one, which leaves the main on page 0 and the view on page
    // 1.
    editor_->add_page();
    open();
    ASSERT_EQ(editor_->document.current_page(), 1u);
    // A copy, taken before the click, to compare with the camera afterwards.
    const Camera before = editor_->camera;
    click_item("asset-component-Card");
    EXPECT_EQ(editor_->document.current_page(), 0u);
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{main});
    // The fit may still be waiting or may already have been carried out while the click was
    // handled, so either a pending request for the main or a moved camera will do.
    EXPECT_TRUE(editor_->pending_fit == std::optional<std::vector<NodeId>>(std::vector<NodeId>{main}) ||
                editor_->camera != before)
        << "a fit was asked";
    // The plus button: a new instance, selected alone; the main is not.
    editor_->select({});
    settle();
    // Read after the selection was cleared, so that the one extra step below comes from the plus
    // button alone.
    const std::size_t steps = editor_->document.undo_steps().size();
    click_item("insert-Card");
    settle();
    ASSERT_EQ(editor_->selection.size(), 1u);
    EXPECT_NE(editor_->selection[0], main);
    EXPECT_EQ(editor_->document.get(editor_->selection[0])->attr("data-instance"),
              std::optional<std::string_view>("Card"));
    // The open panel has followed the insert: the count went from 0 to 1.
    EXPECT_EQ(panel()->lists().components[0].instances, 1u);
    EXPECT_EQ(editor_->document.undo_steps().size(), steps + 1);
}

// ---- Images ----

TEST_F(AssetsPanelTest, ImageNamesTooltipsAndUsersOfTheCurrentPageOnly) {
    const std::vector<NodeId> made = insert(
        "<div><img src=\"img/photo.png?w=200\"><img src=\"a.png\"><img src=\"a.png\">"
        "<div style=\"background-image: linear-gradient(red, blue), url(bg/tile.jpg)\"></div>"
        "<img src=\"logo.svg?v=2\"></div>");
    editor_->add_page();
    insert("<img src=\"elsewhere.png\">");
    // The lists follow the current page, so the first page has to be shown again before the panel
    // opens.
    editor_->show_page(0);
    open();
    const auto& images = panel()->lists().images;
    // The page uses images five times, but the two uses of a.png share one entry.
    ASSERT_EQ(images.size(), 4u) << "the other page's image is not listed";
    struct Case {
        const char* source;
        const char* name;
        const char* tooltip;
        std::size_t users;
    };
    // The source keeps its path and query, while the name is the last path segment without the
    // query: img/photo.png?w=200 gives photo.png. For the background, the gradient layer is passed
    // over and the url() in the second layer is listed.
    const Case cases[] = {
        {"img/photo.png?w=200", "photo.png", "photo.png\nUsed by 1 layer", 1},
        {"a.png", "a.png", "a.png\nUsed by 2 layers", 2},
        {"bg/tile.jpg", "tile.jpg", "tile.jpg\nUsed by 1 layer", 1},
        {"logo.svg?v=2", "logo.svg", "logo.svg\nUsed by 1 layer", 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].source);
        EXPECT_EQ(images[i].source, cases[i].source);
        EXPECT_EQ(assets_panel::image_name(images[i].source), cases[i].name);
        EXPECT_EQ(assets_panel::image_tooltip(images[i]), cases[i].tooltip);
        EXPECT_EQ(images[i].users.size(), cases[i].users);
        EXPECT_EQ(list()->tooltip_of(*list()->find("asset-image-" + std::to_string(i))), cases[i].tooltip);
    }
    // A click selects the users.
    click_item("asset-image-1");
    // Descendant 0 is the outer div and 1 is photo.png, so the two a.png layers are 2 and 3.
    EXPECT_EQ(editor_->selection, (std::vector<NodeId>{descendant(made[0], 2), descendant(made[0], 3)}));
    EXPECT_FALSE(list()->find("insert-none")) << "no such item";
    // The entries are the list's accessible children, named by what they say, described by their id.
    QAccessibleInterface* entries = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->childCount(), 4);
    EXPECT_EQ(entries->child(0)->text(QAccessible::Name), "photo.png");
    EXPECT_EQ(entries->child(1)->text(QAccessible::Description), "asset-image-1");
    // Accessible rectangles are in screen coordinates, so the entry's box is mapped from the
    // viewport before the two are compared.
    EXPECT_EQ(entries->child(1)->rect().topLeft(),
              view()->mapToGlobal(list()->box_of(*list()->find("asset-image-1")).topLeft()));
}

TEST_F(AssetsPanelTest, TooltipsAndNamesArePlainTextCutAtABound) {
    // 3 << 20 is 3,145,728 characters of data after the prefix, all of it one source string.
    const std::string huge = "data:image/png;base64," + std::string(3 << 20, 'A');
    // The HTML parser decodes the entities, so the first source really holds the tags <u>x<u>.png.
    insert("<div><img src=\"&lt;u&gt;x&lt;u&gt;.png\"><img src=\"" + huge + "\"></div>");
    open();
    ASSERT_EQ(panel()->lists().images.size(), 2u);
    const QPoint at = centre("asset-image-0");
    // The event is sent directly, which spares the wait for the hover delay. It needs the same
    // point twice, in the viewport and on the screen.
    QHelpEvent help(QEvent::ToolTip, at, view()->mapToGlobal(at));
    QApplication::sendEvent(view(), &help);
    settle();
    EXPECT_TRUE(QToolTip::isVisible());
    // Qt tooltips render text that looks like rich text as markup. The name has to arrive escaped,
    // or the tags would vanish from it.
    EXPECT_NE(QToolTip::text().indexOf("&lt;u&gt;x&lt;u&gt;.png"), -1) << QToolTip::text().toStdString();
    // Qt has one tooltip for the whole application, so it is hidden here rather than left for what
    // follows.
    QToolTip::hideText();
    // A source of megabytes: the name shown is cut.
    const std::string tip = list()->tooltip_of(*list()->find("asset-image-1"));
    EXPECT_LT(tip.size(), 1000u);
}

TEST_F(AssetsPanelTest, CellsShowTheStoresStatesAndScaleAThumbnailOnce) {
    insert(
        "<div><img src=\"ready.png\"><img src=\"broken.png\"><img src=\"pending.png\"><img "
        "src=\"unknown.png\"></div>");
    open();
    // 4 × 4 pixels of four bytes each make the 64 bytes.
    images::RgbaBuffer pixels{4, 4, std::vector<std::uint8_t>(64, 200)};
    editor_->images.rasters["ready.png"].state =
        images::Ready{images::to_render_image(std::move(pixels)), {4, 4}};
    editor_->images.rasters["broken.png"].state = images::Failed{"not found"};
    editor_->images.rasters["pending.png"].state = images::Loading{};
    // Leaves the store with no entry at all for this source, a fourth case beside ready, failed
    // and loading.
    editor_->images.rasters.erase("unknown.png");
    // The states were written straight into the map, so the listeners have to be told by hand.
    editor_->notify();
    settle();
    // The second repaint has to reuse the thumbnail made for the first; scaling on each paint
    // would raise the count above one. Only the ready image has pixels to scale.
    view()->repaint();
    view()->repaint();
    EXPECT_EQ(list()->scaled(), 1u) << "one thumbnail, scaled once";
    EXPECT_EQ(list()->thumbnails(), 1u);
    shoot(window_, "states");
}

// ---- Fonts ----

TEST_F(AssetsPanelTest, FontsByFirstComputedFamilyWithTheirStatusesAndNames) {
    // Gives the file a font of its own; the paragraph below asks for it in lower case.
    editor_->web_fonts.push_back(WebFont{"Brand Sans", "Brand Sans", std::nullopt, {}});
    const std::vector<NodeId> made = insert(
        "<div>"
        "<p style=\"font-family: Inter, serif\">a</p><p style=\"font-family: inter\">b</p>"
        "<p style=\"font-family: Inter\">c</p>"
        "<p style=\"font-family: system-ui\">d</p><p style=\"font-family: BlinkMacSystemFont\">e</p>"
        "<p style=\"font-family: Serif\">f</p><p style=\"font-family: ui-monospace\">g</p>"
        "<p style=\"font-family: 'brand sans'\">h</p>"
        "</div>");
    editor_->add_page();
    insert("<p style=\"font-family: Elsewhere\">x</p>");
    editor_->show_page(0);
    open();
    editor_->ensure_layout();
    settle();
    struct Case {
        const char* family;
        const char* shown;
        FontStatus status;
        std::size_t nodes;
    };
    // Byte order: upper case before lower case.
    const Case cases[] = {
        {"BlinkMacSystemFont", "System font", FontStatus::NotInstalled, 1},
        {"Inter", "Inter", FontStatus::Installed, 2},
        {"Serif", "Serif", FontStatus::NotInstalled, 1},
        {"brand sans", "brand sans", FontStatus::InThisFile, 1},
        {"inter", "inter", FontStatus::Installed, 1},
        {"system-ui", "System font", FontStatus::Installed, 1},
        {"ui-monospace", "System monospace", FontStatus::Installed, 1},
    };
    const auto& fonts = panel()->lists().fonts;
    ASSERT_EQ(fonts.size(), std::size(cases)) << "the other page's font is not listed";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].family);
        EXPECT_EQ(fonts[i].family, cases[i].family);
        EXPECT_EQ(assets_panel::font_display_name(fonts[i].family), cases[i].shown);
        EXPECT_EQ(fonts[i].status, cases[i].status);
        EXPECT_EQ(fonts[i].nodes.size(), cases[i].nodes);
    }
    // Index 1 is Inter with two layers and index 0 has one, which covers the plural and the
    // singular.
    EXPECT_EQ(assets_panel::font_status_line(fonts[1]), "Installed \u00b7 2 layers");
    EXPECT_EQ(assets_panel::font_status_line(fonts[0]), "Not installed \u00b7 1 layer");
    // A click selects the family's text layers.
    click_item("asset-font-1");
    // The root is 0, so 1 and 3 are the paragraphs a and c. Paragraph b, spelled inter, belongs to
    // another row and is not selected.
    EXPECT_EQ(editor_->selection, (std::vector<NodeId>{descendant(made[0], 1), descendant(made[0], 3)}));
    // An installed family of that name makes BlinkMacSystemFont installed.
    editor_->fonts.set_installed({"Inter", "blinkmacsystemfont"});
    // Derives straight from the editor, without waiting for the panel. The installed name is in
    // lower case, so this also shows that the match ignores case; the row is still the first in
    // byte order.
    EXPECT_EQ(assets_panel::derive(*editor_).fonts[0].status, FontStatus::Installed);
}

// ---- When the lists are derived ----

TEST_F(AssetsPanelTest, HiddenEditsCostNothingAndShowingDerivesOnce) {
    // A component, so that the panel has something to list once it is shown.
    const NodeId box = insert("<div data-component=Card style=\"width:10px\"></div>")[0];
    open(false);
    ASSERT_FALSE(panel()->panel_visible());
    // The baseline after opening, as the counter need not be zero at this point.
    const std::uint64_t derived = panel()->derivations();
    // The widths run from 11px to 110px, so each call really changes the document and none can be
    // dropped as a repeat.
    for (int i = 0; i < 100; ++i) editor_->set_styles({box}, {{"width", std::to_string(11 + i) + "px"}});
    settle();
    EXPECT_EQ(panel()->derivations(), derived) << "hidden, no work";
    // The hidden panel only remembers that it is out of date. Showing it then pays for all hundred
    // edits with one derivation.
    EXPECT_TRUE(panel()->stale());
    workspace_->choose_left_tab(workspace::LeftTab::Assets);
    settle();
    EXPECT_EQ(panel()->derivations(), derived + 1);
    EXPECT_FALSE(panel()->stale());
    // Shown, an edit that leaves the lists alone lays nothing out again.
    const std::uint64_t layouts = panel()->layouts();
    for (int i = 0; i < 10; ++i) editor_->set_styles({box}, {{"width", std::to_string(200 + i) + "px"}});
    settle();
    // Only a lower bound, because the number of derivations depends on how many of the ten edits
    // are taken together. The layout count must stay exact: a width is in none of the lists, so
    // the derived lists come out equal.
    EXPECT_GT(panel()->derivations(), derived + 1);
    EXPECT_EQ(panel()->layouts(), layouts);
    // A change of a list does.
    insert("<img src=\"new.png\">");
    settle();
    // The first image adds an entry to the lists, so this time the derived lists differ and one
    // layout follows.
    EXPECT_EQ(panel()->layouts(), layouts + 1);
    EXPECT_EQ(panel()->lists().images.size(), 1u);
}

// ---- Oracle: Fontconfig's own list of families ----

// The families `fc-list : family` prints: one font a line, its names split at unescaped commas.
std::set<std::string> fontconfig_families() {
    QProcess fc;
    // The arguments go to the program directly, with no shell between. The colon is the pattern
    // that matches every font.
    fc.start("fc-list", {":", "family"});
    // If the program is absent or takes longer than 30 seconds, this records a failure. The
    // caller's check on the number of families then ends the test.
    EXPECT_TRUE(fc.waitForFinished(30000));
    std::set<std::string> names;
    for (const QByteArray& line : fc.readAllStandardOutput().split('\n')) {
        std::string name;
        for (std::size_t i = 0; i < std::size_t(line.size()); ++i) {
            const char c = line[qsizetype(i)];
            // A backslash makes the next character part of the name, so "Foo\, Bar,Baz" gives
            // "Foo, Bar" and "Baz". One at the very end of a line has nothing to escape and is
            // kept as it is.
            if (c == '\\' && i + 1 < std::size_t(line.size())) {
                name += line[qsizetype(++i)];
            } else if (c == ',') {
                if (!name.empty()) names.insert(name);
                name.clear();
            } else {
                name += c;
            }
        }
        // The last name on a line has no comma after it, so it is added here. An empty line adds
        // nothing, and the set merges families that several fonts share.
        if (!name.empty()) names.insert(name);
    }
    return names;
}

// Folds ASCII letters only. The bytes of other UTF-8 letters pass through unchanged, so names that
// differ in the case of such a letter stay different.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Runs on the machine's real fonts, unlike the base fixture with its two fixed families.
class AssetsFontconfigOracle : public AssetsPanelTest {
  protected:
    void SetUp() override {
        // The base comes first, for the application, the clock and the palette; the editor it
        // makes is then replaced.
        AssetsPanelTest::SetUp();
        // The machine's own fonts, as the program asks for them.
        editor_ = Editor::create();
    }
};

TEST_F(AssetsFontconfigOracle, InstalledIsWhatFcListLists) {
    // Skipped by default, because the result depends on fc-list and on the fonts of the machine.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const std::set<std::string> listed = fontconfig_families();
    ASSERT_GT(listed.size(), 5u) << "fc-list lists no fonts";
    // The lowered copy is for comparing statuses; the names inserted below keep their spelling.
    std::set<std::string> listed_lowered;
    for (const std::string& name : listed) listed_lowered.insert(lowered(name));
    // 40 families: 16 installed as listed, 8 of them again in other cases (a name already all of one case
    // comes twice and makes one row), 12 that no font has, 4 generics.
    std::vector<std::string> families;
    for (const std::string& name : listed) {
        if (families.size() == 16) break;
        // Each name goes into a quoted CSS string inside a double-quoted attribute. A quote, a
        // backslash or a semicolon in it could end or change the declaration, so such families are
        // passed over.
        if (name.find_first_of("'\"\\;") == std::string::npos) families.push_back(name);
    }
    ASSERT_EQ(families.size(), 16u);
    for (std::size_t i = 0; i < 8; ++i) {
        std::string variant = families[i];
        // Even positions become lower case and odd ones upper case: "Noto Sans" gives "noto sans"
        // at 0 and "NOTO SANS" at 1. The cast matters because toupper and tolower are undefined
        // for negative char values.
        for (char& c : variant)
            c = i % 2 ? char(std::toupper(static_cast<unsigned char>(c)))
                      : char(std::tolower(static_cast<unsigned char>(c)));
        families.push_back(variant);
    }
    for (int i = 0; i < 12; ++i) families.push_back("Olvik Missing Family " + std::to_string(i));
    for (const char* generic : {"serif", "monospace", "system-ui", "ui-monospace"})
        families.push_back(generic);
    std::string html = "<div>";
    for (const std::string& family : families) html += "<p style=\"font-family: '" + family + "'\">Ag</p>";
    html += "</div>";
    insert(html);
    open();
    editor_->ensure_layout();
    settle();
    const auto& fonts = panel()->lists().fonts;
    // Compared by exact spelling, as the panel makes its rows. A variant equal to its original
    // falls away here too, so the expected count may be below 40.
    std::set<std::string> distinct(families.begin(), families.end());
    ASSERT_EQ(fonts.size(), distinct.size());
    const std::set<std::string> generics = {"serif", "monospace", "system-ui", "ui-monospace"};
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.family);
        // Generic names are not families a font carries, so fc-list cannot decide about them. The
        // panel counts them as installed.
        if (generics.contains(font.family)) {
            EXPECT_EQ(font.status, FontStatus::Installed);
            continue;
        }
        const bool installed = listed_lowered.contains(lowered(font.family));
        // Compares two booleans, so any status other than Installed agrees with a family that
        // fc-list does not have.
        EXPECT_EQ(font.status == FontStatus::Installed, installed)
            << assets_panel::status_text(font.status) << "; fc-list "
            << (installed ? "lists it" : "does not");
    }
}

// ---- Pictures ----

TEST_F(AssetsPanelTest, PicturesLightAndDark) {
    // Covers a component without instances and one with two, a name too long for its row, and two
    // sources that both show as photo.png.
    std::string html =
        "<div data-component=Button data-name=\"Primary button\"><p>Buy</p></div>"
        "<div data-component=Card data-name=\"A card whose name is long enough to be cut\"></div>"
        "<div data-instance=Card></div><div data-instance=Card></div>"
        "<div><img src=\"photo.png\"><img src=\"missing.png\"><img src=\"pending.png\">"
        "<img src=\"x/y/photo.png\"></div>"
        "<p style=\"font-family: Inter\">a</p><p style=\"font-family: system-ui\">b</p>"
        "<p style=\"font-family: 'Not A Font'\">c</p>";
    insert(html);
    open();
    editor_->ensure_layout();
    std::vector<std::uint8_t> rgba;
    // A gradient in RGBA order, fully opaque. The largest values are 60 + 47 × 4 = 248 for red and
    // 120 + 31 × 3 = 213 for green, so nothing wraps around in a byte.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            rgba.push_back(std::uint8_t(60 + x * 4));
            rgba.push_back(std::uint8_t(120 + y * 3));
            rgba.push_back(220);
            rgba.push_back(255);
        }
    editor_->images.rasters["photo.png"].state =
        images::Ready{images::to_render_image(images::RgbaBuffer{48, 32, std::move(rgba)}), {48, 32}};
    editor_->images.rasters["missing.png"].state = images::Failed{"not found"};
    editor_->images.rasters["pending.png"].state = images::Loading{};
    // One notification covers all three states set above. The image in x/y gets none, so it is
    // pictured as the store leaves it.
    editor_->notify();
    settle();
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        const std::string name = mode == kit::Mode::Light ? "light" : "dark";
        SCOPED_TRACE(name);
        palette::apply(mode);
        // In byte order the fonts are Inter, Not A Font and system-ui, so the entry under the
        // pointer is the family that is not installed.
        hover(view(), centre("asset-font-1"));
        shoot(window_, "assets-" + name);
        hover(view(), centre("insert-Button"));
        shoot(window_, "insert-hover-" + name);
    }
    // The empty panel.
    delete window_;
    // The old window is deleted before its editor is replaced. open() then sets window_ to a new
    // window, and that is the one TearDown deletes.
    editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
    open();
    shoot(window_, "empty");
}

}  // namespace
}  // namespace olvik::ui_test
