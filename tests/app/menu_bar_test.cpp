// The menu bar: what olvik-probe prints of it equals the text written by hand from the menus' table, and
// the installed global keeps its shape (counts, separators, each menu-bar action once, labels as the
// vocabulary names them).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "app/actions/menu_bar.h"
#include "app/program/globals.h"
#include "command_output.h"
#include "qt_loop.h"

namespace olvik::actions {
namespace {

// A file that cannot be opened reads as empty text, which is why the test below first asserts that
// the expected text is not empty. Otherwise a missing file would match a probe that printed
// nothing.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MenuBar, ProbePrintsTheCheckedInMenus) {
    const std::string expected = read_text(OLVIK_TEST_DATA "/menus/menu-bar.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testing::output_of(OLVIK_PROBE " menus"), expected);
}

class MenuBarGlobal : public testing::QtTest {};

TEST_F(MenuBarGlobal, FiveMenusOfSixtyActionsWithTidySeparators) {
    set_menus();
    const std::vector<Menu>& menus = app_menus();
    ASSERT_EQ(menus.size(), 5u);
    // Each row holds name, menu, entries and separators, where the entries include the separators.
    // File thus has 20 - 5 = 15 actions, and the five menus have 15 + 13 + 13 + 8 + 11 = 60.
    const std::vector<std::tuple<QString, BarMenu, std::size_t, std::size_t>> shape = {
        {"File", BarMenu::File, 20, 5},  {"Edit", BarMenu::Edit, 15, 2}, {"Object", BarMenu::Object, 17, 4},
        {"Tools", BarMenu::Tools, 8, 0}, {"View", BarMenu::View, 14, 3},
    };
    // Keeps repeated ids, so comparing its size with that of a plain set further down shows
    // whether an action stands in two entries.
    std::multiset<ActionId> seen;
    for (std::size_t i = 0; i < menus.size(); ++i) {
        const Menu& menu = menus[i];
        const auto& [name, bar_menu, entries, separators] = shape[i];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(menu.name, name);
        EXPECT_FALSE(menu.disabled);
        ASSERT_EQ(menu.entries.size(), entries);
        std::size_t counted = 0;
        for (std::size_t k = 0; k < menu.entries.size(); ++k) {
            const MenuEntry& entry = menu.entries[k];
            if (entry.is_separator()) {
                ++counted;
                EXPECT_NE(k, 0u) << "a menu starts with a separator";
                EXPECT_NE(k + 1, menu.entries.size()) << "a menu ends with a separator";
                // The check on the first position does not stop the test, so this guard keeps k -
                // 1 from wrapping round to a huge index.
                if (k > 0) {
                    EXPECT_FALSE(menu.entries[k - 1].is_separator()) << "two separators at " << k;
                }
                // A separator is left here, before the code below dereferences the entry's action.
                continue;
            }
            seen.insert(*entry.action);
            const ActionInfo& action = info(*entry.action);
            // Each entry stands in the menu the vocabulary gives it, labelled as the vocabulary names it.
            EXPECT_EQ(action.menu, bar_menu) << action.name;
            EXPECT_EQ(entry.label.toStdString(), action.label);
            EXPECT_FALSE(entry.checked);
            EXPECT_FALSE(entry.label.contains("...")) << "three full stops in place of the ellipsis";
        }
        EXPECT_EQ(counted, separators);
    }
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_EQ(std::set<ActionId>(seen.begin(), seen.end()).size(), 60u) << "an action in two entries";
    // Counts from the vocabulary's side. With 60 distinct entries, each in its own menu, an equal
    // count here means that no action with a menu is left out of the bar.
    std::size_t with_menu = 0;
    for (const ActionInfo& action : all()) with_menu += action.menu != BarMenu::None ? 1 : 0;
    EXPECT_EQ(with_menu, 60u);
}

TEST_F(MenuBarGlobal, InstallingAgainReplacesTheList) {
    // Puts in a list that differs in length, name and disabled flag, so anything left of it after
    // set_menus would show.
    Globals::of_app().set(Menus{{Menu{"Stale", {MenuEntry::of(ActionId::Save)}, true}}});
    ASSERT_EQ(app_menus().size(), 1u);
    set_menus();
    ASSERT_EQ(app_menus().size(), 5u);
    EXPECT_EQ(app_menus().front().name, "File");
    // A second call must leave five menus; appending in place of replacing would give ten.
    set_menus();
    EXPECT_EQ(app_menus().size(), 5u);
}

}  // namespace
}  // namespace olvik::actions
