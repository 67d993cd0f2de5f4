#pragma once
// The canvas of one open design: it shows the current page of its editor and turns pointer, keyboard,
// clipboard and drop input into edits through that editor. The document, the selection, the page, the
// camera and the tool all live in the `Editor`; the view keeps only the state of interactions that span
// several input events, what a frame hands to the input handlers, and the frame statistics.
//
// The view follows the editor: a notification asks for a frame (at most one pending, paced by the
// animation interval of the application's clock) and the editor's events end the interactions that the
// document changed under. Every frame lays the document out once, if it changed, and paints the page
// from kept device-pixel pictures of its top-level layers (frame/pictures.h); input handlers never lay out.

#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/actions/vocabulary.h"
#include "app/async/clock.h"
#include "app/canvas/gestures/gesture.h"
#include "app/canvas/gestures/pen.h"
#include "app/canvas/gestures/resize.h"
#include "app/canvas/gestures/snapping.h"
#include "app/canvas/gestures/vector_edit.h"
#include "app/canvas/text/text_edit.h"
#include "app/editor/editor.h"
#include "app/file/insertion.h"
#include "app/kit/window_side.h"
#include "app/paint/scene.h"
#include "design-core/text/text_box.h"

class QMenu;
class QMimeData;
class QMouseEvent;
class QNativeGestureEvent;
class QPainter;
class QWheelEvent;

namespace olvik::canvas {

class Pictures;
class TextEditing;
class TextInput;
struct Overlays;

// Modifier keys of the latest pointer press or move.
struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;
    bool function = false;

    static Modifiers of(Qt::KeyboardModifiers keys);
    bool operator==(const Modifiers&) const = default;
};

class CanvasView : public QWidget {
  public:
    // Observes `editor` and subscribes to its events; takes the keyboard focus on a press.
    explicit CanvasView(EditorHandle editor, QWidget* parent = nullptr);
    ~CanvasView() override;

    const EditorHandle& editor() const { return editor_; }

    // ---- Frame (frame/frame.cpp) ----
    // One frame into `scene`, painted directly without kept pictures: the layout brought up to date,
    // every root of the current page painted at the editor's camera over the view's size, then
    // `render_effects` for the window that shows the view. The reference the kept pictures agree with.
    void paint_frame(paint::Scene& scene);

    // Takes the effect requests that painting recorded, unless the editor's effect task runs, and starts
    // the task for them: each request is rendered at its quality and closed, the editor is notified after
    // each and at the end, and the frame after the end takes what piled up meanwhile. The task holds the
    // editor, the window and this view weakly; nothing starts when nothing is pending.
    void render_effects(QWidget* window);

    // The whole frame of the canvas into `out`, which paints the widget.
    void paint(QPainter& out);
    // Asks for a frame: at once when none was painted within the animation interval, else at its end;
    // a frame already asked for is not asked again.
    void request_frame();
    bool frame_pending() const { return frame_timer_ != 0; }
    // The callbacks this view has waiting on the application's clock: the next frame, the frame-rate count.
    std::size_t timers_waiting() const {
        return std::size_t(frame_timer_ != 0) + std::size_t(idle_timer_ != 0);
    }

    // What later layers draw above the page, in window units, after the page and before the statistics.
    using Overlay = std::function<void(QPainter&, const CanvasView&)>;
    void set_overlay(Overlay overlay) { overlay_ = std::move(overlay); }

    // ---- Navigation (navigation.cpp) ----
    void scroll(const QWheelEvent& event);
    void pinch(const QNativeGestureEvent& event);

    // ---- Pointer gestures (gestures/pointer.cpp) ----
    // The press starts a gesture (gestures/gesture.h) by tool, button and what is under the pointer;
    // the moves go to the one running (or keep the hover without one) and the release ends it.
    // `click_count` is the number of presses in a row, each within the platform's double-click
    // interval and distance of the one before. A gesture whose button is no longer held when a move
    // or another press of it comes lost its release (it went to a popup, another window or nowhere):
    // it ends there, as released where it was last seen, and the press starts its own gesture.
    void mouse_down(const QMouseEvent& event, int click_count);
    void mouse_move(const QMouseEvent& event);
    void mouse_up(const QMouseEvent& event);
    bool end_released_gesture(const QMouseEvent& event);

