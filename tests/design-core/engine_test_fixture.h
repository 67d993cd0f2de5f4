#pragma once
// The layout engine over a document built node by node, the fixed-advance shaper (10 px a character) and
// a table of natural sizes, with the boxes of the last update by id.

#include <gtest/gtest.h>

#include "design-core/layout/engine.h"
#include "engine_fixtures.h"
#include "fixed_shaper.h"

namespace design_core::testing {

struct EngineFixture {
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    LayoutEngine engine{"system-ui, sans-serif"};

    void update() { engine.update(doc, shaper, sizes); }
    const LayoutBox& box(NodeId id) const {
        const LayoutBox* b = engine.get(id);
        EXPECT_NE(b, nullptr) << id.to_string();
        static const LayoutBox none{};
        return b ? *b : none;
    }
    Rect rect(NodeId id) const { return box(id).rect; }
};

}  // namespace design_core::testing
