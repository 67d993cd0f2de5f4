// The `shell` target: a window of the documents list with its Shell on Home, for scripts that drive the
// tab bar with real input (clicks on "new-tab", "tab-N", "close-tab-N", "home-tab", drags between tabs).
//   shell-new [NAME]        a design in a new tab of this window (named NAME)
//   shell-edit N            one edit of tab N's design (it then has unsaved changes)
// Its dumps: "tabs" (each tab: id, title, dirty, kind, front), "title" (the window title and the mark).
#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/shell/documents_binding.h"
#include "app/shell/shell.h"
#include "design-core/document/document.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

kit::WindowRoot* current = nullptr;
QPointer<shell::Shell> current_shell;
// Tab ids of the target's designs.
std::uint64_t next_id = 0;

Result<shell::Shell*> shell_of(Run& run) {
    if (current == nullptr || current != run.window || !current_shell)
        return design_core::err("the window is not the shell target");
    return current_shell.data();
}

const TargetRegistration shell_target(Target{
    "shell",
    "a documents-list window with its Shell on Home",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        // A window of the program's documents list, so that closing and renaming reach the list; the
        // list keeps only a guarded pointer to it, the run owns it.
        std::optional<documents::WindowEntry> entry = documents::open_window();
        if (!entry) return nullptr;
        current = documents::root_of(entry->window);
        current_shell = qobject_cast<shell::Shell*>(entry->tabs.data());
        return std::unique_ptr<QWidget>(current);
    },
    {{"tabs",
      [](Run& run, const Args&) -> Result<Json> {
          Result<shell::Shell*> shell = shell_of(run);
          if (!shell.ok()) return design_core::err(shell.error());
          Json tabs = Json::array();
          for (const shell::Tab& tab : shell.value()->tabs()) {
              tabs.push_back(Json{{"id", tab.id},
                                  {"title", tab.title},
                                  {"dirty", tab.dirty},
                                  {"kind", tab.kind == shell::TabKind::Document ? "document" : "settings"},
                                  {"front", shell.value()->active() == tab.id}});
          }
          return tabs;
      }},
     {"title",
      [](Run& run, const Args&) -> Result<Json> {
          Result<shell::Shell*> shell = shell_of(run);
          if (!shell.ok()) return design_core::err(shell.error());
          return Json{{"title", shell.value()->window_title()}, {"edited", shell.value()->window_edited()}};
      }}},
});

const StepRegistration shell_new("shell-new", "shell-new [NAME]",
                                 [](Run& run, const Args& args) -> Result<Json> {
                                     Result<shell::Shell*> shell = shell_of(run);
                                     if (!shell.ok()) return design_core::err(shell.error());
                                     EditorHandle editor = Editor::create();
                                     if (!args.empty()) editor->name = args.front();
                                     const std::uint64_t id = ++next_id;
                                     shell.value()->add_document(id, editor);
                                     return Json(id);
                                 });

const StepRegistration shell_edit("shell-edit", "shell-edit N",
                                  [](Run& run, const Args& args) -> Result<Json> {
                                      Result<shell::Shell*> shell = shell_of(run);
                                      if (!shell.ok()) return design_core::err(shell.error());
                                      if (args.size() != 1)
                                          return design_core::err("shell-edit takes a tab id");
                                      Result<int> id = parse_int(args.front(), "tab id");
                                      if (!id.ok()) return design_core::err(id.error());
                                      const shell::Tab* tab = shell.value()->tab(std::uint64_t(id.value()));
                                      if (tab == nullptr || !tab->editor)
                                          return design_core::err("no design tab " + args.front());
                                      Editor& editor = *tab->editor;
                                      Editor::Update update(editor);
                                      design_core::NodeId layer = editor.document.create(
                                          "div", design_core::Style{}, design_core::Content::children());
                                      editor.document.attach(layer, std::nullopt, std::nullopt, {0, 0});
                                      editor.changed();
                                      return Json(nullptr);
                                  });

}  // namespace

}  // namespace olvik::ui_script
