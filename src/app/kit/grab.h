#pragma once
// Pictures of the program's own windows. Qt shows menus, popups and tooltips as top-level windows of
// their own; a picture of a window composes them over it at their places, as a person sees the screen.

#include <QImage>

class QWidget;

namespace olvik::kit {

// The window of `widget` with its visible popups, menus and tooltips painted over it, at the window's
// device pixel ratio (a window of W×H logical pixels at ratio 2 gives 2W×2H pixels).
QImage grab_window(QWidget* widget);

}  // namespace olvik::kit
