// Each of the menu bar's 60 entries, chosen from a popup built from the installed menus (a submenu per
// menu, as the window's menu button shows them), dispatches its action to the popup's target.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "ui_test.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

class MenuBarDispatch : public UiTest {};

// Builds a fresh popup from the menus, with one submenu for each. The target goes into the action
// entries, so a choice is dispatched there and not to whichever widget has the focus.
QMenu* popup_of(const std::vector<actions::Menu>& menus, QWidget* target) {
    auto* popup = new QMenu(target);
    // The popup deletes itself once it closes, which lets the test below build a new one for each
    // entry without piling them up.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const actions::Menu& menu : menus) {
        QMenu* submenu = popup->addMenu(menu.name);
        for (const actions::MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) {
                actions::add_separator_entry(submenu);
            } else {
                // The action is read only on this branch, because a separator has none to
                // dereference.
                actions::add_action_entry(submenu, entry.label, *entry.action, target, entry.checked);
            }
        }
    }
    return popup;
}

TEST_F(MenuBarDispatch, EveryEntryDispatchesItsAction) {
    testing::bind_keys_once();
    actions::set_menus();
    auto* target = new QWidget(&window({640, 480}));
    target->setObjectName("target");
    target->setGeometry(0, 0, 640, 400);
    actions::set_key_context(target, actions::KeyContext::Canvas);
    auto* field = new QLineEdit(&window());
    field->setObjectName("name-field");
    field->setGeometry(0, 420, 640, 30);
    std::vector<std::string> log;
    for (const actions::ActionInfo& action : actions::all()) {
        // Each handler keeps its own copy of the action's name and writes to the shared log, so
        // the log tells which actions ran and how often.
        actions::on(target, action.id, [&log, name = std::string(action.name)] { log.push_back(name); });
    }
    show();
    // The focus is put in a field outside the target. The dispatch must still reach the target,
    // and the focus must be back in the field afterwards.
    click(field);

    std::size_t chosen = 0;
    for (const actions::Menu& menu : actions::app_menus()) {
        for (const actions::MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) continue;
            const std::string path = menu.name.toStdString() + " > " + entry.label.toStdString();
            SCOPED_TRACE(path);
            // Starting from an empty log, the comparison with a single name catches a missing, a
            // wrong and a doubled dispatch alike.
            log.clear();
            popup_of(actions::app_menus(), target)->popup(window().mapToGlobal(QPoint(20, 20)));
            settle();
            Result<Ok> done = choose_menu(path);
            ASSERT_TRUE(done.ok()) << done.error();
            settle();
            EXPECT_EQ(log, std::vector<std::string>{std::string(actions::info(*entry.action).name)});
            EXPECT_EQ(QApplication::focusWidget(), field);
            ++chosen;
        }
    }
    // Without the count, empty menus would pass, since the loops would check nothing.
    EXPECT_EQ(chosen, 60u);
}

// A separator is added only between entries: never first, never after another.
TEST_F(MenuBarDispatch, SeparatorsAreTidied) {
    QMenu menu;
    EXPECT_EQ(actions::add_separator_entry(&menu), nullptr);
    actions::add_action_entry(&menu, "Save", actions::ActionId::Save, nullptr);
    EXPECT_NE(actions::add_separator_entry(&menu), nullptr);
    EXPECT_EQ(actions::add_separator_entry(&menu), nullptr);
    // Save and the one accepted separator; the two refused ones left nothing behind.
    EXPECT_EQ(menu.actions().size(), 2);
}

}  // namespace
}  // namespace olvik::ui_test
