// The `workspace` target: the workspace of a new, empty design in a window root, with the step that
// dispatches any of the program's actions from the focus and a dump of the workspace's state.
//   action NAME       (design::AddArtboard or AddArtboard)
// Its dump "workspace": the panels shown, the left tab, the zoom and its indicator, the tool, the
// top-level layers' names, the selection's size, the dialogs' titles and the notices' texts.
#include <cmath>

#include <QLabel>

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
      }}},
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
