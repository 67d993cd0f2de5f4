// Incremental relayout against layout from scratch: random trees (block, flex and grid, with percentages,
// aspect ratios, absolutely positioned, hidden and replaced boxes) get random edits, are laid out again
// after each round of edits, and must then hold, for every node, the layout that a fresh tree built and
// edited the same way gets from a single layout, to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The host lays a random flex or grid item out by itself (at some other size) and then marks its parent dirty,
// as a host that shows a part of the tree alone does. The item's cache then holds another final layout than
// the one its parent gave it: what the parent kept of that one (flex.cpp's records) must not stand in for it,
// or the layouts below the item stay those of the other layout.
void lay_out_an_item_by_itself(Built& b, Random& rng) {
    std::vector<NodeId> items;
    for (NodeId n : attached(b.tree, b.root)) {
        const std::optional<NodeId> parent = b.tree.parent(n);
        if (!parent || *parent == b.root) continue;
        const Display display = b.tree.style(*parent).display;
        if ((display == Display::Flex || display == Display::Grid) &&
            b.tree.style(n).position != Position::Absolute) {
            items.push_back(n);
        }
    }
    if (items.empty()) return;
    const NodeId item = items[static_cast<std::size_t>(rng.below(static_cast<int>(items.size())))];
    const AvailableSpace width =
        rng.chance(50) ? AvailableSpace::definite(static_cast<float>(rng.below(300))) : AvailableSpace::max_content();
    compute_root_layout(b.host, item, {width, AvailableSpace::max_content()});
    b.tree.mark_dirty(*b.tree.parent(item));
}

