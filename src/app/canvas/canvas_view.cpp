/*
 * Connects Qt's widget events, the editor's notifications and the application's actions to the
 * canvas's commands and gestures. Editor and action callbacks are registered in the constructor;
 * they hold the view through a QPointer and do nothing once it has gone. Commands change the
 * editor, and its events come back through `on_event`, which closes a point edit, text edit or pen
 * path that no longer fits the document, the selection or the tool. The text edit itself lives in
 * a helper object; `set_text_edit` replaces it and keeps the key context in step.
 */
#include "app/canvas/canvas_view.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>

#include "app/actions/keymap.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/frame/pictures.h"
#include "app/canvas/text/text_editing.h"
#include "app/canvas/text/text_input.h"

namespace olvik::canvas {

Modifiers Modifiers::of(Qt::KeyboardModifiers keys) {
    // The fields follow Qt's naming, not the key caps: on macOS Qt by default reports Command as
    // ControlModifier and the Control key as MetaModifier.
    return Modifiers{keys.testFlag(Qt::ControlModifier), keys.testFlag(Qt::AltModifier),
                     keys.testFlag(Qt::ShiftModifier), keys.testFlag(Qt::MetaModifier),
                     false};  // Qt reports no function key
}

CanvasView::CanvasView(EditorHandle editor, QWidget* parent)
    : QWidget(parent),
      editor_(std::move(editor)),
      last_overlays_(std::make_unique<Overlays>()),
      pictures_(std::make_unique<Pictures>()),
      text_input_(std::make_unique<TextInput>(*this)),
      text_editing_(std::make_unique<TextEditing>(*this)) {
    setObjectName("design-canvas");
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking Qt sends move events only while a button is down, and hovering could not be
    // followed.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Every frame fills the whole element, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Observation first, then the events; both end with the view.
    QPointer<CanvasView> self(this);
    // A notification that arrives while `in_frame_` is set asks for no new frame; otherwise a
    // frame that causes one would keep requesting the next.
    subscriptions_.push_back(editor_->observe([self] {
        if (self && !self->in_frame_) self->request_frame();
    }));
    subscriptions_.push_back(editor_->subscribe([self](EditorEvent event) {
        if (self) self->on_event(event);
    }));
    // Has to come after `text_editing_` is built, because it asks that object whether a text edit
    // is open.
    set_key_context();
    listen_to_actions();
}

CanvasView::~CanvasView() {
    // A zero id stands for no pending callback, so only timers that are still running are
    // cancelled.
    if (frame_timer_) async::clock().cancel(frame_timer_);
    if (idle_timer_) async::clock().cancel(idle_timer_);
}

// Has to run again whenever a text edit opens or closes: the context and the input-method
// attribute are computed here once and do not follow the edit by themselves.
void CanvasView::set_key_context() {
    actions::set_key_context(this,
                             text_edit() ? actions::KeyContext::CanvasText : actions::KeyContext::Canvas);
    // Input methods only while text is edited, from the edit's first key on.
    setAttribute(Qt::WA_InputMethodEnabled, text_edit().has_value());
}

const std::optional<TextEdit>& CanvasView::text_edit() const {
    return text_editing_->edit();
}

void CanvasView::start_text_edit(bool created) {
    text_editing_->start(created);
}

void CanvasView::end_text_edit() {
    text_editing_->end();
}

bool CanvasView::text_mouse_down(int click_count, bool shift, Point at) {
    return text_editing_->mouse_down(click_count, shift, at);
}

// The new state is stored first, since `set_key_context` reads it back through `text_edit()`. In
// the other order the keys would stay bound for the previous state.
void CanvasView::set_text_edit(std::optional<TextEdit> edit) {
    text_editing_->set(std::move(edit));
    set_key_context();
    changed();
}

void CanvasView::set_vector_edit(std::optional<VectorEdit> edit) {
    vector_edit_ = std::move(edit);
    // The stamp is what `on_event` compares on every document change. An edit set at version 7 is
    // dropped when an undo moves the document to 8 and the stamp still says 7.
    if (vector_edit_) vector_edit_->version = editor_->document.version();
    changed();
}

void CanvasView::begin_vector_edit(NodeId node) {
    // The `canvas::` prefix is needed to reach the free function; unqualified, the name would find
    // this member instead. `write_path` below does the same.
    canvas::begin_vector_edit(gesture_context(), node);
}

void CanvasView::write_path(std::optional<std::string_view> merge_key) {
    canvas::write_path(gesture_context(), merge_key);
}

void CanvasView::set_pictures_enabled(bool enabled) {
    pictures_enabled_ = enabled;
    // Cleared when switching either way, so that no picture kept from the former setting is used
    // again.
    pictures_->clear();
    changed();
}

// ---- Events ----

void CanvasView::on_event(EditorEvent event) {
    const Editor& e = *editor_;
    switch (event) {
        case EditorEvent::Changed: {
            // The document changed under the vector edit (undo, an agent).
            if (vector_edit_ && e.document.version() != vector_edit_->version) vector_edit_.reset();
            if (const std::optional<TextEdit>& edit = text_edit()) {
                const design_core::Node* node = e.document.get(edit->node);
                const std::string* text = node ? node->content.text_value() : nullptr;
                // The edit closes when its node is gone, holds no text, or holds text other than
                // the edit's own copy: with "Hello" in the edit and "Hell" in the document after
                // an undo, it ends. Changes elsewhere in the document leave it open. The call
                // replaces the object `edit` refers to, so nothing may read `edit` after it.
                if (!text || *text != edit->text) set_text_edit(std::nullopt);
            }
            break;
        }
        case EditorEvent::SelectionChanged: {
            // True only when the node is the whole selection: adding a second layer to it ends a
            // point or text edit just as choosing another layer does.
            auto only = [&](NodeId id) { return e.selection.size() == 1 && e.selection.front() == id; };
            if (vector_edit_ && !only(vector_edit_->node)) {
                vector_edit_.reset();
                changed();
            }
            if (text_edit() && !only(text_edit()->node)) end_text_edit();
            break;
        }
        case EditorEvent::ToolChanged:
            // Another tool finishes the pen's path and stays chosen.
            if (pen_ && e.tool != Tool::Pen) finish_pen(gesture_context(), false);
            // Only the Move tool keeps a point edit open. No repaint is asked for here because the
            // call below covers it, whether or not an edit was dropped.
            if (e.tool != Tool::Move) vector_edit_.reset();
            changed();
            break;
        case EditorEvent::LayoutChanged:
            break;
        case EditorEvent::ResourcesLoaded:
            changed();
            break;
    }
}

// ---- Actions ----

void CanvasView::listen_to_actions() {
    QPointer<CanvasView> self(this);
    // Registers one command for this widget. The id is recorded before the command runs, so
    // `actions_seen_` lists the actions in order of arrival, including those whose command then
    // finds nothing to do.
    auto on = [&](actions::ActionId id, std::function<void(CanvasView&)> run) {
        actions::on(this, id, [self, id, run = std::move(run)] {
            if (!self) return;
            self->actions_seen_.push_back(id);
            run(*self);
        });
    };
    using actions::ActionId;
    on(ActionId::Undo, [](CanvasView& v) { v.undo(); });
    on(ActionId::Redo, [](CanvasView& v) { v.redo(); });
    on(ActionId::Delete, [](CanvasView& v) { v.delete_selection(); });
    on(ActionId::Duplicate, [](CanvasView& v) { v.duplicate(); });
    on(ActionId::SelectAll, [](CanvasView& v) { v.select_all(); });
    // Goes one step a press rather than straight to an empty selection. With the Ellipse tool
    // chosen, no edit or drag under way and a layer selected inside a top-level frame, the first
    // press returns to Move, the second selects the frame and the third clears the selection.
    on(ActionId::SelectNone, [](CanvasView& v) { v.select_none(); });
    on(ActionId::SelectParent, [](CanvasView& v) { v.select_parent(); });
    // Opens the point edit or the text edit when a single vector or text layer is selected, and
    // goes down to the first child otherwise.
    on(ActionId::SelectChild, [](CanvasView& v) { v.select_child(); });
    on(ActionId::WrapInFrame, [](CanvasView& v) { v.wrap_in_frame(); });
    on(ActionId::CreateComponent, [](CanvasView& v) { v.create_component(); });
    on(ActionId::DetachInstance, [](CanvasView& v) { v.detach_instance(); });
    on(ActionId::ResetInstance, [](CanvasView& v) { v.reset_instance(); });
    on(ActionId::GoToMainComponent, [](CanvasView& v) { v.go_to_main_component(); });
    on(ActionId::Ungroup, [](CanvasView& v) { v.ungroup(); });
    // The number is handed unchanged to the editor's `reorder_selection`: 0 forward, 1 backward, 2
    // to the front, 3 to the back. A change to these codes has to be made on both sides.
    on(ActionId::BringForward, [](CanvasView& v) { v.reorder(0); });
    on(ActionId::SendBackward, [](CanvasView& v) { v.reorder(1); });
    on(ActionId::BringToFront, [](CanvasView& v) { v.reorder(2); });
    on(ActionId::SendToBack, [](CanvasView& v) { v.reorder(3); });
    on(ActionId::ToggleHidden, [](CanvasView& v) { v.toggle_hidden(); });
    on(ActionId::ToggleLocked, [](CanvasView& v) { v.toggle_locked(); });
    // The y axis points down, so NudgeUp passes -1 and NudgeDown 1. The large variants move ten
    // times as far.
    on(ActionId::NudgeLeft, [](CanvasView& v) { v.nudge(-1, 0); });
    on(ActionId::NudgeRight, [](CanvasView& v) { v.nudge(1, 0); });
    on(ActionId::NudgeUp, [](CanvasView& v) { v.nudge(0, -1); });
    on(ActionId::NudgeDown, [](CanvasView& v) { v.nudge(0, 1); });
    on(ActionId::NudgeLeftLarge, [](CanvasView& v) { v.nudge(-10, 0); });
    on(ActionId::NudgeRightLarge, [](CanvasView& v) { v.nudge(10, 0); });
    on(ActionId::NudgeUpLarge, [](CanvasView& v) { v.nudge(0, -10); });
    on(ActionId::NudgeDownLarge, [](CanvasView& v) { v.nudge(0, 10); });
    on(ActionId::ZoomToFit, [](CanvasView& v) { v.zoom_to_fit(); });
    on(ActionId::ZoomToSelection, [](CanvasView& v) { v.zoom_to_selection(); });
    on(ActionId::ToolMove, [](CanvasView& v) { v.choose_tool(Tool::Move); });
    on(ActionId::ToolHand, [](CanvasView& v) { v.choose_tool(Tool::Hand); });
    on(ActionId::ToolFrame, [](CanvasView& v) { v.choose_tool(Tool::Frame); });
    on(ActionId::ToolRectangle, [](CanvasView& v) { v.choose_tool(Tool::Rectangle); });
    on(ActionId::ToolEllipse, [](CanvasView& v) { v.choose_tool(Tool::Ellipse); });
    on(ActionId::ToolText, [](CanvasView& v) { v.choose_tool(Tool::Text); });
    on(ActionId::ToolLine, [](CanvasView& v) { v.choose_tool(Tool::Line); });
    on(ActionId::ToolPen, [](CanvasView& v) { v.choose_tool(Tool::Pen); });
    on(ActionId::Copy, [](CanvasView& v) { v.copy(); });
    on(ActionId::Cut, [](CanvasView& v) { v.cut(); });
    on(ActionId::CopyHtml, [](CanvasView& v) { v.copy_html(); });
    on(ActionId::Paste, [](CanvasView& v) { v.paste(); });
    // The drop of outside files comes through dropEvent, between the clipboard and the text actions.
    for (ActionId id : {ActionId::TextBackspace,
                        ActionId::TextDelete,
                        ActionId::TextDeleteWordLeft,
                        ActionId::TextNewline,
                        ActionId::TextLeft,
                        ActionId::TextRight,
                        ActionId::TextUp,
                        ActionId::TextDown,
                        ActionId::TextWordLeft,
                        ActionId::TextWordRight,
                        ActionId::TextLineStart,
                        ActionId::TextLineEnd,
                        ActionId::TextSelectLeft,
                        ActionId::TextSelectRight,
                        ActionId::TextSelectUp,
                        ActionId::TextSelectDown,
                        ActionId::TextSelectWordLeft,
                        ActionId::TextSelectWordRight,
                        ActionId::TextSelectLineStart,
                        ActionId::TextSelectLineEnd,
                        ActionId::TextSelectAll,
                        ActionId::TextCommit,
                        ActionId::TextCopy,
                        ActionId::TextCut,
                        ActionId::TextPaste}) {
        // The id is captured by value because the loop variable is gone by the time the action
        // arrives. The text actions share this one handler, and `TextEditing` tells them apart by
        // the id.
        on(id, [id](CanvasView& v) { v.text_editing().action(id); });
    }
}


// ---- Keys and focus ----

void CanvasView::keyPressEvent(QKeyEvent* event) {
    // A key no text binding took types its text into an open text edit.
    if (text_input_->key_press(*event)) {
        event->accept();
        return;
    }
    // Auto-repeat and a space typed into a text edit change nothing.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && !space_held_ && !text_edit()) {
        // Returning without the base handler keeps the key here: QWidget's own version ignores the
        // event, which would pass it on to the parent widget.
        space_held_ = true;
        changed();
        return;
    }
    // The Menu key opens the context menu of the selection as it is.
    if (event->key() == Qt::Key_Menu && !event->isAutoRepeat()) {
        event->accept();
        open_context_menu(menu_key_point());
        return;
    }
    QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
    // The auto-repeat of a held key sends releases too; only the last one lets go. A press made before a
    // text edit began is let go whatever the state.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        space_held_ = false;
        changed();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
    // No release comes once the focus has gone.
    if (space_held_) {
        space_held_ = false;
        changed();
    }
    QWidget::focusOutEvent(event);
}

