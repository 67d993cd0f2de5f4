// The Design panel to assistive technology, through the accessibility tree alone (as AT-SPI reads it):
// a popup or an add button opens its menu by its action, the open menu is its child, the menu and its
// entries have names and the entries a press action that picks them, and the panel's body scrolls by
// its bar's value.

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using panel_test::PanelFixture;
using ui_test::settle;

// The first interface under `root` (itself included) that `match` takes, depth first.
QAccessibleInterface* find_in(QAccessibleInterface* root, const std::function<bool(QAccessibleInterface*)>& match,
                              int depth = 0) {
    // A null root gives a null result, so a missing window or child ends as "not found" and
    // callers need only check what comes back. The root is depth 0, so interfaces down to depth 40
    // are looked at and anything deeper is skipped.
    if (root == nullptr || depth > 40) return nullptr;
    if (match(root)) return root;
    // A whole subtree is searched before the next sibling, so when several interfaces match, the
    // earliest in tree order wins and the matcher has to be narrow enough to single one out.
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = find_in(root->child(i), match, depth + 1)) return found;
    return nullptr;
}

// Every test starts from one 120 by 80 box, already selected, so the panel has a layer to show
// before the tree is searched.
class PanelAccessibility : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        open(R"(<div data-probe="box" style="width: 120px; height: 80px; background: #336699"></div>)");
        select({"box"});
    }
};

