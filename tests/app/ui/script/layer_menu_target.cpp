// The `layer-menu` target: the stub canvas over the fixture editor of layer_menu_probe.h, on page
// "Drafts" of "Home", "Drafts", "Archive"; "click layer-canvas right" opens the layer menu there.
//   select NAME[,NAME...]   selects fixture layers (a name outside the fixture: an id of no layer)
//   panel-form              the layers panel's form: "Rename" and a separator first
//   menu-bar                opens the installed menu bar as the window's menu button shows it: a popup
//                           with one submenu per menu, dispatching from the canvas
// Its dumps: "log" (the canvas's handlers, "canvas ACTION"), "pages" (each fixture layer's page index),
// "menu" (the open menu's entries, "LABEL", "LABEL (disabled)", "--", "SUBMENU >").
#include <QApplication>
#include <QMenu>

#include "app/actions/keymap.h"
#include "app/actions/menu_bar.h"
#include "input.h"
#include "layer_menu_probe.h"
#include "script.h"

namespace olvik::ui_script {

namespace {

testing::LayerMenuProbe* current = nullptr;

Result<testing::LayerMenuProbe*> probe_of(Run& run) {
    if (current == nullptr || current->window != run.window)
        return design_core::err("the window is not the layer-menu target");
    return current;
}

Json entries_of(const QMenu& menu) {
    Json lines = Json::array();
    for (const QAction* entry : menu.actions()) {
        if (entry->isSeparator()) {
            lines.push_back("--");
            continue;
        }
        const std::string label = ui_test::plain_label(entry->text().section('\t', 0, 0)).toStdString();
        if (entry->menu() != nullptr) {
            lines.push_back(label + " >");
            for (const auto& line : entries_of(*entry->menu()))
                lines.push_back("  " + line.get<std::string>());
        } else {
            lines.push_back(label + (entry->isEnabled() ? "" : " (disabled)"));
        }
    }
    return lines;
}

const TargetRegistration layer_menu_target(Target{
    "layer-menu",
    "a stub canvas over a fixture design whose right-click opens the layer context menu",
    [](Run&) -> std::unique_ptr<QWidget> {
        static testing::LayerMenuProbe probe;
        probe = testing::make_layer_menu_probe({"Home", "Drafts", "Archive"}, 1);
        current = &probe;
        return std::unique_ptr<QWidget>(probe.window);
    },
    {{"log",
      [](Run& run, const Args&) -> Result<Json> {
          auto probe = probe_of(run);
          if (!probe.ok()) return design_core::err(probe.error());
          Json lines = Json::array();
          for (const std::string& line : *probe.value()->log) lines.push_back(line);
          return lines;
      }},
     {"pages",
      [](Run& run, const Args&) -> Result<Json> {
          auto probe = probe_of(run);
          if (!probe.ok()) return design_core::err(probe.error());
          Json pages = Json::object();
          for (const auto& [name, id] : probe.value()->ids) {
              auto page = probe.value()->editor->document.page_of(id);
              pages[name] = page ? Json(*page) : Json();
          }
          return pages;
      }},
     {"menu",
      [](Run&, const Args&) -> Result<Json> {
          auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
          if (menu == nullptr) return design_core::err("no menu is open");
          // The root menu, when a submenu is in front.
          while (auto* parent = qobject_cast<QMenu*>(menu->parentWidget())) menu = parent;
          return entries_of(*menu);
      }}},
});

const StepRegistration select_step("select", "select NAME[,NAME...]",
                                   [](Run& run, const Args& args) -> Result<Json> {
                                       auto probe = probe_of(run);
                                       if (!probe.ok()) return design_core::err(probe.error());
                                       if (args.size() != 1)
                                           return design_core::err("select needs one list of names");
                                       std::vector<std::string> names;
                                       for (std::size_t start = 0; start <= args[0].size();) {
                                           std::size_t comma = args[0].find(',', start);
                                           if (comma == std::string::npos) comma = args[0].size();
                                           names.push_back(args[0].substr(start, comma - start));
                                           start = comma + 1;
                                       }
                                       probe.value()->select(names);
                                       return Json();
                                   });

const StepRegistration panel_form_step("panel-form", "panel-form", [](Run& run, const Args&) -> Result<Json> {
    auto probe = probe_of(run);
    if (!probe.ok()) return design_core::err(probe.error());
    *probe.value()->panel_form = true;
    return Json();
});

const StepRegistration menu_bar_step("menu-bar", "menu-bar", [](Run& run, const Args&) -> Result<Json> {
    auto probe = probe_of(run);
    if (!probe.ok()) return design_core::err(probe.error());
    actions::set_menus();
    QWidget* canvas = probe.value()->canvas;
    auto* popup = new QMenu(canvas);
    popup->setObjectName("menu-bar");
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setMinimumWidth(160);
    for (const actions::Menu& menu : actions::app_menus()) {
        QMenu* submenu = popup->addMenu(menu.name);
        submenu->setMinimumWidth(220);
        for (const actions::MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) {
                actions::add_separator_entry(submenu);
            } else {
                actions::add_action_entry(submenu, entry.label, *entry.action, canvas, entry.checked);
            }
        }
    }
    popup->popup(canvas->mapToGlobal(QPoint(8, 8)));
    ui_test::settle();
    return Json();
});

}  // namespace
}  // namespace olvik::ui_script
