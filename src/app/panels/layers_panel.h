#pragma once
// The layers panel of one editor: the node tree of the current page as a flat list of 28 px rows, topmost
// layer first, children listed last-first under their expanded container. It keeps only visual state (the
// expanded containers, the rename in progress, the drop indicator) and a cached row list rebuilt when the
// editor's cache generation or the document's structure revision moved; names, flags, selection and colours
// are read at paint time. Every change goes through the editor. UI thread only.
//
// The list ("layers", `LayerList`) paints the rows; a row is dragged as a `DraggedLayer` that names its
// editor: rows take only their own editor's layers.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/editor/editor.h"
#include "app/panels/dragged_layer.h"
#include "app/panels/layer_list.h"
#include "app/panels/rename_editor.h"

class QLabel;

namespace olvik::layers {

struct LayerRow {
    NodeId id;
    unsigned depth = 0;
    bool has_children = false;
    bool operator==(const LayerRow&) const = default;
};

// Where a dragged layer lands relative to a row as shown: `Above` after the row's node among its siblings,
// `Below` before it (children are listed last-first), `Into` as the container's last child.
enum class DropPosition : std::uint8_t { Above, Into, Below };

inline constexpr int row_height = 28;
inline constexpr const char* empty_text =
    "No layers yet. Draw a frame (F), paste HTML, or connect an agent over MCP.";

// The drop position for a pointer `offset` px below the top of a row `height` px high: quarters of a
// container row (exactly a quarter in from either edge is still `Into`), halves of any other.
DropPosition drop_position(bool container, double offset, double height);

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
    // Whether the node is in the editor's selection.
    bool is_selected(NodeId id) const;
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
    QPointer<panels::RenameEditor> rename_field_;
    std::optional<DropTarget> drop_target_;
    bool visible_ = true;
    std::uint64_t builds_ = 0;
    Subscription subscription_;
    // Any notification of the editor repaints the rows in view: hover, marks and flags are read there.
    Subscription observer_;
    LayerList* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

}  // namespace olvik::layers
