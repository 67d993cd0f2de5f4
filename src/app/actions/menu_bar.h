#pragma once
// The menu bar: the program's commands in five menus ("File", "Edit", "Object", "Tools", "View"), kept as
// an application global that each window's menu button presents. An entry dispatches its action like
// any other source of it; the menus hold no logic and no state, and every entry is always enabled.

#include <QString>

#include <optional>
#include <vector>

#include "app/actions/vocabulary.h"

namespace olvik::actions {

// An action entry (a label and its action) or a separator (neither).
struct MenuEntry {
    QString label;
    std::optional<ActionId> action;
    bool checked = false;  // a check mark; no entry of the menu bar has one

    // The entry of `action`, labelled as the vocabulary names it.
    static MenuEntry of(ActionId action);
    static MenuEntry separator() { return {}; }
    bool is_separator() const { return !action.has_value(); }
};

struct Menu {
    QString name;
    std::vector<MenuEntry> entries;
    bool disabled = false;
};

// The application's menus, left to right: the global that `set_menus` installs.
struct Menus {
    std::vector<Menu> menus;
};

// The five menus, built anew.
std::vector<Menu> menu_bar();

// Installs the five menus as the application's menus, replacing any installed before. Called once at
// start-up, right after the keys are bound.
void set_menus();

// The installed menus; empty before `set_menus`.
const std::vector<Menu>& app_menus();

}  // namespace olvik::actions
