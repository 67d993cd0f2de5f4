#pragma once
// The layers panel of one editor: the node tree of the current page as a flat list of 28 px rows, topmost
// layer first, children listed last-first under their expanded container. It keeps only visual state (the
// expanded containers, the rename in progress, the drop indicator) and a cached row list rebuilt when the
// editor's cache generation or the document's structure revision moved; names, flags, selection and colours
// are read at paint time. Every change goes through the editor. UI thread only.
//
// The list ("layers") paints only the rows in view. Rows are named "layer-n12"; their parts "chevron-n12",
// "lock-n12" and "eye-n12" (hit test and tooltips by those ids). A row is dragged as a private MIME type that
// names its editor: rows take only their own editor's layers.
//
// FIXME: accessible children for the rows in view, the olvik-ui-script target and the benchmark are not built.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "app/editor/editor.h"

class QLabel;
class QMimeData;

namespace olvik::layers {

using design_core::NodeId;

struct LayerRow {
    NodeId id;
    unsigned depth = 0;
    bool has_children = false;
    bool operator==(const LayerRow&) const = default;
};

// Where a dragged layer lands relative to a row as shown: `Above` after the row's node among its siblings,
// `Below` before it (children are listed last-first), `Into` as the container's last child.
enum class DropPosition : std::uint8_t { Above, Into, Below };

// The part of a row under a point.
enum class RowPart : std::uint8_t { Row, Chevron, Lock, Eye };

inline constexpr int row_height = 28;
inline constexpr const char* layer_mime = "application/x-olvik-layer";
inline constexpr const char* empty_text = "No layers yet. Draw a frame (F), paste HTML, or connect an agent over MCP.";

// The drop position for a pointer `offset` px below the top of a row `height` px high: quarters of a
// container row (exactly a quarter in from either edge is still `Into`), halves of any other.
DropPosition drop_position(bool container, double offset, double height);

// A dragged layer: its label at the time of the drag, its id, and the editor and process it came from.
struct DraggedLayer {
    std::string label;
    NodeId id;
    std::uint64_t editor = 0;
    std::int64_t process = 0;

    QMimeData* to_mime() const;
    static std::optional<DraggedLayer> from_mime(const QMimeData* data);
};

class LayerList;

class LayersPanel : public QWidget {
  public:
    struct BuildKey {
        std::uint64_t cache_generation = 0;
        std::uint64_t structure_revision = 0;
        bool operator==(const BuildKey&) const = default;
    };
    struct DropTarget {
        NodeId id;
        std::optional<DropPosition> position;
    };
    struct Hit {
        std::size_t row = 0;
        RowPart part = RowPart::Row;
    };

    // `focus`: where the keyboard focus goes after a click or a rename (the canvas).
    LayersPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent = nullptr);
    ~LayersPanel() override;

    // Told by the workspace on each of its syncs whether the panel shows; catches up when it does.
    void set_visible(bool visible);
    bool panel_visible() const { return visible_; }
    std::optional<BuildKey> built_for;
    bool reveal_pending = false;
    BuildKey current_key() const;

    void rebuild();
    // Expands the tree down to the selection and scrolls its first node's row into view, the least way.
    void reveal_selection();
    void toggle_expanded(NodeId id);
    // A click on a row: a double click renames; Shift or Control adds or removes; else selects it alone.
    void click_row(NodeId id, Qt::KeyboardModifiers modifiers, int clicks = 1);
    void start_rename(NodeId id);
    // The drag-move of a layer over row `row`: sets the indicator when the pointer lies inside the row.
    void drag_over(std::size_t row, double offset, const DraggedLayer& payload);
    // A layer released over the row of `id`.
    void drop(const DraggedLayer& payload, NodeId id);
    // The payload of a row's drag.
    DraggedLayer payload_of(NodeId id) const;
    // Whether a payload came from this panel's editor in this process.
    bool accepts(const DraggedLayer& payload) const;
    void clear_indicator();

    const std::vector<LayerRow>& rows() const { return rows_; }
    std::uint64_t builds() const { return builds_; }
    const std::unordered_set<NodeId>& expanded() const { return expanded_; }
    std::optional<DropTarget> drop_target() const { return drop_target_; }
    std::optional<NodeId> renaming() const { return renaming_; }
    QLineEdit* rename_field() const { return rename_field_; }
    LayerList* list() const { return list_; }
    const EditorHandle& editor() const { return editor_; }

  private:
    friend class LayerList;

    void end_rename();
    void sync_empty();

    EditorHandle editor_;
    QPointer<QWidget> focus_;
    std::unordered_set<NodeId> expanded_;
    std::vector<LayerRow> rows_;
    std::optional<NodeId> renaming_;
    QPointer<QLineEdit> rename_field_;
    std::optional<DropTarget> drop_target_;
    bool visible_ = true;
    std::uint64_t builds_ = 0;
    Subscription subscription_;
    // Any notification of the editor repaints the rows in view: hover, marks and flags are read there.
    Subscription observer_;
    LayerList* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

// The scrolling list of the rows: paints the rows in view, hit-tests their parts, hovers, clicks, menus,
// drags and drops.
class LayerList final : public QAbstractScrollArea {
  public:
    explicit LayerList(LayersPanel& panel);

    // Row `index`'s box and a part's box in viewport coordinates.
    QRect row_rect(std::size_t index) const;
    QRect part_rect(std::size_t index, RowPart part) const;
    std::optional<LayersPanel::Hit> hit(QPoint at) const;
    // Whether the lock and eye buttons of a row show (selected, hovered, or locked / hidden).
    bool shows_lock(std::size_t index) const;
    bool shows_eye(std::size_t index) const;
    // Whether a row shows the agent's mark: an agent tool touched its node less than 1.6 s ago.
    bool shows_agent_mark(std::size_t index) const;
    // Scrolls the least way so that row `index` is wholly in view.
    void scroll_to(std::size_t index);
    // The first row in view and the number in view.
    std::pair<std::size_t, std::size_t> in_view() const;
    void update_scroll_range();
    // The element id of a row part: "layer-n12", "chevron-n12", "lock-n12", "eye-n12".
    static QString part_id(RowPart part, NodeId id);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool viewportEvent(QEvent*) override;
    // Return, Enter (with any modifier) and the loss of focus end a rename in progress.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void paint_row(QPainter& painter, std::size_t index);
    void set_hovered(std::optional<NodeId> id);
    void start_drag(NodeId id);

    LayersPanel& panel_;
    std::optional<NodeId> pressed_;
    bool drag_over_ = false;
    // The repaint that takes a lapsed agent mark away.
    bool mark_repaint_ = false;
    QPoint press_at_;
};

}  // namespace olvik::layers
