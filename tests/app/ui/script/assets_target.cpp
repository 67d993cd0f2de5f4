// The `assets` target: the workspace of a small design with its Assets tab open: the components "Button"
// (no instances) and "Card" (two), the images "img/photo.png?w=200" (twice) and "logo.svg", and text in
// Inter, system-ui and a family that is not installed. Its dump "assets": each entry's element id, what
// its row says and its tooltip (plain text), in the order shown.
#include "app/actions/keymap.h"
#include "app/kit/window_root.h"
#include "app/panels/assets_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "input.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

QPointer<workspace::Workspace> current;

assets_panel::AssetsPanel* panel_of(Run& run) {
    if (!current || current->window_root() != run.window) return nullptr;
    return current->assets();
}

const TargetRegistration assets_target(Target{
    "assets",
    "the assets panel of a small design (two components, two images, three fonts) in its workspace",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto window = std::make_unique<kit::WindowRoot>();
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{"Inter"}});
        {
            Editor::Update update(*editor);
            (void)design_core::ops::insert_html(
                editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                "<div data-component=Button data-name=Button></div><div data-component=Card "
                "data-name=Card></div>"
                "<div data-instance=Card></div><div data-instance=Card></div>"
                "<div><img src=\"img/photo.png?w=200\"><img src=\"img/photo.png?w=200\"><img "
                "src=\"logo.svg\">"
                "<p style=\"font-family: Inter\">One</p><p style=\"font-family: system-ui\">Two</p>"
                "<p style=\"font-family: 'No Such Family'\">Three</p></div>",
                design_core::Point{0, 0});
            editor->changed();
        }
        current = new workspace::Workspace(std::move(editor), window.get());
        window->set_content(current);
        current->choose_left_tab(workspace::LeftTab::Assets);
        return window;
    },
    {{"assets",
      [](Run& run, const Args&) -> Result<Json> {
          assets_panel::AssetsPanel* panel = panel_of(run);
          if (panel == nullptr) return design_core::err("the window is not the assets target");
          const assets_panel::Lists& lists = panel->lists();
          Json items = Json::array();
          for (const auto& item : panel->list()->items()) {
              items.push_back(Json{{"id", panel->list()->id_of(item)},
                                   {"text", panel->list()->text_of(item)},
                                   {"tooltip", panel->list()->tooltip_of(item)}});
          }
          return Json{{"empty", lists.empty()}, {"items", items}};
      }}},
});

}  // namespace

}  // namespace olvik::ui_script
