// The canvas's context menu: a right-click (or the Menu key) opens a new menu each time, built for the
// selection at that moment. With layers selected it is the layer menu the layers panel also shows,
// then "Move to Page"; on empty canvas it holds paste, select-all, artboard and zoom commands. Every
// entry dispatches its action from the canvas, so it does what the action's key does there; the
// workspace's commands (Add Artboard, the zoom steps) reach the workspace on the way out.
//
// On X11 Qt sends the context-menu event after the right press, so the press's selection change (the
// layer under the pointer, or none on empty canvas) has been made when the menu is built.

#include <QContextMenuEvent>
#include <QMenu>

#include <cmath>

#include "app/actions/keymap.h"
#include "app/canvas/canvas_view.h"
#include "app/menus/layer_menu.h"

namespace olvik::canvas {

namespace {

using actions::ActionId;

// The empty canvas's entries in order; a null label is a separator.
struct Entry {
    const char* label;
    ActionId action;
};
constexpr Entry kCanvasEntries[] = {
    {"Paste", ActionId::Paste},           {"Select All", ActionId::SelectAll},
    {nullptr, ActionId::Paste},           {"Add Artboard", ActionId::AddArtboard},
    {nullptr, ActionId::Paste},           {"Zoom In", ActionId::ZoomIn},
    {"Zoom Out", ActionId::ZoomOut},      {"Zoom to 100%", ActionId::ZoomTo100},
    {"Zoom to Fit", ActionId::ZoomToFit},
};

constexpr int kMenuMinimumWidth = 200;

}  // namespace

void CanvasView::fill_context_menu(QMenu* menu) {
    const Editor& e = *editor_;
    if (!e.selection.empty()) {
        menus::layer_menu(menu, e, this);
        menus::move_to_page_menu(menu, editor_);
        return;
    }
    menu->setMinimumWidth(kMenuMinimumWidth);
    for (const Entry& entry : kCanvasEntries) {
        if (entry.label == nullptr) {
            actions::add_separator_entry(menu);
        } else {
            actions::add_action_entry(menu, QString::fromUtf8(entry.label), entry.action, this);
        }
    }
}

QPoint CanvasView::menu_key_point() const {
    const Editor& e = *editor_;
    QPoint at = rect().center();
    if (const std::optional<Rect> box = e.selection_bounds()) {
        const Camera& camera = e.camera;
        at = QPoint(int(std::lround((box->x + box->w / 2) * camera.zoom + camera.pan_x + bounds_.x)),
                    int(std::lround((box->y + box->h / 2) * camera.zoom + camera.pan_y + bounds_.y)));
    }
    return mapToGlobal(at);
}

QMenu* CanvasView::open_context_menu(QPoint at) {
    // A window of its own, not a child of the canvas: the canvas's key context would reach the menu
    // through its parent, and its arrow keys and Return would nudge and enter on the canvas instead of
    // walking the menu. It goes with the canvas all the same.
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("canvas-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    fill_context_menu(menu);
    menu->popup(at);
    return menu;
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The Menu key acts on the selection as it is, where it shows.
        open_context_menu(menu_key_point());
        return;
    }
    // A right press that pans (the Hand tool, the space bar held) opens no menu; others open it at the
    // pointer.
    if (std::holds_alternative<Pan>(gesture_)) return;
    open_context_menu(event->globalPos());
}

}  // namespace olvik::canvas
