/*
 * Checks that retiring an image hands its handle to the registered sinks from the event loop, not
 * inside the call, and that an unregistered sink gets no further batch.
 */
#include "app/images/texture_sinks.h"

#include <gtest/gtest.h>

#include "support/qt_loop.h"

namespace olvik::images {
namespace {

class TextureSinks : public olvik::testing::QtTest {};

TEST_F(TextureSinks, HandlesReachEverySinkAtTheEndOfTheTurn) {
    std::vector<std::uint64_t> first, second;
    const int a = register_texture_sink([&](const auto& handles) {
        for (const auto& handle : handles) first.push_back(handle->id);
    });
    // Adds one entry per call, so {1} below means a single call that carried a single handle.
    const int b = register_texture_sink([&](const auto& handles) { second.push_back(handles.size()); });
    auto image = bgra_image(1, 1, {0, 0, 0, 0});
    retire_in_windows({retirement_handle(*image)});
    EXPECT_TRUE(first.empty());  // not before the turn ends
    ASSERT_TRUE(olvik::testing::run_until([&] { return !first.empty(); }));
    EXPECT_EQ(first, (std::vector<std::uint64_t>{image->id}));
    EXPECT_EQ(second, (std::vector<std::uint64_t>{1}));
    unregister_texture_sink(b);
    retire_in_windows({retirement_handle(*image)});
    // The second id in `first` signals delivery, so `second` is checked only afterwards.
    ASSERT_TRUE(olvik::testing::run_until([&] { return first.size() == 2; }));
    EXPECT_EQ(second.size(), 1u);
    unregister_texture_sink(a);
}

}  // namespace
}  // namespace olvik::images
