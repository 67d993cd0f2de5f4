/*
 * Wraps the box-layout tree host so that a test can count and intercept what a layout asks of it.
 * Child requests and default measuring still go on to TreeHost, whereas calc values are computed
 * here. The helpers build a fixed-size style and start a layout at a root with max-content space
 * on both axes.
 */
#pragma once
// Hosts for the unit tests: they count cache hits and misses and let a test hook into measuring.

#include <functional>

#include "box-layout/box_layout.h"

namespace box_layout_test {

using namespace box_layout;

class CountingHost : public TreeHost {
  public:
    explicit CountingHost(Tree& tree) : TreeHost(tree) {}

    // It counts every request and runs hooks on them.
    bool child_answers_may_be_kept() const override { return false; }
    LayoutOutput layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) override {
        // Hidden-layout requests count as neither hit nor miss, though before_child still runs for
        // them. The lookup precedes the forwarded call, so it sees the cache as the request finds
        // it.
        if (input.run_mode != RunMode::PerformHiddenLayout) {
            if (tree().cache_get(child, input))
                ++hits;
            else
                ++misses;
        }
        if (before_child) before_child(child, input);
        return TreeHost::layout_child(child, input, block_context);
    }
    Size<float> measure(NodeId node, OptSize known, Size<AvailableSpace> available) override {
        ++measures;
        if (on_measure) return on_measure(node, known, available);
        return TreeHost::measure(node, known, available);
    }
    float resolve_calc(CalcHandle handle, float basis) override {
        ++calc_calls;
        // Handle 10 against a basis of 200 gives 10 + 100 = 110.
        return static_cast<float>(handle) + basis / 2;  // "handle px + 50%"
    }

    int hits = 0;
    int misses = 0;
    int measures = 0;
    int calc_calls = 0;
    std::function<Size<float>(NodeId, OptSize, Size<AvailableSpace>)> on_measure;
    std::function<void(NodeId, const LayoutInput&)> before_child;
};

inline BoxStyle sized(float w, float h) {
    BoxStyle s;
    s.size = {Dimension::length(w), Dimension::length(h)};
    return s;
}

inline void layout_root(LayoutHost& host, NodeId root) {
    compute_root_layout(host, root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
}

}  // namespace box_layout_test
