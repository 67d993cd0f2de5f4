// The `theme` target: the workspace of a design with a few tokens of several kinds (--color-brand used
// by a layer, --color-link referring to it, --spacing-4, --radius-md, --font-weight-bold) and its theme
// panel open, with the step
//   pick NAME H S L A   (a person's colour in the token's picker: hue as a fraction of a turn, saturation,
//                        lightness and alpha 0 to 1)
// Its dump "theme": the header's count, and each row as shown: id, group heading, label, value, whether it
// is selected or edited, and the colour its picker holds.
#include <charconv>
#include <memory>

#include "app/actions/keymap.h"
#include "app/controls/color_picker.h"
#include "app/kit/window_root.h"
#include "app/panels/theme_panel.h"
#include "app/panels/theme_rows.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/tokens.h"
#include "input.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

QPointer<workspace::Workspace> current;

theme_panel::ThemePanel* panel_of(Run& run) {
    if (!current || current->window_root() != run.window) return nullptr;
    return current->theme_panel();
}

std::optional<float> fraction(const std::string& text) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 1)) return std::nullopt;
    return value;
}

const TargetRegistration theme_target(Target{
    "theme",
    "the theme panel of a design with colour, spacing, radius and weight tokens, in its workspace",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto window = std::make_unique<kit::WindowRoot>();
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        {
            Editor::Update update(*editor);
            design_core::Document& document = editor->document;
            for (const auto& [name, value] :
                 std::vector<std::pair<const char*, const char*>>{{"--color-brand", "#3366FF"},
                                                                  {"--color-link", "var(--color-brand)"},
                                                                  {"--spacing-4", "16px"},
                                                                  {"--radius-md", "6px"},
                                                                  {"--font-weight-bold", "700"}})
                (void)design_core::ops::set_token(document, name, value);
            (void)design_core::ops::insert_html(document, std::nullopt, design_core::ops::InsertMode::Append,
                                                "<div style=\"width: 200px; height: 100px; background-color: "
                                                "var(--color-brand)\"></div>",
                                                design_core::Point{0, 0});
            editor->changed();
        }
        current = new workspace::Workspace(std::move(editor), window.get());
        window->set_content(current);
        current->choose_left_tab(workspace::LeftTab::Theme);
        return window;
    },
    {{"theme",
      [](Run& run, const Args&) -> Result<Json> {
          theme_panel::ThemePanel* panel = panel_of(run);
          if (panel == nullptr) return design_core::err("the window is not the theme target");
          Json rows = Json::array();
          for (const theme_panel::TokenRow* row : panel->list()->order()) {
              Json entry{{"id", row->objectName().toStdString()},
                         {"group", std::string(theme_panel::info(row->kind()).heading)},
                         {"label", row->name_cell()->text().toStdString()},
                         {"value", row->value_cell()->text().toStdString()},
                         {"selected", row->selected()},
                         {"editing", panel->editing() && panel->editing()->name == row->name()
                                         ? (panel->editing()->is_value ? "value" : "name")
                                         : ""}};
              if (const controls::ColorPicker* picker = panel->picker(row->name()); picker && picker->color()) {
                  const kit::Hsla c = *picker->color();
                  entry["picker"] = Json::array({c.h, c.s, c.l, c.a});
                  entry["hex"] = controls::color_values::hex(c);
              }
              rows.push_back(std::move(entry));
          }
          return Json{{"header", panel->header_text().toStdString()}, {"rows", rows}};
      }}},
    {{"pick",
      [](Run& run, const Args& args) -> Result<Json> {
          theme_panel::ThemePanel* panel = panel_of(run);
          if (panel == nullptr) return design_core::err("the window is not the theme target");
          if (args.size() != 5) return design_core::err("pick needs a token name and H S L A");
          controls::ColorPicker* picker = panel->picker(args[0]);
          if (picker == nullptr) return design_core::err("no colour picker for " + args[0]);
          std::array<float, 4> hsla{};
          for (std::size_t i = 0; i < 4; ++i) {
              const std::optional<float> part = fraction(args[i + 1]);
              if (!part) return design_core::err("not a number from 0 to 1: " + args[i + 1]);
              hsla[i] = *part;
          }
          emit picker->changed(kit::Hsla{hsla[0], hsla[1], hsla[2], hsla[3]});
          ui_test::settle();
          return Json();
      }}},
});

}  // namespace

}  // namespace olvik::ui_script
