#pragma once
// The interface icons by asset path ("icons/check.svg"), drawn at device pixels and tinted one colour:
// the SVG rendered at size × scale, then its coverage filled with the colour. Pictures are kept in a
// cache of at most 8 MiB. A path the installed assets lack draws nothing and is logged once.

#include <QColor>
#include <QPixmap>

#include <string_view>

namespace olvik::kit {

// `size` in logical pixels (the kit draws 12, 14 and 16), `dpr` the device pixel ratio. A null pixmap
// when the path names no picture.
QPixmap icon(std::string_view path, int size, QColor colour, qreal dpr);

// Forgets every cached picture (the assets were replaced).
void clear_icon_cache();

}  // namespace olvik::kit
