#pragma once
// Where a new window opens: inside the part of its screen that panels and docks leave free, its frame
// (the window manager's decorations included) centred there, or 28 px right of and below the front
// window's frame while that stays inside, else at the free area's top left. A window too large for the
// screen is made smaller to fit.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

namespace olvik::documents {

// The client size of a window that opens with no window in front.
inline constexpr QSize kFirstWindowSize{1440, 900};
// How far right and down a window opens from the front window.
inline constexpr int kCascadeStep = 28;

// The client rectangle of a new window in `available` (the screen's available geometry), given the
// window manager's frame extents and the front window's frame rectangle, if there is one.
QRect fit_new_window(const QRect& available, const QMargins& extents, const std::optional<QRect>& front_frame);

}  // namespace olvik::documents
