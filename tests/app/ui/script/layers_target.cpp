// The `layers` target: the workspace of a small design (a "Card" frame holding "Title" and "Body", then
// "Aside" and "Footer") with its layers panel, and steps that drag a row over another and drop it, sent
// through the window as the window system sends a drag (the offscreen platform cannot start one):
//   drag-start ROW          (a row id: layer-n1)
//   drag-over ROW FRACTION  (how far down the target row, 0 to 1)
//   drop-row                ("drop" is the step for files from outside)
// Its dump "rows": each row's id, depth, name, and whether it is selected, expanded, hidden, locked or
// shows the drop indicator (above, into, below).
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <charconv>
#include <memory>

#include "app/actions/keymap.h"
#include "app/kit/window_root.h"
#include "app/panels/layers_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "input.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

QPointer<workspace::Workspace> current;
std::optional<layers::DraggedLayer> dragged;
QPointF last_point;

layers::LayersPanel* panel_of(Run& run) {
    if (!current || current->window_root() != run.window) return nullptr;
    return current->layers();
}

// The row index of an element id "layer-n12".
std::optional<std::size_t> row_named(layers::LayersPanel& panel, const std::string& id) {
    const auto& rows = panel.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (layers::LayerList::part_id(layers::RowPart::Row, rows[i].id).toStdString() == id) return i;
    return std::nullopt;
}

std::string position_name(std::optional<layers::DropPosition> position) {
    if (!position) return "";
    switch (*position) {
    case layers::DropPosition::Above: return "above";
    case layers::DropPosition::Into: return "into";
    case layers::DropPosition::Below: return "below";
    }
    return "";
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

const TargetRegistration layers_target(Target{
    "layers",
    "the layers panel of a small design (Card with Title and Body, Aside, Footer) in its workspace",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto window = std::make_unique<kit::WindowRoot>();
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        {
            Editor::Update update(*editor);
            (void)design_core::ops::insert_html(editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                "<div data-name=Card><p data-name=Title>Title</p><p data-name=Body>Body</p></div>"
                                                "<div data-name=Aside></div><div data-name=Footer></div>",
                                                design_core::Point{0, 0});
            editor->changed();
        }
        current = new workspace::Workspace(std::move(editor), window.get());
        window->set_content(current);
        dragged.reset();
        return window;
    },
    {{"rows", [](Run& run, const Args&) -> Result<Json> {
          layers::LayersPanel* panel = panel_of(run);
          if (panel == nullptr) return design_core::err("the window is not the layers target");
          const Editor& editor = *panel->editor();
          Json rows = Json::array();
          for (const layers::LayerRow& row : panel->rows()) {
              const design_core::Node* node = editor.document.get(row.id);
              if (node == nullptr) continue;
              const auto target = panel->drop_target();
              rows.push_back(Json{
                  {"id", layers::LayerList::part_id(layers::RowPart::Row, row.id).toStdString()},
                  {"depth", row.depth},
                  {"name", node->display_name()},
                  {"selected", std::find(editor.selection.begin(), editor.selection.end(), row.id) != editor.selection.end()},
                  {"expanded", panel->expanded().contains(row.id)},
                  {"hidden", node->hidden},
                  {"locked", node->locked},
                  {"indicator", target && target->id == row.id ? position_name(target->position) : ""}});
          }
          return rows;
      }}},
});

const StepRegistration drag_start_step("drag-start", "drag-start ROW", [](Run& run, const Args& args) -> Result<Json> {
    layers::LayersPanel* panel = panel_of(run);
    if (panel == nullptr) return design_core::err("the window is not the layers target");
    if (args.size() != 1) return design_core::err("drag-start needs a row id");
    const auto index = row_named(*panel, args[0]);
    if (!index) return design_core::err("no row " + args[0]);
    dragged = panel->payload_of(panel->rows()[*index].id);
    return Json();
});

const StepRegistration drag_over_step("drag-over", "drag-over ROW FRACTION", [](Run& run, const Args& args) -> Result<Json> {
    layers::LayersPanel* panel = panel_of(run);
    if (panel == nullptr) return design_core::err("the window is not the layers target");
    if (args.size() != 2) return design_core::err("drag-over needs a row id and a fraction");
    if (!dragged) return design_core::err("no drag: drag-start first");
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

const StepRegistration drop_step("drop-row", "drop-row", [](Run& run, const Args& args) -> Result<Json> {
    layers::LayersPanel* panel = panel_of(run);
    if (panel == nullptr) return design_core::err("the window is not the layers target");
    if (!args.empty()) return design_core::err("drop-row takes nothing");
    if (!dragged) return design_core::err("no drag: drag-start first");
    send_drag(panel->list()->viewport(), last_point, true);
    dragged.reset();
    return Json();
});

}  // namespace

}  // namespace olvik::ui_script
