// Incremental relayout against layout from scratch: random trees (block, flex and grid, with percentages,
// aspect ratios, absolutely positioned, hidden and replaced boxes) get random edits, are laid out again
// after each round of edits, and must then hold, for every node, the layout that a fresh tree built and
// edited the same way gets from a single layout, to the bit.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "oracle/fixture.h"
#include "oracle/random_flex_tree.h"
#include "oracle/random_grid_tree.h"
#include "oracle/random_tree.h"
#include "test_host.h"

namespace box_layout_test {
namespace {

using oracle::Random;

// An edit, replayable on any tree built from the same fragment: trees built and edited by the same calls
// hand out the same node ids.
using Edit = std::function<void(Tree&)>;

struct Built {
    Tree tree;
    oracle::FixtureHost host{tree};
    NodeId root;
};

void build(Built& b, const std::string& html) {
    std::string error;
    const auto elements = oracle::parse_fragment(html, error);
    ASSERT_TRUE(error.empty()) << error;
    b.root = oracle::build_fixture(elements, b.tree, b.host, error).root;
    ASSERT_TRUE(error.empty()) << error;
}

void lay_out(Built& b) {
    compute_root_layout(b.host, b.root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
}

// Every node reachable from the root, in document order.
std::vector<NodeId> attached(const Tree& tree, NodeId root) {
    std::vector<NodeId> order, stack{root};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        order.push_back(n);
        const auto kids = tree.children(n);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
    return order;
}

bool in_subtree(const Tree& tree, NodeId node, NodeId top) {
    for (std::optional<NodeId> n = node; n; n = tree.parent(*n)) {
        if (*n == top) return true;
    }
    return false;
}

Dimension random_dimension(Random& rng) {
    switch (rng.below(4)) {
        case 0: return Dimension::auto_();
        case 1: return Dimension::percent(static_cast<float>(rng.below(5)) * 0.25f);
        default: return Dimension::length(static_cast<float>(rng.below(120)));
    }
}

// One random edit of `tree`, chosen from what the tree holds now.
Edit random_edit(Random& rng, const Tree& tree, NodeId root) {
    const std::vector<NodeId> nodes = attached(tree, root);
    const NodeId target = nodes[1 + static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size() - 1)))];
    const NodeId other = nodes[static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size())))];
    BoxStyle style = tree.style(target);
    const int kind = rng.below(15);
    switch (kind) {
        case 0: style.size.width = random_dimension(rng); break;
        case 1: style.size.height = random_dimension(rng); break;
        case 2: style.min_size.width = random_dimension(rng); break;
        case 3: style.max_size.height = random_dimension(rng); break;
        case 4: style.flex_grow = static_cast<float>(rng.below(3)); break;
        case 5: style.margin.left = LengthPercentageAuto::length(static_cast<float>(rng.below(30) - 10)); break;
        case 6: style.padding.top = LengthPercentage::length(static_cast<float>(rng.below(12))); break;
        case 7:
            style.aspect_ratio = rng.chance(50) ? std::optional<float>() : std::optional<float>(0.5f + rng.below(4));
            break;
        case 8: {
            static constexpr Display kDisplays[] = {Display::None, Display::Block, Display::Flex, Display::Grid};
            style.display = kDisplays[rng.below(4)];
            break;
        }
        case 9: style = tree.style(other); break;  // another node's whole style
        case 10:
            style.position = style.position == Position::Absolute ? Position::Relative : Position::Absolute;
            style.inset.left = LengthPercentageAuto::length(static_cast<float>(rng.below(20)));
            break;
        default: break;
    }
    if (kind <= 10) {
        return [target, style](Tree& t) { t.set_style(target, style); };
    }
    if (kind == 11) {  // a new leaf at a random place
        const BoxStyle leaf = tree.style(nodes[static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size())))]);
        const std::size_t at = static_cast<std::size_t>(rng.below(static_cast<int>(tree.child_count(other)) + 1));
        return [other, at, leaf](Tree& t) {
            std::vector<NodeId> kids(t.children(other).begin(), t.children(other).end());
            BoxStyle s = leaf;
            s.display = Display::Block;
            kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), t.new_leaf(s));
            t.set_children(other, kids);
        };
    }
    if (kind == 12) return [target](Tree& t) { t.remove(target); };
    if (kind == 13 && !in_subtree(tree, other, target)) {  // move the subtree under another node
        return [target, other](Tree& t) { t.add_child(other, target); };
    }
    // A replaced leaf's natural size changes (or any node is marked dirty by its host).
    const float w = static_cast<float>(rng.below(200)), h = static_cast<float>(rng.below(100));
    return [target, w, h](Tree& t) {
        if (auto* natural = dynamic_cast<oracle::NaturalSize*>(t.context(target))) {
            natural->width = w;
            natural->height = h;
        }
        t.mark_dirty(target);
    };
}

