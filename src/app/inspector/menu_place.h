#pragma once
// Where a popup menu opens beside the control that opens it, so that the whole menu lies on the screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QMenu;
class QWidget;

namespace olvik::inspector {

// The top-left corner of a menu of `size` opened from `anchor` (global coordinates) on a screen whose
// usable area is `available`: below the anchor with a gap of `gap`, flipped above it when it would run
// past the bottom, moved left when it would run past the right edge, and never past the top-left corner.
QPoint menu_place(const QRect& anchor, QSize size, const QRect& available, int gap = 2);

// Opens `menu` below `anchor`, placed by `menu_place` on the anchor's screen. The menu takes the
// anchor's name for assistive technology (`menu_name`).
void open_menu_below(QMenu& menu, const QWidget& anchor);

// What a menu opened from `anchor` is called: the anchor's tooltip ("Add Fill"), else the caption of
// the row it stands in ("Blend"), else its own accessible name.
QString menu_name(const QWidget& anchor);

}  // namespace olvik::inspector
