// The `workspace` target: the workspace of a new, empty design in a window root (`--size 1440x860`), with the step
// that dispatches any of the program's actions from the focus, a divider dragged by the mouse, and dumps
// of the workspace's state and of its layout.
//   action NAME       (design::AddArtboard or AddArtboard)
//   divider N DX      (1: left panel | canvas, 2: canvas | inspector; DX in px, negative to the left)
// Its dump "workspace": the panels shown, the left tab, the zoom and its indicator, the tool, the
// top-level layers' names, the selection's size, the dialogs' titles and the notices' texts.
// Its dump "layout": the panels' and the canvas area's widths, the tool bar's place in the canvas area,
// the floating toggles with their places and tooltips, the selected tool button and the zoom label.
// The states of the pictures are staged with the common steps: `click toggle-layers`,
// `click left-tab-Theme`, `key secondary-\`, `action ZoomIn`.
#include <cmath>

#include <QLabel>
#include <QSplitter>
#include <QToolButton>

#include "app/actions/keymap.h"
#include "app/actions/vocabulary.h"
#include "app/kit/window_root.h"
#include "app/workspace/workspace.h"
#include "input.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

QPointer<workspace::Workspace> current;

const TargetRegistration workspace_target(Target{
    "workspace",
    "the workspace of a new, empty design in a window root (canvas, side panels, inspector, zoom indicator)",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto window = std::make_unique<kit::WindowRoot>();
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        editor->viewport = Viewport{800, 600};
        current = new workspace::Workspace(std::move(editor), window.get());
        window->set_content(current);
        return window;
    },
    {{"workspace", [](Run& run, const Args&) -> Result<Json> {
          if (!current || current->window_root() != run.window) return design_core::err("the window is not the workspace target");
          const Editor& editor = *current->editor();
          Json roots = Json::array();
          for (design_core::NodeId id : editor.document.roots()) {
              const design_core::Node* node = editor.document.get(id);
              roots.push_back(node != nullptr ? node->display_name() : id.to_string());
          }
          Json dialogs = Json::array();
          for (const std::string& title : current->window_root()->dialog_titles()) dialogs.push_back(title);
          Json notices = Json::array();
          for (const kit::Notice& notice : current->window_root()->notices()) notices.push_back(notice.text);
          const auto* label = current->findChild<QLabel*>("zoom-label");
          return Json{{"show_layers", current->show_layers()},
                      {"show_inspector", current->show_inspector()},
                      {"left_tab", std::string(workspace::label(current->left_tab()))},
                      {"zoom", editor.camera.zoom},
                      {"zoom_label", label != nullptr && label->isVisible() ? Json(label->text().toStdString()) : Json()},
                      {"tool", int(editor.tool)},
                      {"roots", roots},
                      {"selected", editor.selection.size()},
                      {"dialogs", dialogs},
                      {"notices", notices}};
      }},
     {"layout", [](Run& run, const Args&) -> Result<Json> {
          if (!current || current->window_root() != run.window) return design_core::err("the window is not the workspace target");
          auto* area = current->findChild<QWidget*>("canvas-area");
          const auto width_of = [](QWidget* widget) { return widget != nullptr && widget->isVisible() ? widget->width() : 0; };
          const auto place = [&](QWidget* widget) -> Json {
              if (widget == nullptr || !widget->isVisible()) return Json();
              const QPoint at = widget->mapTo(area, QPoint(0, 0));
              return Json::array({at.x(), at.y(), widget->width(), widget->height()});
          };
          Json toggles = Json::array();
          for (const char* box : {"float-layers", "float-inspector"}) {
              auto* surface = current->findChild<QWidget*>(box);
              if (surface == nullptr || !surface->isVisible()) continue;
              auto* button = surface->findChild<QToolButton*>();
              toggles.push_back(Json{{"id", box}, {"at", place(surface)},
                                     {"tooltip", button != nullptr ? button->toolTip().toStdString() : ""}});
          }
          Json selected = Json();
          for (auto* button : current->findChild<QWidget*>("toolbar")->findChildren<QToolButton*>())
              if (button->isChecked()) selected = button->objectName().toStdString();
          const auto* label = current->findChild<QLabel*>("zoom-label");
          return Json{{"left", width_of(current->findChild<QWidget*>("left-panel"))},
                      {"canvas", width_of(area)},
                      {"inspector", width_of(current->findChild<QWidget*>("inspector"))},
                      {"toolbar", place(current->findChild<QWidget*>("toolbar"))},
                      {"toggles", toggles},
                      {"selected_tool", selected},
                      {"zoom_label", label != nullptr && label->isVisible() ? place(const_cast<QLabel*>(label)) : Json()}};
      }}},
});

const StepRegistration divider_step("divider", "divider N DX", [](Run& run, const Args& args) -> Result<Json> {
    if (args.size() != 2) return design_core::err("divider needs N and DX");
    if (!current || current->window_root() != run.window) return design_core::err("the window is not the workspace target");
    auto* group = current->findChild<QSplitter*>("workspace");
    Result<int> number = parse_int(args[0], "a divider");
    if (!number.ok()) return design_core::err(number.error());
    Result<int> moved = parse_int(args[1], "a distance in px");
    if (!moved.ok()) return design_core::err(moved.error());
    const int index = number.value();
    const int dx = moved.value();
    if (index < 1 || index >= group->count() || group->handle(index)->isHidden())
        return design_core::err("no divider " + args[0]);
    QSplitterHandle* handle = group->handle(index);
    const QPoint grip = handle->rect().center();
    const QPoint start = handle->mapTo(group, grip);
    ui_test::press(handle, Qt::LeftButton, grip);
    for (int step = 1; step <= 4; ++step) ui_test::hover(group, start + QPoint(dx * step / 4, 0));
    ui_test::release(group, Qt::LeftButton, start + QPoint(dx, 0));
    ui_test::settle();
    return Json();
});

const StepRegistration action_step("action", "action NAME", [](Run&, const Args& args) -> Result<Json> {
    if (args.size() != 1) return design_core::err("action needs one name");
    const std::string name = args[0].rfind("design::", 0) == 0 ? args[0] : "design::" + args[0];
    const std::optional<actions::ActionId> action = actions::by_name(name);
    if (!action) return design_core::err("no action " + name);
    if (!actions::dispatch(*action)) return design_core::err(name + " reached no handler");
    ui_test::settle();
    return Json();
});

}  // namespace

}  // namespace olvik::ui_script
