// The slider's value rules on 32-bit floats: snapping before clamping, the fused step, the 11 px insets
// and the degenerate rows, ranges and steps.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/controls/slider.h"

namespace olvik {
namespace {

using namespace controls::slider_values;

TEST(SliderValues, SnapThenClamp) {
    struct Case {
        const char* name;
        float raw, min, max, step;
        float want;
    } cases[] = {
        {"0.5 and a step right", 0.5f + 0.1f, 0, 1, 0.1f, 0.6f},
        {"0.5 and ten steps right, clamped", 0.5f + 1.0f, 0, 1, 0.1f, 1},
        {"home", 0, 0, 1, 0.1f, 0},
        {"end", 1, 0, 1, 0.1f, 1},
        {"2 and a step left snaps to 1.9, clamped to 1", 2 - 0.1f, 0, 1, 0.1f, 1},
        {"10 snaps to 9 below max 10", 10, 0, 10, 3, 9},
        {"11 snaps to 12, clamped to max 11", 11, 0, 11, 3, 11},
        {"step 0 leaves the value practically unsnapped", 0.123456f, 0, 1, 0, 0.123456f},
        {"a negative step as well", 0.654321f, 0, 1, -2, 0.654321f},
        {"half a step rounds away from zero", 0.25f, 0, 1, 0.5f, 0.5f},
        // min 0.1, step 0.1, six steps: the fused 0.1 + 6 × 0.1 is 0.699999988, the product and the sum
        // rounded apart 0.700000048.
        {"the fused multiply-add", 0.7f, 0.1f, 1, 0.1f, 0.699999988f},
    };
    for (const Case& c : cases) {
        const float got = snap(c.raw, c.min, c.max, c.step);
        if (c.step <= 0) {
            EXPECT_NEAR(got, c.want, 2e-7f) << c.name;
        } else {
            EXPECT_EQ(got, c.want) << c.name;
        }
    }
    EXPECT_NE(snap(0.7f, 0.1f, 1, 0.1f), 0.700000048f);
}

TEST(SliderValues, PointerPositions) {
    const float width = 200;
    struct Case {
        const char* name;
        float x;
        float want;
    } cases[] = {
        {"the row's left edge", 0, 0},
        {"the thumb's centre flush left", 11, 0},
        {"the middle", 100, 0.5f},
        {"the thumb's centre flush right", width - 11, 1},
        {"the row's right edge", width, 1},
        {"left of the row", -80, 0},
        {"right of the row", width + 80, 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(at_pointer(c.x, width, 0, 1, 0.1f), c.want) << c.name;
    // A row under 23 px maps with a divisor of 1: a pixel is the whole range.
    EXPECT_FLOAT_EQ(at_pointer(11, 20, 0, 1, 0.1f), 0);
    EXPECT_FLOAT_EQ(at_pointer(11.5f, 20, 0, 1, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(at_pointer(12, 20, 0, 1, 0.1f), 1);
}

TEST(SliderValues, FractionsOfUnusableInputDrawAtTheStart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(fraction(0.5f, 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(fraction(2, 0, 1), 1);
    EXPECT_FLOAT_EQ(fraction(-1, 0, 1), 0);
    EXPECT_FLOAT_EQ(fraction(nan, 0, 1), 0);
    EXPECT_FLOAT_EQ(fraction(0.5f, 1, 0), 0);
    EXPECT_FLOAT_EQ(fraction(0.5f, nan, 1), 0);
    EXPECT_FLOAT_EQ(fraction(0.5f, 0, nan), 0);
    EXPECT_FALSE(usable(1, 0));
    EXPECT_FALSE(usable(nan, 1));
    EXPECT_TRUE(usable(1, 1));
}

}  // namespace
}  // namespace olvik
