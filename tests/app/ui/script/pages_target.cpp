// The `pages` target: the workspace of a design with the pages "Home", "About" and "Contact" (Home current)
// and its pages panel, with steps that drag a row over another and drop it, sent through the window as
// the window system sends a drag (the offscreen platform cannot start one):
//   page-drag-start ROW          (a row id: page-0)
//   page-drag-over ROW FRACTION  (how far down the target row, 0 to 1)
//   page-drop
// Its dump "pages": the header's text, whether it is folded, the add button's tooltip, and each row's id,
// name, whether it is current or being renamed, and its drop indicator (before, after).
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <charconv>
#include <memory>

#include "app/actions/keymap.h"
#include "app/kit/window_root.h"
#include "app/panels/pages_panel.h"
#include "app/workspace/workspace.h"
#include "input.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

QPointer<workspace::Workspace> current;
std::optional<pages::DraggedPage> dragged;
QPointF last_point;

pages::PagesPanel* panel_of(Run& run) {
    if (!current || current->window_root() != run.window) return nullptr;
    return current->pages();
}

std::optional<std::size_t> row_named(pages::PagesPanel& panel, const std::string& id) {
    for (std::size_t i = 0; i < panel.pages().names.size(); ++i)
        if (pages::PageList::row_id(i).toStdString() == id) return i;
    return std::nullopt;
}

void send_drag(QWidget* view, QPointF at, bool release) {
    std::unique_ptr<QMimeData> data(dragged->to_mime());
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    if (release) {
        QDropEvent dropped(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view, &dropped);
    }
    ui_test::settle();
}

const TargetRegistration pages_target(Target{
    "pages",
    "the pages panel of a design with the pages Home, About and Contact in its workspace",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto window = std::make_unique<kit::WindowRoot>();
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        {
            Editor::Update update(*editor);
            editor->document.rename_page(0, "Home");
            editor->document.add_page("About", std::nullopt);
            editor->document.add_page("Contact", std::nullopt);
            editor->changed();
        }
        current = new workspace::Workspace(std::move(editor), window.get());
        window->set_content(current);
        dragged.reset();
        return window;
    },
    {{"pages",
      [](Run& run, const Args&) -> Result<Json> {
          pages::PagesPanel* panel = panel_of(run);
          if (panel == nullptr) return design_core::err("the window is not the pages target");
          Json rows = Json::array();
          const auto& cache = panel->pages();
          const auto target = panel->drop_target();
          for (std::size_t i = 0; i < cache.names.size(); ++i) {
              std::string indicator;
              if (target && target->row == i)
                  indicator = target->position == pages::DropPosition::Before ? "before" : "after";
              rows.push_back(Json{{"id", pages::PageList::row_id(i).toStdString()},
                                  {"name", cache.names[i]},
                                  {"current", i == cache.current},
                                  {"renaming", panel->renaming() == std::optional<std::size_t>(i)},
                                  {"indicator", indicator}});
          }
          auto* toggle = panel->findChild<pages::PagesToggle*>("pages-toggle");
          QWidget* add = panel->findChild<QWidget*>("add-page");
          return Json{{"header", toggle ? toggle->shown_text().toStdString() : ""},
                      {"collapsed", panel->collapsed()},
                      {"add_tooltip", add ? add->toolTip().toStdString() : ""},
                      {"rows", rows}};
      }}},
});

const StepRegistration drag_start_step("page-drag-start", "page-drag-start ROW",
                                       [](Run& run, const Args& args) -> Result<Json> {
                                           pages::PagesPanel* panel = panel_of(run);
                                           if (panel == nullptr)
                                               return design_core::err("the window is not the pages target");
                                           if (args.size() != 1)
                                               return design_core::err("page-drag-start needs a row id");
                                           const auto index = row_named(*panel, args[0]);
                                           if (!index) return design_core::err("no row " + args[0]);
                                           dragged = panel->payload_of(*index);
                                           return Json();
                                       });

const StepRegistration drag_over_step(
    "page-drag-over", "page-drag-over ROW FRACTION", [](Run& run, const Args& args) -> Result<Json> {
        pages::PagesPanel* panel = panel_of(run);
        if (panel == nullptr) return design_core::err("the window is not the pages target");
        if (args.size() != 2) return design_core::err("page-drag-over needs a row id and a fraction");
        if (!dragged) return design_core::err("no drag: page-drag-start first");
        const auto index = row_named(*panel, args[0]);
        if (!index) return design_core::err("no row " + args[0]);
        double fraction = 0;
        auto [end, ec] = std::from_chars(args[1].data(), args[1].data() + args[1].size(), fraction);
        if (ec != std::errc() || end != args[1].data() + args[1].size() || !(fraction >= 0 && fraction <= 1))
            return design_core::err("not a fraction from 0 to 1: \"" + args[1] + "\"");
        const QRect box = panel->list()->row_rect(*index);
        last_point = QPointF(box.left() + box.width() / 2.0, box.top() + fraction * (box.height() - 1));
        send_drag(panel->list()->viewport(), last_point, false);
        return Json();
    });

const StepRegistration drop_step("page-drop", "page-drop", [](Run& run, const Args& args) -> Result<Json> {
    pages::PagesPanel* panel = panel_of(run);
    if (panel == nullptr) return design_core::err("the window is not the pages target");
    if (!args.empty()) return design_core::err("page-drop takes nothing");
    if (!dragged) return design_core::err("no drag: page-drag-start first");
    send_drag(panel->list()->viewport(), last_point, true);
    dragged.reset();
    return Json();
});

}  // namespace

}  // namespace olvik::ui_script
