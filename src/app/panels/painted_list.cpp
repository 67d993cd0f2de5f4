#include "app/panels/painted_list.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

#include "app/look/icons.h"
#include "app/panels/list_accessible.h"

namespace olvik::panels {

PaintedList::PaintedList(QWidget* parent, const QString& id, Options options)
    : QAbstractScrollArea(parent), tips_(options.tips) {
    static const bool installed = (QAccessible::installFactory(list_accessible), true);
    (void)installed;
    setObjectName(id);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(options.drops);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(options.step);
}

void PaintedList::update_scroll_range() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, content_height() - viewport()->height()));
}

void PaintedList::scroll_into_view(int top, int bottom) {
    update_scroll_range();
    QScrollBar* bar = verticalScrollBar();
    // Up to the span's top when it is above the view, down to its bottom when below.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void PaintedList::fill_entry(QPainter& painter, QRect box, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(box), 6, 6);
}

void PaintedList::draw_icon(QPainter& painter, const char* path, QRect box, const QColor& colour,
                            int size) const {
    const QPixmap picture = kit::icon(path, size, colour, viewport()->devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(QPoint(box.x() + (box.width() - size) / 2, box.y() + (box.height() - size) / 2),
                           picture);
}

void PaintedList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_range();
}

void PaintedList::scrollContentsBy(int, int) {
    viewport()->update();
}

bool PaintedList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && tips_) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<Tip> tip = tip_at(help->pos()))
            QToolTip::showText(help->globalPos(), tip->text, viewport(), tip->box);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace olvik::panels
