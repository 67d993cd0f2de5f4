#include "box-layout/host.h"

#include "box-layout/block.h"
#include "box-layout/flex/flex.h"
#include "box-layout/grid/grid.h"
#include "box-layout/hidden.h"
#include "box-layout/leaf.h"

namespace box_layout {

namespace {

// NOTE: inlined into the request path, which passes on what it read of the node already.
[[gnu::always_inline]] inline LayoutOutput dispatch(LayoutHost& host, NodeId node, const LayoutInput& input,
                                                    BlockContext* block_context, MeasureFn measure,
                                                    const Tree::DispatchFacts& node_facts) {
    const Display display = node_facts.style.display;
    if (display == Display::None || input.run_mode == RunMode::PerformHiddenLayout) {
        return compute_hidden_layout(host, node);
    }
    // A grid container without children still sizes its explicit tracks (css-grid-2 §12.1: the track sizing
    // algorithm runs whatever the items; with none, the intrinsic steps contribute nothing), so it is laid
    // out as a grid unless the host measures it (a replaced element or text leaf carries a context).
    if (!node_facts.has_children && !(display == Display::Grid && !node_facts.context)) {
        if (input.known_dimensions.width && input.known_dimensions.height && node_facts.decided_leaf.usable) {
            return layout_decided_leaf({*input.known_dimensions.width, *input.known_dimensions.height},
                                       node_facts.decided_leaf);
        }
        return compute_leaf_layout(input, node_facts.style, host, measure);
    }
    switch (display) {
        case Display::Flex:
            return compute_flexbox_layout(host, node, input);
        case Display::Grid:
            return compute_grid_layout(host, node, input);
        default:
            return compute_block_layout(host, node, input, block_context);
    }
}

// The request the node's formatting context answers in place of `input`: one whose answer is this one's
// too, asked instead so that the two share it. A box whose width is min-content or max-content
// (css-sizing-3 §3.2) and whose parent leaves its width to it answers as it would under that constraint,
// whatever room it is given. Besides, each formatting context may name one: flex does (a width that the
// height it is asked at cannot change, flex.h); block, grid and leaves answer every request as it is asked.
// NOTE: asked on every request that misses a cache, in line: a context's hook tells the requests it cannot
// concern apart from the request alone, before it reads the node.
[[gnu::always_inline]] inline std::optional<LayoutInput> request_in_place(Tree& tree, NodeId node,
                                                                          const LayoutInput& input) {
    if (!input.known_dimensions.width) {
        const ContentWidth keyword = tree.style(node).content_width;
        if (keyword != ContentWidth::None) {
            const AvailableSpace constraint = keyword == ContentWidth::MinContent ? AvailableSpace::min_content()
                                                                                  : AvailableSpace::max_content();
            if (input.available_space.width.kind != constraint.kind) {
                LayoutInput in_place = input;
                in_place.available_space.width = constraint;
                return in_place;
            }
        }
    }
    return flex_request_in_place(tree, node, input);
}

}  // namespace

LayoutOutput dispatch_layout(LayoutHost& host, NodeId node, const LayoutInput& input,
                             BlockContext* block_context, MeasureFn measure) {
    return dispatch(host, node, input, block_context, measure, host.tree().dispatch_facts(node));
}

namespace {

// A size-only answer holds the size and the margins that collapse through the box, and no baseline or
// scrollable overflow: a box of decided size answers one without looking at its children, and the final
// layout, which does, also answers it from the cache. Keeping only what both give makes the answer the
// same whatever the cache holds (so a parent's layout never depends on the order in which its boxes were
// measured). A caller that needs a baseline asks for a layout.
void keep_what_is_asked(const LayoutInput& input, LayoutOutput& output) {
    if (input.run_mode == RunMode::ComputeSize) {
        output.content_size = {0, 0};
        output.first_baselines = {};
    }
}
LayoutOutput as_answer_to(const LayoutInput& input, const LayoutOutput& output) {
    LayoutOutput answer = output;
    keep_what_is_asked(input, answer);
    return answer;
}

}  // namespace

// A box whose own lengths use no percentage basis lays out the same whatever the basis: its children
// resolve theirs against its own content box, its absolutely positioned children against its own box, and
// its own margins and place are its parent's to resolve. So a request for it names none, and requests that
// differ only in the basis share one cache entry.
bool basis_unused(const Tree& tree, NodeId node, const LayoutInput& input) {
    return tree.basis_unused(node, input);
}

LayoutOutput layout_through_cache(LayoutHost& host, NodeId node, const LayoutInput& asked,
                                  BlockContext* block_context, MeasureFn measure) {
    if (asked.run_mode == RunMode::PerformHiddenLayout) return compute_hidden_layout(host, node);
    Tree& tree = host.tree();
    const bool final_layout = asked.run_mode == RunMode::PerformLayout && !host.measuring_;
    // The request is looked up before it is copied without its basis (the key drops it alike).
    const Tree::Lookup found = tree.look_up(node, asked, final_layout);
    if (found.hit) return as_answer_to(asked, *found.hit);
    const Cache::Key& key = found.key;
    LayoutInput input = asked;
    if (found.basis_unused) input.parent_size = {};
    // A request that answers this one, asked in its place (looked for only once this one missed the cache).
    if (const std::optional<LayoutInput> in_place = request_in_place(tree, node, input)) {
        const LayoutOutput output = layout_through_cache(host, node, *in_place, block_context, measure);
        if (tree.contains(node)) tree.cache_store(node, key, input, final_layout, output, block_context);
        return output;
    }
    const bool measuring = host.measuring_;
    auto ask = [&host, measuring](NodeId child, const LayoutInput& request, BlockContext* context,
                                  bool final) {
        host.measuring_ = !final;
        const LayoutOutput output = host.layout_child(child, request, context);
        host.measuring_ = measuring;
        return output;
    };
    if (found.previous_may_answer) {
        if (auto reused = tree.reuse_previous_answers(node, key, input, final_layout, ask))
            return as_answer_to(input, *reused);
    }
    host.before_dispatch(node, input);
    const Tree::DispatchFacts node_facts = tree.begin_layout_facts(node);
    host.measuring_ = !final_layout;
    LayoutOutput output = dispatch(host, node, input, block_context, measure, node_facts);
    host.after_dispatch(node, input, output);
    keep_what_is_asked(input, output);
    host.measuring_ = measuring;
    tree.cache_store(node, key, input, final_layout, output, block_context);
    return output;
}

LayoutOutput TreeHost::layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) {
    auto measure_leaf = [this, child](OptSize known, Size<AvailableSpace> available) {
        return measure(child, known, available);
    };
    return layout_through_cache(*this, child, input, block_context, measure_leaf);
}

}  // namespace box_layout