TEST_F(PanelAccessibility, APopupOpensItsNamedMenuAndAnEntrysPressPicksIt) {
    // The blend popup, found in the window's tree by its element id.
    QAccessibleInterface* blend = find_in(QAccessible::queryAccessibleInterface(inspector_->window()),
                                          [](QAccessibleInterface* i) {
                                              // The id is read from the description because the
                                              // name is the popup's current value, which the pick
                                              // below changes from "Normal" to "Multiply".
                                              return i->text(QAccessible::Description) == "blend";
                                          });
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->role(), QAccessible::ComboBox);
    EXPECT_EQ(blend->text(QAccessible::Name), "Normal");
    ASSERT_NE(blend->actionInterface(), nullptr);
    // doAction returns nothing, so an action the popup lacks would otherwise show up only later,
    // as a menu that can't be found.
    ASSERT_TRUE(blend->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    // Counted before the menu opens, so the check for exactly one more step also proves that
    // opening the menu adds none.
    const std::size_t steps = depth();
    blend->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    settle();
    // The open menu is the popup's child, named by the row's caption.
    QAccessibleInterface* menu = find_in(blend, [](QAccessibleInterface* i) {
        // The menu object outlives its closing, as the findChild after the pick shows, so a hidden
        // one must not count as the open menu.
        return i->role() == QAccessible::PopupMenu && !i->state().invisible && i->text(QAccessible::Name) == "Blend";
    });
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* multiply = find_in(menu, [](QAccessibleInterface* i) {
        return i->role() == QAccessible::MenuItem && i->text(QAccessible::Name) == "Multiply";
    });
    ASSERT_NE(multiply, nullptr);
    ASSERT_NE(multiply->actionInterface(), nullptr);
    ASSERT_TRUE(multiply->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    multiply->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(declared("box", "mix-blend-mode"), "multiply");
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_FALSE(inspector_->findChild<QMenu*>("blend-menu")->isVisible());
    // The panel is brought up to date before the name is read again. The interface is the one
    // found before the edit, so the popup's widget has to survive the render.
    inspector_->render_now();
    EXPECT_EQ(blend->text(QAccessible::Name), "Multiply");
}

TEST_F(PanelAccessibility, TheAddMenusAreNamedByTheirButtons) {
    for (const char* id : {"add-fill", "add-stroke", "add-effect"}) {
        SCOPED_TRACE(id);
        QAccessibleInterface* add = find_in(QAccessible::queryAccessibleInterface(inspector_->window()),
                                            [id](QAccessibleInterface* i) {
                                                return i->text(QAccessible::Description) == id;
                                            });
        ASSERT_NE(add, nullptr);
        const QString name = add->text(QAccessible::Name);
        // An empty name is ruled out here, or a nameless menu would match a nameless button below.
        ASSERT_FALSE(name.isEmpty());
        add->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        // The role is read once the press has opened the menu, so this doesn't cover the button
        // before its first opening.
        EXPECT_EQ(add->role(), QAccessible::ButtonMenu);
        QAccessibleInterface* menu = find_in(add, [&](QAccessibleInterface* i) {
            return i->role() == QAccessible::PopupMenu && !i->state().invisible && i->text(QAccessible::Name) == name;
        });
        ASSERT_NE(menu, nullptr);
        // An empty menu would pass the loop below without a single check.
        EXPECT_GT(menu->childCount(), 0);
        for (int i = 0; i < menu->childCount(); ++i)
            if (menu->child(i)->role() == QAccessible::MenuItem)
                EXPECT_FALSE(menu->child(i)->text(QAccessible::Name).isEmpty());
        // Each pass closes its own menu, so the next button starts with no popup left open.
        ASSERT_TRUE(ui_test::key("escape").ok());
        settle();
    }
}

TEST_F(PanelAccessibility, TheTokenListIsAMenuOfNamedItemsAndAPressLinksOne) {
    auto done = editor_->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
        design_core::Theme theme = doc.theme();
        // The entries run from --spacing-s0 at 0px to --spacing-s39 at 39px, so an entry's index
        // matches its number. That relies on the list keeping this order: sorted as text, s9 would
        // come last instead of s39. Forty entries are also enough to push the last one out of
        // view.
        for (int i = 0; i < 40; ++i) theme.set("--spacing-s" + std::to_string(i), std::to_string(i) + "px");
        doc.set_theme(theme);
        return design_core::Unit{};
    });
    ASSERT_TRUE(done.ok());
    settle();
    QAccessibleInterface* button = find_in(QAccessible::queryAccessibleInterface(inspector_->window()),
                                           [](QAccessibleInterface* i) {
                                               return i->text(QAccessible::Description) == "token-w";
                                           });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(button->state().hasPopup);
    // Taken after the theme edit, so only the link made by the press is counted.
    const std::size_t steps = depth();
    button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    settle();
    QAccessibleInterface* menu = find_in(button, [](QAccessibleInterface* i) {
        return i->role() == QAccessible::PopupMenu && !i->state().invisible && i->text(QAccessible::Name) == "Design Tokens";
    });
    ASSERT_NE(menu, nullptr);
    // Every token is an item, those scrolled out of view too, named by its label, its value the description.
    ASSERT_EQ(menu->childCount(), 40);
    QAccessibleInterface* last = menu->child(39);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->role(), QAccessible::MenuItem);
    EXPECT_EQ(last->text(QAccessible::Name), "s39");
    EXPECT_EQ(last->text(QAccessible::Description), "39px");
    EXPECT_TRUE(last->state().offscreen);
    // Index and parent must lead back to where the item came from, since assistive technology
    // walks the tree in both directions.
    EXPECT_EQ(menu->indexOfChild(last), 39);
    EXPECT_EQ(last->parent(), menu);
    // A press, the pointer untouched: linked in one step, the list closed.
    ASSERT_TRUE(last->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    // With no token linked the fallback "-" is compared, so a press that did nothing fails here
    // with a readable value.
    EXPECT_EQ(editor_->document.get(probe("box"))->style.token_for("width").value_or("-"), "--spacing-s39");
    EXPECT_EQ(depth(), steps + 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Open again: the linked item is checked and in view, and Detach is the last item.
    button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    settle();
    menu = find_in(button, [](QAccessibleInterface* i) { return i->role() == QAccessible::PopupMenu; });
    ASSERT_NE(menu, nullptr);
    // The 40 tokens keep indexes 0 to 39, and Detach, offered now that the width is linked, takes
    // index 40.
    ASSERT_EQ(menu->childCount(), 41);
    EXPECT_TRUE(menu->child(39)->state().checked);
    // The same index was offscreen on the first opening, so the list must have scrolled to the
    // linked item by itself.
    EXPECT_FALSE(menu->child(39)->state().offscreen);
    EXPECT_EQ(menu->child(40)->text(QAccessible::Name), "Detach");
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
}

TEST_F(PanelAccessibility, TheBodyScrollsByItsBarsValue) {
    // The window is made short so that the body overflows; the checks for a visible bar and a
    // maximum above 0 stop the test from passing with nothing to scroll.
    window().resize(272, 320);
    settle();
    // The widget is fetched only to compare results; the scrolling itself goes through the
    // accessible bar.
    auto* scroll = inspector_->findChild<QScrollArea*>("inspector-scroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    QAccessibleInterface* area = find_in(QAccessible::queryAccessibleInterface(inspector_->window()),
                                         [](QAccessibleInterface* i) { return i->text(QAccessible::Name) == "Design"; });
    ASSERT_NE(area, nullptr);
    QAccessibleInterface* bar = find_in(area, [](QAccessibleInterface* i) {
        return i->role() == QAccessible::ScrollBar && i->text(QAccessible::Name) == "Scroll Design";
    });
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->valueInterface(), nullptr);
    const int maximum = bar->valueInterface()->maximumValue().toInt();
    ASSERT_GT(maximum, 0);
    const QPoint before = scroll->widget()->pos();
    bar->valueInterface()->setCurrentValue(maximum);
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), maximum);
    // The bar's value alone wouldn't show that the content moved. A scroll area shifts its widget
    // up by the value: with a maximum of 200 and a start at y 0, the widget ends at y -200.
    EXPECT_EQ(scroll->widget()->pos().y(), before.y() - maximum);
}

}  // namespace
}  // namespace olvik