void check_relayout(const std::string& kind, std::uint64_t seed, const std::string& html) {
    Built incremental;
    build(incremental, html);
    lay_out(incremental);
    Random rng(seed * 7919 + 17);
    Random side(seed * 104729 + 7);  // a stream of its own, so that the edits stay those of the seed
    std::vector<Edit> edits;
    for (int round = 0; round < 6; ++round) {
        const int count = 1 + rng.below(3);
        for (int i = 0; i < count; ++i) {
            if (incremental.tree.child_count(incremental.root) == 0) break;
            edits.push_back(random_edit(rng, incremental.tree, incremental.root));
            edits.back()(incremental.tree);
        }
        // Neither changes any layout the tree gets from scratch, so the fresh tree does without.
        if (side.chance(30)) lay_out_an_item_by_itself(incremental, side);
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

// Flex containers of many items keep their items' styles, answers and own steps from one layout to the next
// (flex.cpp). Random trees of wide flex containers, with random edits and layouts of items by themselves, must
// relayout to the bit as a fresh tree edited alike lays out from scratch.
class TextHost : public TreeHost {
public:
    using TreeHost::TreeHost;
    // A leaf's content: a size that its id gives, wrapping into a narrower width as text does.
    Size<float> measure(NodeId node, OptSize known, Size<AvailableSpace> available) override {
        const float words = static_cast<float>(1 + node.index % 5), word = static_cast<float>(6 + node.index % 17);
        float width = words * word;
        if (available.width.kind == AvailableSpace::Kind::MinContent) width = word;
        if (available.width.is_definite()) width = std::min(width, std::max(word, available.width.value));
        const float lines = std::ceil(words * word / width);
        return {known.width.value_or(width), known.height.value_or(lines * 9)};
    }
};

BoxStyle random_wide_style(Random& rng, bool container) {
    BoxStyle s;
    auto length_or_percent = [&](int most) {
        switch (rng.below(6)) {
            case 0: return Dimension::percent(static_cast<float>(1 + rng.below(4)) * 0.2f);
            case 1:
            case 2: return Dimension::length(static_cast<float>(rng.below(most)));
            default: return Dimension::auto_();
        }
    };
    if (container) {
        s.display = rng.chance(85) ? Display::Flex : Display::Block;
        s.flex_direction = static_cast<FlexDirection>(rng.below(4));
        s.flex_wrap = static_cast<FlexWrap>(rng.below(3));
        if (rng.chance(30)) s.align_items = static_cast<AlignItems>(rng.below(7));
        if (rng.chance(30)) s.justify_content = static_cast<JustifyContent>(rng.below(9));
        if (rng.chance(20)) s.gap = {LengthPercentage::length(static_cast<float>(rng.below(8))),
                                     LengthPercentage::length(static_cast<float>(rng.below(8)))};
    }
    if (rng.chance(40)) s.size.width = length_or_percent(120);
    if (rng.chance(30)) s.size.height = length_or_percent(80);
    if (rng.chance(15)) s.min_size.width = length_or_percent(60);
    if (rng.chance(15)) s.max_size.width = length_or_percent(150);
    if (rng.chance(10)) s.min_size.height = length_or_percent(40);
    if (rng.chance(10)) s.max_size.height = length_or_percent(100);
    s.flex_grow = static_cast<float>(rng.below(3));
    s.flex_shrink = static_cast<float>(rng.below(3));
    if (rng.chance(25)) s.flex_basis = length_or_percent(100);
    if (rng.chance(8)) s.aspect_ratio = 0.5f + static_cast<float>(rng.below(4)) * 0.5f;
    if (rng.chance(15)) s.align_self = static_cast<AlignSelf>(rng.below(7));
    if (rng.chance(15)) s.margin.left = rng.chance(30) ? LengthPercentageAuto::auto_() : LengthPercentageAuto::length(5);
    if (rng.chance(10)) s.margin.top = rng.chance(30) ? LengthPercentageAuto::auto_() : LengthPercentageAuto::percent(0.05f);
    if (rng.chance(15)) s.padding.left = LengthPercentage::length(static_cast<float>(rng.below(6)));
    if (rng.chance(10)) s.padding.top = LengthPercentage::percent(0.02f);
    if (rng.chance(8)) s.border = {1, 2, 1, 2};
    if (rng.chance(5)) s.position = Position::Absolute;
    if (rng.chance(4)) s.display = Display::None;
    if (rng.chance(8)) s.inset.left = LengthPercentageAuto::length(3);
    if (rng.chance(5)) s.overflow.x = Overflow::Hidden;
    return s;
}

NodeId random_wide_tree(Random& rng, Tree& tree, int depth) {
    if (depth > 0 && (depth >= 3 || rng.chance(55))) return tree.new_leaf(random_wide_style(rng, false));
    // Mostly wide containers: they keep records (8 items or more keep their items' steps too).
    const int count = depth == 0 ? 8 + rng.below(25) : (rng.chance(50) ? 8 + rng.below(12) : 1 + rng.below(6));
    std::vector<NodeId> kids;
    for (int i = 0; i < count; ++i) kids.push_back(random_wide_tree(rng, tree, depth + 1));
    BoxStyle s = random_wide_style(rng, true);
    if (depth == 0) {
        s.display = Display::Flex;
        s.position = Position::Relative;
    }
    return tree.new_with_children(s, kids);
}

TEST(RelayoutTest, WideFlexContainersRelayoutAsFromScratch) {
    const Size<AvailableSpace> spaces[] = {{AvailableSpace::definite(600), AvailableSpace::max_content()},
                                           {AvailableSpace::max_content(), AvailableSpace::max_content()},
                                           {AvailableSpace::definite(250), AvailableSpace::definite(400)}};
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        auto build_tree = [seed](Tree& tree) {
            Random build_rng(seed * 31 + 5);
            return random_wide_tree(build_rng, tree, 0);
        };
        Tree tree;
        TextHost host(tree);
        const NodeId root = build_tree(tree);
        Random rng(seed * 977 + 1);
        compute_root_layout(host, root, spaces[seed % 3]);
        std::vector<std::function<void(Tree&)>> edits;
        for (int round = 0; round < 8; ++round) {
            for (int i = 0, n = 1 + rng.below(3); i < n; ++i) {
                const std::vector<NodeId> nodes = attached(tree, root);
                const NodeId target = nodes[1 + static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size() - 1)))];
                const bool container = tree.child_count(target) > 0;
                BoxStyle style = tree.style(target);
                switch (rng.below(6)) {
                    case 0: style.size.width = Dimension::length(static_cast<float>(rng.below(100))); break;
                    case 1: style.flex_grow = static_cast<float>(rng.below(3)); break;
                    case 2: style = random_wide_style(rng, container); break;
                    case 3: style.flex_basis = rng.chance(50) ? Dimension::auto_() : Dimension::length(30); break;
                    case 4: style.min_size.width = Dimension::length(static_cast<float>(rng.below(50))); break;
                    default: style.margin.left = LengthPercentageAuto::length(static_cast<float>(rng.below(9))); break;
                }
                edits.push_back([target, style](Tree& t) { t.set_style(target, style); });
                edits.back()(tree);
            }
            if (rng.chance(30)) {
                // An item laid out by itself, then its parent marked dirty (see `lay_out_an_item_by_itself`).
                const std::vector<NodeId> nodes = attached(tree, root);
                const NodeId item = nodes[1 + static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size() - 1)))];
                const NodeId parent = *tree.parent(item);
                if (tree.style(parent).display == Display::Flex && tree.style(item).position != Position::Absolute) {
                    compute_root_layout(host, item, {AvailableSpace::definite(static_cast<float>(rng.below(400))),
                                                     AvailableSpace::max_content()});
                    tree.mark_dirty(parent);
                }
            }
            const Size<AvailableSpace> space = spaces[(seed + static_cast<std::uint64_t>(round)) % 3];
            compute_root_layout(host, root, space);
            Tree fresh_tree;
            TextHost fresh(fresh_tree);
            const NodeId fresh_root = build_tree(fresh_tree);
            for (const auto& e : edits) e(fresh_tree);
            compute_root_layout(fresh, fresh_root, space);
            const std::vector<NodeId> nodes = attached(tree, root);
            ASSERT_EQ(nodes, attached(fresh_tree, fresh_root));
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                const Layout& a = tree.unrounded_layout(nodes[i]);
                const Layout& b = fresh_tree.unrounded_layout(nodes[i]);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof(Layout)), 0)
                    << "seed " << seed << " round " << round << ": node " << i << " is at " << a.location.x << ","
                    << a.location.y << " size " << a.size.width << "x" << a.size.height << ", from scratch at "
                    << b.location.x << "," << b.location.y << " size " << b.size.width << "x" << b.size.height;
            }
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
    bool child_answers_may_be_kept() const override { return false; }  // it sees every final layout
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