void expect_same_layouts(Built& incremental, Built& fresh, const std::string& what) {
    const std::vector<NodeId> nodes = attached(incremental.tree, incremental.root);
    ASSERT_EQ(nodes, attached(fresh.tree, fresh.root)) << what;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Layout& a = incremental.tree.unrounded_layout(nodes[i]);
        const Layout& b = fresh.tree.unrounded_layout(nodes[i]);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof(Layout)), 0)
            << what << ": node " << i << " is at " << a.location.x << "," << a.location.y << " size "
            << a.size.width << "x" << a.size.height << ", from scratch at " << b.location.x << ","
            << b.location.y << " size " << b.size.width << "x" << b.size.height;
    }
}

void check_relayout(const std::string& kind, std::uint64_t seed, const std::string& html) {
    Built incremental;
    build(incremental, html);
    lay_out(incremental);
    Random rng(seed * 7919 + 17);
    std::vector<Edit> edits;
    for (int round = 0; round < 6; ++round) {
        const int count = 1 + rng.below(3);
        for (int i = 0; i < count; ++i) {
            if (incremental.tree.child_count(incremental.root) == 0) break;
            edits.push_back(random_edit(rng, incremental.tree, incremental.root));
            edits.back()(incremental.tree);
        }
        lay_out(incremental);
        Built fresh;
        build(fresh, html);
        for (const Edit& e : edits) e(fresh.tree);
        lay_out(fresh);
        expect_same_layouts(incremental, fresh, kind + " seed " + std::to_string(seed) + " round " +
                                                    std::to_string(round));
        if (testing::Test::HasFatalFailure()) return;
    }
}

// The oracle's random tree generators.
struct Generator {
    const char* kind;
    std::string (*fragment)(std::uint64_t);
};
const Generator kGenerators[] = {{"block", oracle::random_block_fragment},
                                 {"flex", oracle::random_flex_fragment},
                                 {"grid", oracle::random_grid_fragment}};

TEST(RelayoutTest, IncrementalRelayoutMatchesLayoutFromScratch) {
    for (const Generator& g : kGenerators) {
        for (std::uint64_t seed = 1; seed <= 300; ++seed) {
            check_relayout(g.kind, seed, g.fragment(seed));
            if (HasFatalFailure()) return;
        }
    }
}

// Records the final layout request each node received, with the block context it came in.
class RecordingHost : public oracle::FixtureHost {
public:
    struct Request {
        NodeId node;
        LayoutInput input;
        std::optional<BlockContext> block_context;
    };
    using FixtureHost::FixtureHost;
    LayoutOutput layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) override {
        if (input.run_mode == RunMode::PerformLayout && !measuring()) {
            requests.push_back({child, input, block_context ? std::optional(*block_context) : std::nullopt});
        }
        return FixtureHost::layout_child(child, input, block_context);
    }
    std::vector<Request> requests;
};

