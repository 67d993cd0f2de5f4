#include "app/documents/window_bounds.h"

#include <algorithm>

namespace olvik::documents {

QRect fit_new_window(const QRect& available, const QMargins& extents, const std::optional<QRect>& front_frame) {
    if (!available.isValid()) {
        // No screen to fit into: the size the window would have, its frame at the origin.
        const QSize size = front_frame ? front_frame->size().shrunkBy(extents) : kFirstWindowSize;
        return QRect(QPoint(extents.left(), extents.top()), size);
    }
    const QSize wanted = front_frame ? front_frame->size() : kFirstWindowSize.grownBy(extents);
    // NOTE: a frame can never be smaller than its decorations plus a pixel of client area.
    const QSize smallest = QSize(1, 1).grownBy(extents);
    const QSize size(std::clamp(wanted.width(), smallest.width(), std::max(smallest.width(), available.width())),
                     std::clamp(wanted.height(), smallest.height(), std::max(smallest.height(), available.height())));
    QRect frame(QPoint(), size);
    if (front_frame) {
        frame.moveTopLeft(front_frame->topLeft() + QPoint(kCascadeStep, kCascadeStep));
        if (!available.contains(frame)) frame.moveTopLeft(available.topLeft());
    } else {
        // Integer halves, so that the frame's margins on either side differ by at most one pixel.
        frame.moveTopLeft(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                                       (available.height() - size.height()) / 2));
    }
    return frame.marginsRemoved(extents);
}

}  // namespace olvik::documents