// A flex container of many items keeps the final layout each item gave (flex.cpp). When the host has laid an
// item out by itself since, at another size, the item's cache holds that other layout, and so do the boxes
// below it: the container, laid out again, must lay the item out again rather than take what it kept.
TEST(RelayoutTest, AFlexContainerKeepsNoFinalLayoutOfAnItemLaidOutOnItsOwnSince) {
    Tree tree;
    TreeHost host(tree);
    std::vector<NodeId> items, inner;
    for (int i = 0; i < 5; ++i) {
        BoxStyle grow;
        grow.flex_grow = 1;
        inner.push_back(tree.new_leaf(grow));
        BoxStyle item;
        item.display = Display::Flex;
        const std::vector<NodeId> kids{inner.back()};
        items.push_back(tree.new_with_children(item, kids));
    }
    BoxStyle row;
    row.display = Display::Flex;
    row.size.width = Dimension::length(100);
    const NodeId root = tree.new_with_children(row, items);
    layout_root(host, root);
    const Layout before = tree.unrounded_layout(inner[1]);
    // The second item alone, 300 wide: its leaf grows to that width.
    compute_root_layout(host, items[1], {AvailableSpace::definite(300), AvailableSpace::max_content()});
    ASSERT_EQ(tree.unrounded_layout(inner[1]).size.width, 300);
    tree.mark_dirty(root);
    layout_root(host, root);
    EXPECT_EQ(std::memcmp(&tree.unrounded_layout(inner[1]), &before, sizeof(Layout)), 0)
        << "the leaf is " << tree.unrounded_layout(inner[1]).size.width << " wide";
}

}  // namespace
}  // namespace box_layout_test
