#pragma once
// The layers panel of one editor: the layer tree of the current page as flat rows, every top-level node
// expanded at first. The workspace tells it whether it shows and rebuilds it when the key of its last
// build (the editor's cache generation and the document's structure revision) is out of date; a
// selection change only marks a reveal of the selection as pending until it shows.
//
// FIXME: a stand-in of the panel: the rows are painted as plain text; rows, drag and drop, renaming,
// context menus and the hidden and locked toggles are not built.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QPointer>

#include "app/editor/editor.h"
#include "app/panels/list_view.h"

namespace olvik::panels {

class LayersPanel : public ListView {
  public:
    struct Row {
        design_core::NodeId id;
        int depth = 0;
        bool operator==(const Row&) const = default;
    };
    struct BuildKey {
        std::uint64_t cache_generation = 0;
        std::uint64_t structure_revision = 0;
        bool operator==(const BuildKey&) const = default;
    };

    // `focus`: where the keyboard focus goes back to (the canvas).
    LayersPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent = nullptr);

    // Whether the left panel shows with its Layers tab open.
    bool panel_visible = false;
    std::optional<BuildKey> last_build;
    // Set by a selection change of the editor; the workspace's next render in which the panel shows
    // clears it and reveals the selection.
    bool pending_reveal = false;

    BuildKey current_key() const;
    // The flat rows of the current page's top-level nodes and the expanded ones' children.
    void rebuild();
    // Expands every ancestor of a selected node, then rebuilds.
    void reveal_selection();
    const std::vector<Row>& rows() const { return rows_; }
    std::uint64_t builds() const { return builds_; }

  private:
    EditorHandle editor_;
    QPointer<QWidget> focus_;
    std::unordered_set<design_core::NodeId> expanded_;
    std::vector<Row> rows_;
    std::uint64_t builds_ = 0;
    Subscription subscription_;
};

}  // namespace olvik::panels