bool same_answer(const LayoutOutput& a, const LayoutOutput& b) {
    auto same = [](std::optional<float> x, std::optional<float> y) {
        return x.has_value() == y.has_value() && (!x || std::memcmp(&*x, &*y, sizeof(float)) == 0);
    };
    auto same_set = [&](CollapsibleMarginSet x, CollapsibleMarginSet y) {
        return same(x.positive, y.positive) && same(x.negative, y.negative);
    };
    return same(a.size.width, b.size.width) && same(a.size.height, b.size.height) &&
           same(a.content_size.width, b.content_size.width) && same(a.content_size.height, b.content_size.height) &&
           same(a.first_baselines.x, b.first_baselines.x) && same(a.first_baselines.y, b.first_baselines.y) &&
           same_set(a.top_margin, b.top_margin) && same_set(a.bottom_margin, b.bottom_margin) &&
           a.margins_can_collapse_through == b.margins_can_collapse_through;
}

std::string describe(const LayoutOutput& o) {
    auto opt = [](std::optional<float> v) { return v ? std::to_string(*v) : std::string("none"); };
    return std::to_string(o.size.width) + "x" + std::to_string(o.size.height) + " content " +
           std::to_string(o.content_size.width) + "x" + std::to_string(o.content_size.height) + " baseline " +
           opt(o.first_baselines.y) + " margins " + std::to_string(o.top_margin.resolve()) + "/" +
           std::to_string(o.bottom_margin.resolve()) + (o.margins_can_collapse_through ? " through" : "");
}

// A size-only request asked again after the final layout, which then answers it, gets the answer it gets
// in a tree that was never laid out: what a parent learns from measuring a box must not depend on the order
// in which boxes were laid out or measured before.
TEST(RelayoutTest, ASizeOnlyAnswerDoesNotDependOnWhatTheCacheHolds) {
    for (const Generator& g : kGenerators) {
        for (std::uint64_t seed = 1; seed <= 100; ++seed) {
            const std::string html = g.fragment(seed);
            Tree laid_out_tree;
            RecordingHost laid_out{laid_out_tree};
            std::string error;
            const auto elements = oracle::parse_fragment(html, error);
            ASSERT_TRUE(error.empty()) << error;
            const NodeId root = oracle::build_fixture(elements, laid_out_tree, laid_out, error).root;
            ASSERT_TRUE(error.empty()) << error;
            compute_root_layout(laid_out, root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
            const std::vector<RecordingHost::Request> requests = laid_out.requests;
            for (const RecordingHost::Request& r : requests) {
                LayoutInput measure = r.input;
                measure.run_mode = RunMode::ComputeSize;
                std::optional<BlockContext> context = r.block_context;
                const LayoutOutput cached = laid_out.layout_child(r.node, measure, context ? &*context : nullptr);
                Tree fresh_tree;
                RecordingHost fresh{fresh_tree};
                oracle::build_fixture(elements, fresh_tree, fresh, error);
                context = r.block_context;
                const LayoutOutput computed = fresh.layout_child(r.node, measure, context ? &*context : nullptr);
                ASSERT_TRUE(same_answer(cached, computed))
                    << g.kind << " seed " << seed << " node " << r.node.index << ": after the final layout "
                    << describe(cached) << ", fresh " << describe(computed) << "\n" << html;
            }
        }
    }
}

// A dirty child that is laid out on its own and then marked dirty again sets aside answers newer than the
// ones its parent's previous answers were computed from: comparing against those would hide the change.
TEST(RelayoutTest, AChildLaidOutOnItsOwnMeanwhileDoesNotHideItsChange) {
    Tree tree;
    TreeHost host(tree);
    const NodeId leaf = tree.new_leaf(sized(10, 10));
    const std::vector<NodeId> inner{leaf};
    const NodeId mid = tree.new_with_children({}, inner);
    const std::vector<NodeId> outer{mid};
    const NodeId root = tree.new_with_children({}, outer);
    layout_root(host, root);
    tree.set_style(leaf, sized(20, 20));
    layout_root(host, mid);  // the host lays the subtree out by itself
    tree.mark_dirty(leaf);
    layout_root(host, root);
    EXPECT_EQ(tree.unrounded_layout(root).size.height, 20);
    EXPECT_EQ(tree.unrounded_layout(mid).size.height, 20);
}

}  // namespace
}  // namespace box_layout_test
