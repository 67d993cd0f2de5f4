#include "app/panels/row_list.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "app/controls/underlay.h"
#include "app/look/theme.h"
#include "app/panels/row_drag.h"

namespace olvik::panels {

RowList::RowList(QWidget* parent, const QString& id, Metrics metrics, bool tips)
    : PaintedList(parent, id, Options{metrics.row_height, true, tips}), metrics_(metrics) {}

int RowList::content_height() const {
    return metrics_.top + int(row_count()) * metrics_.row_height + metrics_.bottom;
}

QRect RowList::row_rect(std::size_t index) const {
    const int top = metrics_.top + int(index) * metrics_.row_height - verticalScrollBar()->value();
    return QRect(metrics_.inset, top, viewport()->width() - 2 * metrics_.inset, metrics_.row_height);
}

std::optional<std::size_t> RowList::row_at(QPoint at) const {
    const int y = at.y() + verticalScrollBar()->value() - metrics_.top;
    if (y < 0) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(y / metrics_.row_height);
    if (index >= row_count() || !row_rect(index).contains(at)) return std::nullopt;
    return index;
}

std::pair<std::size_t, std::size_t> RowList::in_view() const {
    const int top = std::max(0, verticalScrollBar()->value() - metrics_.top);
    const std::size_t first = static_cast<std::size_t>(top / metrics_.row_height);
    const std::size_t count = static_cast<std::size_t>(viewport()->height() / metrics_.row_height + 2);
    const std::size_t size = row_count();
    return {first, std::min(count, size > first ? size - first : 0)};
}

void RowList::scroll_to(std::size_t index) {
    const int top = metrics_.top + int(index) * metrics_.row_height;
    scroll_into_view(top, top + metrics_.row_height);
}

void RowList::arm_drag(QPoint at, std::uint64_t key) {
    armed_ = Armed{at, key};
}

bool RowList::drag_if_moved(const QMouseEvent* event) {
    if (!armed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - armed_->at).manhattanLength() < QApplication::startDragDistance())
        return false;
    const std::uint64_t key = armed_->key;
    armed_.reset();
    start_drag(key);
    return true;
}

void RowList::run_drag(QMimeData* data, const QString& label) {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(drag_preview(label, devicePixelRatioF()));
    drag->setHotSpot(QPoint(kit::MEDIUM_SHADOW_MARGIN - 8, kit::MEDIUM_SHADOW_MARGIN - 8));
    drag->exec(Qt::MoveAction);
    clear_mark();
}

void RowList::paint_mark(QPainter& painter, QRect box, Mark mark) {
    const QColor blue = kit::qcolor(kit::theme().highlight);
    switch (mark) {
        case Mark::Top:
            painter.fillRect(QRect(box.left(), box.top(), box.width(), 2), blue);
            return;
        case Mark::Bottom:
            painter.fillRect(QRect(box.left(), box.bottom() - 1, box.width(), 2), blue);
            return;
        case Mark::Outline:
            painter.setPen(QPen(blue, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
            return;
    }
}

void RowList::mouseReleaseEvent(QMouseEvent* event) {
    armed_.reset();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void RowList::dragEnterEvent(QDragEnterEvent* event) {
    if (!takes(event->mimeData())) return event->ignore();
    drag_over_ = true;
    event->acceptProposedAction();
}

void RowList::dragMoveEvent(QDragMoveEvent* event) {
    if (!takes(event->mimeData())) {
        clear_mark();
        return event->ignore();
    }
    drag_over_ = true;
    const QPoint at = event->position().toPoint();
    const std::optional<std::size_t> over = row_at(at);
    if (over) drag_over_row(*over, double(at.y() - row_rect(*over).top()), event->mimeData());
    else clear_mark();
    event->acceptProposedAction();
}

void RowList::dragLeaveEvent(QDragLeaveEvent*) {
    drag_over_ = false;
    clear_mark();
}

void RowList::dropEvent(QDropEvent* event) {
    drag_over_ = false;
    // A drop ends whatever press came before it: its release is no click.
    armed_.reset();
    const std::optional<std::size_t> over =
        takes(event->mimeData()) ? row_at(event->position().toPoint()) : std::nullopt;
    if (!over) {
        clear_mark();
        return event->ignore();
    }
    drop_on_row(*over, event->mimeData());
    event->acceptProposedAction();
}

}  // namespace olvik::panels