    // ---- Canvas actions (actions.cpp) ----
    void undo();
    void redo();
    void delete_selection();
    void duplicate();
    void select_all();
    void select_none();
    void select_parent();
    void select_child();
    void wrap_in_frame();
    void create_component();
    void detach_instance();
    void reset_instance();
    void go_to_main_component();
    void ungroup();
    void reorder(std::uint8_t op);
    void toggle_hidden();
    void toggle_locked();
    void nudge(float dx, float dy);
    void zoom_to_fit();
    void zoom_to_selection();
    void choose_tool(Tool tool);
    // ---- Context menu (context_menu.cpp) ----
    // Fills `menu` for the selection as it stands: the layer menu and "Move to Page" with a selection,
    // the canvas menu without one. Every entry dispatches its action from this view.
    void fill_context_menu(QMenu* menu);
    // Where the Menu key opens the menu, in global coordinates: the centre of the selection on screen,
    // the canvas's centre without one.
    QPoint menu_key_point() const;
    // Builds a new context menu and shows it at global point `at`; deleted when it closes.
    QMenu* open_context_menu(QPoint at);
    // ---- Vector editing (gestures/vector_edit.h) ----
    // Opens the points of vector node `node` for editing (`canvas::begin_vector_edit`).
    void begin_vector_edit(NodeId node);
    // Writes the vector edit's path back into its node (`canvas::write_path`).
    void write_path(std::optional<std::string_view> merge_key);
    // ---- Clipboard (transfer/copy.cpp, transfer/paste.cpp) and drop ----
    void copy() { copy_html(false); }
    void cut() { copy_html(true); }
    // The selection to the clipboard as the design's own HTML with its tokens; `cut` then deletes it as
    // one undo step. Nothing happens without a selected layer.
    void copy_html(bool cut = false);
    // What the clipboard holds, as layers; `paste_from` takes the item itself.
    void paste();
    void paste_from(const QMimeData& data);
    // The text and layers of this view's latest copy.
    const std::optional<std::pair<std::string, std::vector<NodeId>>>& last_copy() const { return last_copy_; }
    // ---- Media (transfer/media.cpp) ----
    // Picture and SVG files read in the background and inserted at `at`, else at the paste target;
    // unreadable ones are named in one error notice.
    void insert_media_files(std::vector<std::string> paths, std::optional<file::DropPoint> at);
    // ---- Files dropped from outside (transfer/file_drop.cpp) ----
    // Dropped at canvas point `at`: pictures into the frame there (or as top-level layers), each design
    // file opened in a tab, pages and components imported at the point; anything else ignored.
    void drop_files(const std::vector<std::string>& paths, design_core::Point at);
    // Where dropped designs open: the documents list's own unless one is set here.
    void set_documents_side(std::shared_ptr<DocumentsSide> side) { documents_side_ = std::move(side); }
    // ---- In-place text editing (text/text_editing.h) ----
    // The edit the view starts and ends, its caret moves and text actions.
    TextEditing& text_editing() const { return *text_editing_; }
    // Opens the single selected text node for editing in place (`TextEditing::start`).
    void start_text_edit(bool created = false);
    // Closes the edit and settles its step (`TextEditing::end`).
    void end_text_edit();
    // A press at canvas point `at` with a text edit open: true when the text took it
    // (`TextEditing::mouse_down`).
    bool text_mouse_down(int click_count, bool shift, Point at);
    // ---- Typed text and input methods (text/text_input.cpp) ----
    TextInput& text_input() const { return *text_input_; }

    // ---- Creation (gestures/create.cpp) ----
    // Makes a node with `tool` over canvas rectangle `rect`, one undo step: in flex or grid container
    // `parent` after the last child the press point `press` is past, absolutely in any other, or as a
    // top-level layer; selects it and returns to the Move tool. The new node.
    std::optional<NodeId> create(Tool tool, std::optional<NodeId> parent, Rect rect, Point press);
    // ---- State read by the frame, the handlers and the harness ----
    const Gesture& gesture() const { return gesture_; }
    std::optional<NodeId> hover() const { return hover_; }
    const Modifiers& modifiers() const { return modifiers_; }
    // The latest press's place in its series of clicks.
    int click_count() const { return last_press_.count; }
    bool space_held() const { return space_held_; }
    const std::optional<TextEdit>& text_edit() const;
    const std::optional<PenPath>& pen() const { return pen_; }
    const std::optional<VectorEdit>& vector_edit() const { return vector_edit_; }
    const std::vector<Guide>& guides() const { return guides_; }
    // The latest step of the resize under way: its rectangle, the axes it writes and its guides.
    const std::optional<ResizeStep>& last_resize() const { return last_resize_; }
    Rect bounds() const { return bounds_; }
    float fps() const { return fps_; }
    float paint_ms() const { return paint_ms_; }
    // The cursor the frame chose.
    Qt::CursorShape cursor_shape() const { return cursor_shape_; }
    // The canvas actions that reached this view, in order, for the harness.
    const std::vector<actions::ActionId>& actions_seen() const { return actions_seen_; }
    const Pictures& pictures() const { return *pictures_; }
    // Turns kept pictures off (every frame paints the page directly) or on again.
    void set_pictures_enabled(bool enabled);

