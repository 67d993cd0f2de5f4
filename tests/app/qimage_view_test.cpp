/*
 * Checks that view_as_qimage shares a frame's bytes without copying them and that Qt reads the
 * original RGBA values back from them.
 */
#include "app/images/qimage_view.h"

#include <gtest/gtest.h>

namespace olvik::images {
namespace {

TEST(QImageView, ReadsTheFramesBytesInPlace) {
    // The four different values of the first pixel would show swapped channels, and its alpha of
    // 40 would show colours scaled by alpha.
    auto image = to_render_image(RgbaBuffer{2, 1, {10, 20, 30, 40, 255, 0, 0, 255}});
    const Frame& frame = image->frames[0];
    const QImage view = view_as_qimage(frame);
    EXPECT_EQ(view.constBits(), frame.bgra.data());  // no copy
    EXPECT_EQ(view.pixel(0, 0), qRgba(10, 20, 30, 40));
    EXPECT_EQ(view.pixel(1, 0), qRgba(255, 0, 0, 255));
}

}  // namespace
}  // namespace olvik::images
