#pragma once
// A painted list of rows of one height, first row at the top (the layers and pages lists): the rows'
// boxes and the hit test, the rows in view, the least scroll that shows a row, the drag of a pressed row
// once the pointer has moved the platform's drag distance with the button held, and drops onto rows. A
// drag the list takes shows a mark on the row it would land on until it is released or leaves; the list
// forgets a mark that no drag over it holds any more (a drag released elsewhere) when it paints.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "app/panels/painted_list.h"

class QMimeData;

namespace olvik::panels {

class RowList : public PaintedList {
  public:
    struct Metrics {
        int row_height = 28;
        int top = 0;     // above the first row
        int bottom = 0;  // below the last
        int inset = 4;   // each row sits this far in from either side
    };
    // How a drop mark shows on a row: a 2 px line at its top or bottom, or a 1 px outline.
    enum class Mark : std::uint8_t { Top, Bottom, Outline };

    virtual std::size_t row_count() const = 0;
    // Row `index`'s box in viewport coordinates, and the row under a viewport point.
    QRect row_rect(std::size_t index) const;
    std::optional<std::size_t> row_at(QPoint at) const;
    // The first row in view and the number in view.
    std::pair<std::size_t, std::size_t> in_view() const;
    // Scrolls the least way so that row `index` is wholly in view.
    void scroll_to(std::size_t index);

  protected:
    // `tips`: the list shows the tooltips of `tip_at`.
    RowList(QWidget* parent, const QString& id, Metrics metrics, bool tips = false);

    int content_height() const override;

    // A press on a row a drag may start from, `key` naming what it drags; `start_drag(key)` runs once
    // the pointer has moved far enough with the left button held, unless a release or `disarm_drag`
    // came first.
    void arm_drag(QPoint at, std::uint64_t key);
    void disarm_drag() { armed_.reset(); }
    // Whether a press armed a drag that has not started (nor been released or disarmed) yet.
    bool drag_armed() const { return armed_.has_value(); }
    // For `mouseMoveEvent`: whether the move started the drag.
    bool drag_if_moved(const QMouseEvent* event);
    virtual void start_drag(std::uint64_t key) = 0;
    // Runs the drag of `data` (the drag owns it), the preview showing `label`; the mark goes after.
    void run_drag(QMimeData* data, const QString& label);

    // Drops: whether the list takes what a drag carries, the drag's move over a row (`offset` px below
    // its top), its release on one, and the end of the mark.
    virtual bool takes(const QMimeData* data) const = 0;
    virtual void drag_over_row(std::size_t row, double offset, const QMimeData* data) = 0;
    virtual void drop_on_row(std::size_t row, const QMimeData* data) = 0;
    virtual void clear_mark() = 0;
    // Whether a drag the list takes is over it: a mark without one is stale.
    bool dragging_over() const { return drag_over_; }
    static void paint_mark(QPainter& painter, QRect box, Mark mark);

    void mouseReleaseEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

  private:
    struct Armed {
        QPoint at;
        std::uint64_t key = 0;
    };
    Metrics metrics_;
    std::optional<Armed> armed_;
    bool drag_over_ = false;
};

}  // namespace olvik::panels
