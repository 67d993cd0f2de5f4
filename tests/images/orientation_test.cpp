// EXIF orientation: read from the blocks and chunks that carry it, and applied so that pictures decode
// upright with their upright size.
#include <gtest/gtest.h>

#include "images/decode.h"
#include "images/media.h"
#include "images/orientation.h"
#include "images/raster.h"
#include "support/fixtures.h"

namespace olvik::images {
namespace {

using testing::Bytes;
using testing::orientation_tiff;

TEST(Orientation, ReadFromTheFirstDirectoryInEitherByteOrder) {
    struct Case {
        Bytes block;
        Orientation expected;
        const char* what;
    };
    Bytes truncated = orientation_tiff(true, 6);
    truncated.resize(truncated.size() - 6);
    Bytes far_directory = orientation_tiff(false, 6);
    far_directory[7] = 0xF0;  // the directory offset points past the end
    Bytes no_magic = orientation_tiff(true, 6);
    no_magic[2] = 43;
    const std::vector<Case> cases = {
        {orientation_tiff(true, 6), Orientation::Rotate90, "little-endian 6"},
        {orientation_tiff(false, 6), Orientation::Rotate90, "big-endian 6"},
        {orientation_tiff(false, 8), Orientation::Rotate270, "big-endian 8"},
        {orientation_tiff(true, 1), Orientation::Normal, "1"},
        {orientation_tiff(true, 0), Orientation::Normal, "0 is out of range"},
        {orientation_tiff(true, 9), Orientation::Normal, "9 is out of range"},
        {orientation_tiff(true, 6, 4), Orientation::Normal, "a LONG is not the tag's type"},
        {truncated, Orientation::Normal, "the entry cut short"},
        {far_directory, Orientation::Normal, "a directory past the end"},
        {no_magic, Orientation::Normal, "not 42"},
        {testing::text_bytes("MM"), Orientation::Normal, "a byte-order mark alone"},
    };
    for (const Case& c : cases) EXPECT_EQ(tiff_orientation(c.block), c.expected) << c.what;
}

TEST(Orientation, EachValueTurnsTheStoredCornersWhereTheyBelong) {
    // A 3 × 2 picture whose pixels are numbered in reading order.
    RgbaBuffer stored{3, 2, {}};
    for (std::uint8_t i = 0; i < 6; ++i) {
        for (std::uint8_t v : {i, i, i, std::uint8_t{255}}) stored.rgba.push_back(v);
    }
    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    struct Case {
        Orientation orientation;
        Corner top_left;   // where the stored top-left pixel shows
        Corner top_right;  // where the stored top-right pixel shows
    };
    const std::vector<Case> cases = {
        {Orientation::Normal, TopLeft, TopRight},          {Orientation::FlipX, TopRight, TopLeft},
        {Orientation::Rotate180, BottomRight, BottomLeft}, {Orientation::FlipY, BottomLeft, BottomRight},
        {Orientation::Transpose, TopLeft, BottomLeft},     {Orientation::Rotate90, TopRight, BottomRight},
        {Orientation::Transverse, BottomRight, TopRight},  {Orientation::Rotate270, BottomLeft, TopLeft},
    };
    for (const Case& c : cases) {
        const RgbaBuffer upright = orient(stored, c.orientation);
        const bool swapped = swaps_sides(c.orientation);
        ASSERT_EQ(upright.width, swapped ? 2u : 3u);
        ASSERT_EQ(upright.height, swapped ? 3u : 2u);
        auto at = [&](Corner corner) {
            const std::uint32_t x = corner == TopRight || corner == BottomRight ? upright.width - 1 : 0;
            const std::uint32_t y = corner == BottomLeft || corner == BottomRight ? upright.height - 1 : 0;
            return upright.rgba[(std::size_t(y) * upright.width + x) * 4];
        };
        EXPECT_EQ(at(c.top_left), 0) << int(c.orientation);
        EXPECT_EQ(at(c.top_right), 2) << int(c.orientation);
    }
}

// A 4 × 2 PNG with an eXIf chunk of orientation 6, before or after its pixel data.
Bytes oriented_png(bool before_pixels) {
    RgbaBuffer image{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 200)};
    Bytes png = encode_png(image).value();
    Bytes chunk;
    testing::png_chunk(chunk, "eXIf", orientation_tiff(false, 6));
    // After the signature and the header chunk, or right before the closing chunk.
    const std::size_t at = before_pixels ? 8 + 25 : png.size() - 12;
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return png;
}

TEST(Orientation, PicturesDecodeUprightWithTheirUprightSize) {
    auto upright = decode(oriented_png(true));
    ASSERT_TRUE(upright.ok()) << upright.error();
    EXPECT_EQ(upright->natural.width, 2);
    EXPECT_EQ(upright->natural.height, 4);
    EXPECT_EQ(upright->image->frames[0].width, 2u);
    EXPECT_EQ(media::raster_size(oriented_png(true)), (PixelSize{2, 4}));

    // Browsers read the chunk only before the pixels.
    auto late = decode(oriented_png(false));
    ASSERT_TRUE(late.ok()) << late.error();
    EXPECT_EQ(late->natural.width, 4);
    EXPECT_EQ(media::raster_size(oriented_png(false)), (PixelSize{4, 2}));
}

}  // namespace
}  // namespace olvik::images
