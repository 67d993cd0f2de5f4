#pragma once
// The renderer's view of a decoded frame: a QImage over the frame's own BGRA bytes, without a copy.
// The view is valid while the image that owns the frame lives.

#include <QImage>

#include "images/render_image.h"

namespace olvik::images {

inline QImage view_as_qimage(const Frame& frame) {
    // Format_ARGB32 keeps each pixel as one native 32-bit 0xAARRGGBB: B, G, R, A in memory here.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA bytes are ARGB32 words on little-endian machines");
    return QImage(frame.bgra.data(), static_cast<int>(frame.width), static_cast<int>(frame.height),
                  static_cast<qsizetype>(frame.width) * 4, QImage::Format_ARGB32);
}

}  // namespace olvik::images