// ---- Pointer ----

// Qt delivers the second press of a double click as the double-click event alone, and counts no
// further: the view counts the series itself.
void CanvasView::mousePressEvent(QMouseEvent* event) {
    mouse_down(*event, count_click(*event, false));
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Both press handlers end in `mouse_down`; the flag tells `count_click` that Qt has already
    // recognised this press as a double click.
    mouse_down(*event, count_click(*event, true));
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    // Arrives with no button held as well, since mouse tracking is on.
    mouse_move(*event);
}

// A release with no gesture running is dropped. That happens when Escape cancels a drag:
// `cancel_gesture` sets the gesture to Idle while the button is still down, and the release that
// follows must not finish anything.
void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    // Qt's implicit grab brings the release here wherever the pointer is.
    if (!std::holds_alternative<Idle>(gesture_)) mouse_up(*event);
}

void CanvasView::leaveEvent(QEvent* event) {
    // During a gesture the hover is left alone, because the pointer may leave the widget in the
    // middle of a drag.
    if (std::holds_alternative<Idle>(gesture_) && hover_) {
        const NodeId left = *std::exchange(hover_, std::nullopt);
        Editor& e = *editor_;
        // The editor's hovered layer is shared, so it is cleared only while it is still the one
        // this view had hovered; a different value set since then stays.
        if (e.hovered == left) {
            Editor::Update update(e);
            e.hovered.reset();
            e.notify();
        }
    }
    QWidget::leaveEvent(event);
}

bool CanvasView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto& gesture = static_cast<const QNativeGestureEvent&>(*event);
        // Only the zoom gesture is taken; other native gestures go on to QWidget. Returning true
        // tells Qt that the event was handled.
        if (gesture.gestureType() == Qt::ZoomNativeGesture) {
            pinch(gesture);
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CanvasView::wheelEvent(QWheelEvent* event) {
    scroll(*event);
    // Accepting the event stops Qt from offering it to the parent widgets, which could otherwise
    // scroll as well.
    event->accept();
}

void CanvasView::hideEvent(QHideEvent* event) {
    // A canvas out of sight (a tab behind another) keeps no pictures: every open design could hold its
    // full budget otherwise. The first frame back paints them again.
    pictures_->clear();
    QWidget::hideEvent(event);
}

}  // namespace olvik::canvas
