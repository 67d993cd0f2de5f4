#include "box-layout/scratch.h"

#include <gtest/gtest.h>

#include <vector>

namespace box_layout {
namespace {

struct Buffers {
    std::vector<int> items;
    bool worth_dropping() const { return mostly_unused(items.size(), items.capacity()); }
};

TEST(ScratchLease, EachNestingLevelHasItsOwnSetAndReusesIt) {
    const Buffers* outer_set = nullptr;
    const Buffers* inner_set = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const ScratchLease<Buffers> outer;
        outer->items.assign(10, 1);
        {
            const ScratchLease<Buffers> inner;
            inner->items.assign(20, 2);
            EXPECT_NE(&*inner, &*outer);
            if (pass == 1) {
                EXPECT_EQ(&*inner, inner_set);
            }
            inner_set = &*inner;
        }
        EXPECT_EQ(outer->items, std::vector<int>(10, 1));  // the inner layout did not touch the outer lists
        if (pass == 1) {
            EXPECT_EQ(&*outer, outer_set);
        }
        outer_set = &*outer;
    }
}

TEST(ScratchLease, LargeStorageIsKeptWhileUsedAndDroppedWhenLayoutsAreSmallAgain) {
    {
        const ScratchLease<Buffers> lease;
        lease->items.assign(100000, 0);
    }
    {
        const ScratchLease<Buffers> lease;
        EXPECT_GE(lease->items.capacity(), 100000u);  // a large container laid out again reuses its storage
        lease->items.assign(10, 0);
    }
    const ScratchLease<Buffers> lease;
    EXPECT_LT(lease->items.capacity(), 100000u);  // the last layout used little of it, so it was let go
}

TEST(ScratchLease, NestedLargeStorageIsDroppedOnlyOnceANestedLayoutIsSmall) {
    // A layout nesting two leases; returns the inner set's capacity before this layout used it.
    auto nested = [](std::size_t n) {
        const ScratchLease<Buffers> outer;
        const ScratchLease<Buffers> inner;
        const std::size_t before = inner->items.capacity();
        inner->items.assign(n, 0);
        return before;
    };
    nested(100000);
    {
        // A layout that does not nest leaves the inner set as it is.
        const ScratchLease<Buffers> lease;
        lease->items.assign(10, 0);
    }
    EXPECT_GE(nested(100), 100000u);  // still there for the next nested layout, which used little of it
    EXPECT_LT(nested(100), 100000u);  // so it was let go when that layout ended
}

}  // namespace
}  // namespace box_layout
