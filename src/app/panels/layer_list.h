#pragma once
// The layers panel's scrolling list ("layers"): paints the rows in view, hit-tests their parts, hovers,
// clicks, menus, drags and drops. Rows are named "layer-n12"; their parts "chevron-n12", "lock-n12" and
// "eye-n12" (hit test and tooltips by those ids). The rows in view are the list's accessible children,
// named as shown and described by their id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <QFont>
#include <QString>

#include "app/panels/row_list.h"
#include "design-core/document/node.h"

namespace olvik {
class Editor;
}

namespace olvik::layers {

using design_core::NodeId;

class LayersPanel;

// The icon of a row's kind: component main, instance, text, image, vector, top-level frame with children,
// grid, flex row, flex column, any other container (also before the first layout).
const char* kind_icon(const Editor& editor, const design_core::Node& node, bool has_children);

// The part of a row under a point.
enum class RowPart : std::uint8_t { Row, Chevron, Lock, Eye };

class LayerList final : public panels::RowList {
  public:
    struct Hit {
        std::size_t row = 0;
        RowPart part = RowPart::Row;
    };

    explicit LayerList(LayersPanel& panel);

    std::size_t row_count() const override;
    // A part's box in viewport coordinates (null when it does not show), and the part under a point.
    QRect part_rect(std::size_t index, RowPart part) const;
    std::optional<Hit> hit(QPoint at) const;
    // The indent grows 14 px a level only while a name keeps room for eight average characters beside the
    // chevron, icon, agent mark and buttons at the list's width; deeper rows keep the deepest indent, show
    // their level faintly before the chevron and their path in the name's tooltip.
    int deepest_indent() const;
    int indent_of(std::size_t depth) const;
    bool indent_capped(std::size_t depth) const;
    // Where row `index` draws its name, clear of the buttons that show; and its path of names from the
    // top-level node, "Frame › Group › Name".
    QRect name_rect(std::size_t index) const;
    QString path_of(std::size_t index) const;
    // Where the rename input of row `index` stands: over the name.
    QRect rename_rect(std::size_t index) const;
    // Whether the lock and eye buttons of a row show (selected, hovered, or locked / hidden).
    bool shows_lock(std::size_t index) const;
    bool shows_eye(std::size_t index) const;
    // Whether a row shows the agent's mark: an agent tool touched its node less than 1.6 s ago.
    bool shows_agent_mark(std::size_t index) const;
    // The element id of a row part: "layer-n12", "chevron-n12", "lock-n12", "eye-n12".
    static QString part_id(RowPart part, NodeId id);
    // The font of a row's name, from the list's own.
    static QFont name_font(const QFont& base);
    LayersPanel& panel() const { return panel_; }

    int entry_count() const override;
    std::string entry_key(int index) const override;
    std::optional<Entry> entry(const std::string& key) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    std::optional<Tip> tip_at(QPoint at) const override;

    void start_drag(std::uint64_t key) override;
    bool takes(const QMimeData* data) const override;
    void drag_over_row(std::size_t row, double offset, const QMimeData* data) override;
    void drop_on_row(std::size_t row, const QMimeData* data) override;
    void clear_mark() override;

  private:
    void paint_row(QPainter& painter, std::size_t index);
    void set_hovered(std::optional<NodeId> id);

    LayersPanel& panel_;
    // The repaint that takes a lapsed agent mark away.
    bool mark_repaint_ = false;
};

}  // namespace olvik::layers
