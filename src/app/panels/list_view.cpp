/*
 * Paints a heading and rows of text by hand in fixed 24 px steps, without child widgets. New lines
 * refresh the layout's size hint and repaint the widget.
 */
#include "app/panels/list_view.h"

#include <QPainter>

#include "app/look/theme.h"

namespace olvik::panels {

namespace {

constexpr int row_height = 24;
constexpr int padding = 12;

}  // namespace

ListView::ListView(const QString& id, QString heading, QWidget* parent) : QWidget(parent), heading_(std::move(heading)) {
    setObjectName(id);
}

void ListView::set_lines(QStringList lines) {
    // Equal lines stop here, so a caller can set them after every change without causing a layout
    // pass or a repaint.
    if (lines == lines_) return;
    lines_ = std::move(lines);
    updateGeometry();
    update();
}

// The heading counts as one more row: three lines ask for 24 * 4 + 12 = 108 px.
QSize ListView::sizeHint() const { return {200, row_height * int(lines_.size() + 1) + padding}; }

void ListView::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(kit::qcolor(theme.muted_foreground));
    int y = 0;
    painter.drawText(QRect(padding, y, width() - 2 * padding, row_height), Qt::AlignVCenter | Qt::AlignLeft, heading_);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(kit::qcolor(theme.foreground));
    for (const QString& line : lines_) {
        y += row_height;
        // A row that would start below the widget's bottom edge ends the loop, as would all rows
        // after it.
        if (y > height()) break;
        const QString text = painter.fontMetrics().elidedText(line, Qt::ElideRight, width() - 2 * padding);
        painter.drawText(QRect(padding, y, width() - 2 * padding, row_height), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

}  // namespace olvik::panels