    // Interactions that later layers start and end.
    void set_text_edit(std::optional<TextEdit> edit);
    void set_vector_edit(std::optional<VectorEdit> edit);
    void set_pen(std::optional<PenPath> pen) { pen_ = std::move(pen); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  private:
    friend class TextEditing;
    friend class TextInput;
    void listen_to_actions();
    // The steps of Escape and Enter on the canvas, first matching step only.
    void cancel_chain();
    void enter_chain();
    // Ends the pointer gesture; a drag or resize past its threshold is undone while its step is the
    // newest, else it stays as far as it went. True when a drag or resize was running.
    bool cancel_gesture();
    // The text is this view's latest copy and one of the layers it copied is selected: the paste goes
    // beside them, not into them.
    bool beside(const std::string& text) const;
    // An error notice in the window that shows this view.
    void notify_error(std::string text);
    // The press of the Move tool with the left button, at view point `view` and canvas point `at`.
    void move_tool_down(Point view, Point at, int click_count);
    // The right button selects what its menu acts on: the selection when the press is inside it, else the
    // click's pick, or nothing on empty canvas.
    void right_click_select(Point view, Point at);
    // The press's place in a series of clicks (1 a single click, 2 a double, 3 a triple ...).
    int count_click(const QMouseEvent& event, bool qt_double_click);
    // The hover follows the pointer: what a click would select, none over a resize handle. While the pen
    // draws, only its preview follows instead.
    void update_hover(Point view, Point at);
    // Starts a move of the selection from canvas point `at`; the release of a press that did not become a
    // drag selects `click_select` alone.
    void begin_move(std::optional<NodeId> click_select, bool duplicate, Point at);
    // What the running gesture reaches of this view while it handles an event.
    GestureContext gesture_context();
    void on_event(EditorEvent event);
    void set_key_context();
    // A view change that only this view draws: a frame, nothing else.
    void changed() { request_frame(); }
    Qt::CursorShape choose_cursor() const;
    // Drops the frame instants older than a second; the frame rate follows, also while no frame comes.
    void count_frames(async::Instant now);
    // The frame's statistics line, while the editor shows it.
    void paint_statistics(QPainter& out) const;

    EditorHandle editor_;
    std::vector<Subscription> subscriptions_;
    Gesture gesture_ = Idle{};
    // The button whose press started the running gesture.
    Qt::MouseButton gesture_button_ = Qt::NoButton;
    std::optional<NodeId> hover_;
    Modifiers modifiers_;
    bool space_held_ = false;
    std::optional<PenPath> pen_;
    std::optional<VectorEdit> vector_edit_;
    std::uint64_t drag_counter_ = 0;
    // The latest press of a series of clicks: its time (the event's stamp), place, button and count.
    struct LastPress {
        std::uint64_t at = 0;
        QPointF position;
        Qt::MouseButton button = Qt::NoButton;
        int count = 0;
    };
    LastPress last_press_;
    std::optional<SnapSet> snap_;
    std::vector<Guide> guides_;
    std::optional<ResizeStep> last_resize_;
    std::optional<std::pair<std::string, std::vector<NodeId>>> last_copy_;
    std::shared_ptr<DocumentsSide> documents_side_;
    Rect bounds_;
    std::deque<async::Instant> frame_times_;
    float fps_ = 0;
    float paint_ms_ = 0;

    Qt::CursorShape cursor_shape_ = Qt::ArrowCursor;
    std::vector<actions::ActionId> actions_seen_;
    Overlay overlay_;
    // The overlays the last frame built, painted again over the last frame while the editor updates.
    std::unique_ptr<Overlays> last_overlays_;
    std::unique_ptr<Pictures> pictures_;
    std::unique_ptr<TextInput> text_input_;
    std::unique_ptr<TextEditing> text_editing_;
    bool pictures_enabled_ = true;
    async::TimerId frame_timer_ = 0;
    async::TimerId idle_timer_ = 0;
    std::optional<async::Instant> last_frame_at_;
    bool in_frame_ = false;
};

}  // namespace olvik::canvas
