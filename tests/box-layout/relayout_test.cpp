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
        case 0:
            return Dimension::auto_();
        case 1:
            return Dimension::percent(static_cast<float>(rng.below(5)) * 0.25f);
        default:
            return Dimension::length(static_cast<float>(rng.below(120)));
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
        case 0:
            style.size.width = random_dimension(rng);
            break;
        case 1:
            style.size.height = random_dimension(rng);
            break;
        case 2:
            style.min_size.width = random_dimension(rng);
            break;
        case 3:
            style.max_size.height = random_dimension(rng);
            break;
        case 4:
            style.flex_grow = static_cast<float>(rng.below(3));
            break;
        case 5:
            style.margin.left = LengthPercentageAuto::length(static_cast<float>(rng.below(30) - 10));
            break;
        case 6:
            style.padding.top = LengthPercentage::length(static_cast<float>(rng.below(12)));
            break;
        case 7:
            style.aspect_ratio =
                rng.chance(50) ? std::optional<float>() : std::optional<float>(0.5f + rng.below(4));
            break;
        case 8: {
            static constexpr Display kDisplays[] = {Display::None, Display::Block, Display::Flex,
                                                    Display::Grid};
            style.display = kDisplays[rng.below(4)];
            break;
        }
        case 9:
            style = tree.style(other);
            break;  // another node's whole style
        case 10:
            style.position = style.position == Position::Absolute ? Position::Relative : Position::Absolute;
            style.inset.left = LengthPercentageAuto::length(static_cast<float>(rng.below(20)));
            break;
        default:
            break;
    }
    if (kind <= 10) {
        return [target, style](Tree& t) { t.set_style(target, style); };
    }
    if (kind == 11) {  // a new leaf at a random place
        const BoxStyle leaf =
            tree.style(nodes[static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size())))]);
        const std::size_t at =
            static_cast<std::size_t>(rng.below(static_cast<int>(tree.child_count(other)) + 1));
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

// The host lays a random flex or grid item out by itself (at some other size) and then marks its parent
// dirty, as a host that shows a part of the tree alone does. The item's cache then holds another final layout
// than the one its parent gave it: what the parent kept of that one (flex.cpp's records) must not stand in
// for it, or the layouts below the item stay those of the other layout.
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
    const AvailableSpace width = rng.chance(50) ? AvailableSpace::definite(static_cast<float>(rng.below(300)))
                                                : AvailableSpace::max_content();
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
        expect_same_layouts(incremental, fresh,
                            kind + " seed " + std::to_string(seed) + " round " + std::to_string(round));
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
// (flex.cpp). Random trees of wide flex containers, with random edits and layouts of items by themselves,
// must relayout to the bit as a fresh tree edited alike lays out from scratch.
class TextHost : public TreeHost {
  public:
    using TreeHost::TreeHost;
    // A leaf's content: a size that its id gives, wrapping into a narrower width as text does.
    Size<float> measure(NodeId node, OptSize known, Size<AvailableSpace> available) override {
        const float words = static_cast<float>(1 + node.index % 5),
                    word = static_cast<float>(6 + node.index % 17);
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
            case 0:
                return Dimension::percent(static_cast<float>(1 + rng.below(4)) * 0.2f);
            case 1:
            case 2:
                return Dimension::length(static_cast<float>(rng.below(most)));
            default:
                return Dimension::auto_();
        }
    };
    if (container) {
        s.display = rng.chance(85) ? Display::Flex : Display::Block;
        s.flex_direction = static_cast<FlexDirection>(rng.below(4));
        s.flex_wrap = static_cast<FlexWrap>(rng.below(3));
        if (rng.chance(30)) s.align_items = static_cast<AlignItems>(rng.below(7));
        if (rng.chance(30)) s.justify_content = static_cast<JustifyContent>(rng.below(9));
        if (rng.chance(20))
            s.gap = {LengthPercentage::length(static_cast<float>(rng.below(8))),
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
    if (rng.chance(15))
        s.margin.left = rng.chance(30) ? LengthPercentageAuto::auto_() : LengthPercentageAuto::length(5);
    if (rng.chance(10))
        s.margin.top = rng.chance(30) ? LengthPercentageAuto::auto_() : LengthPercentageAuto::percent(0.05f);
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
    const int count =
        depth == 0 ? 8 + rng.below(25) : (rng.chance(50) ? 8 + rng.below(12) : 1 + rng.below(6));
    std::vector<NodeId> kids;
    for (int i = 0; i < count; ++i) kids.push_back(random_wide_tree(rng, tree, depth + 1));
    BoxStyle s = random_wide_style(rng, true);
    if (depth == 0) {
        s.display = Display::Flex;
        s.position = Position::Relative;
    }
    return tree.new_with_children(s, kids);
}

// Every node attached below `root` holds, to the bit, the layout that a fresh tree built by `build` and
// edited by `edits` gets from a single layout in `space`.
void expect_layouts_as_from_scratch(const Tree& tree, NodeId root, const std::function<NodeId(Tree&)>& build,
                                    const std::vector<std::function<void(Tree&)>>& edits,
                                    Size<AvailableSpace> space, const std::string& what) {
    Tree fresh_tree;
    TextHost fresh(fresh_tree);
    const NodeId fresh_root = build(fresh_tree);
    for (const auto& e : edits) e(fresh_tree);
    compute_root_layout(fresh, fresh_root, space);
    const std::vector<NodeId> nodes = attached(tree, root);
    ASSERT_EQ(nodes, attached(fresh_tree, fresh_root)) << what;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Layout& a = tree.unrounded_layout(nodes[i]);
        const Layout& b = fresh_tree.unrounded_layout(nodes[i]);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof(Layout)), 0)
            << what << ": node " << i << " is at " << a.location.x << "," << a.location.y << " size "
            << a.size.width << "x" << a.size.height << ", from scratch at " << b.location.x << ","
            << b.location.y << " size " << b.size.width << "x" << b.size.height;
    }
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
                const NodeId target =
                    nodes[1 + static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size() - 1)))];
                const bool container = tree.child_count(target) > 0;
                BoxStyle style = tree.style(target);
                switch (rng.below(6)) {
                    case 0:
                        style.size.width = Dimension::length(static_cast<float>(rng.below(100)));
                        break;
                    case 1:
                        style.flex_grow = static_cast<float>(rng.below(3));
                        break;
                    case 2:
                        style = random_wide_style(rng, container);
                        break;
                    case 3:
                        style.flex_basis = rng.chance(50) ? Dimension::auto_() : Dimension::length(30);
                        break;
                    case 4:
                        style.min_size.width = Dimension::length(static_cast<float>(rng.below(50)));
                        break;
                    default:
                        style.margin.left = LengthPercentageAuto::length(static_cast<float>(rng.below(9)));
                        break;
                }
                edits.push_back([target, style](Tree& t) { t.set_style(target, style); });
                edits.back()(tree);
            }
            if (rng.chance(30)) {
                // An item laid out by itself, then its parent marked dirty (see `lay_out_an_item_by_itself`).
                const std::vector<NodeId> nodes = attached(tree, root);
                const NodeId item =
                    nodes[1 + static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size() - 1)))];
                const NodeId parent = *tree.parent(item);
                if (tree.style(parent).display == Display::Flex &&
                    tree.style(item).position != Position::Absolute) {
                    compute_root_layout(host, item,
                                        {AvailableSpace::definite(static_cast<float>(rng.below(400))),
                                         AvailableSpace::max_content()});
                    tree.mark_dirty(parent);
                }
            }
            const Size<AvailableSpace> space = spaces[(seed + static_cast<std::uint64_t>(round)) % 3];
            compute_root_layout(host, root, space);
            expect_layouts_as_from_scratch(tree, root, build_tree, edits, space,
                                           "seed " + std::to_string(seed) + " round " + std::to_string(round));
            if (HasFatalFailure()) return;
        }
    }
}

// An item's style, its percentages of the container's main size small enough for a wide line to grow.
BoxStyle random_item_of_many(Random& rng, bool container) {
    BoxStyle s = random_wide_style(rng, container);
    for (Dimension* d :
         {&s.size.width, &s.size.height, &s.flex_basis, &s.min_size.width, &s.max_size.width}) {
        if (d->kind == Dimension::Kind::Percent) *d = Dimension::percent(d->value / 50);
    }
    // An absolutely positioned child placed or sized by the container's height.
    if (s.position == Position::Absolute) {
        if (rng.chance(50)) s.inset.bottom = LengthPercentageAuto::length(0);
        if (rng.chance(30)) s.size.height = Dimension::percent(0.5f);
    }
    return s;
}

NodeId random_many_item_row(Random& rng, Tree& tree) {
    std::vector<NodeId> kids;
    for (int i = 0, n = 64 + rng.below(37); i < n; ++i) {
        if (rng.chance(75)) {
            kids.push_back(tree.new_leaf(random_item_of_many(rng, false)));
            continue;
        }
        std::vector<NodeId> inner;
        for (int k = 0, m = 1 + rng.below(3); k < m; ++k)
            inner.push_back(tree.new_leaf(random_item_of_many(rng, false)));
        BoxStyle box = random_item_of_many(rng, true);
        box.display = Display::Flex;
        kids.push_back(tree.new_with_children(box, inner));
    }
    BoxStyle s = random_wide_style(rng, true);
    s.display = Display::Flex;
    s.position = Position::Relative;
    s.align_self.reset();
    if (rng.chance(90)) s.flex_wrap = FlexWrap::NoWrap;
    // Most lines shrink in a narrow container, most grow in a wide one.
    if (rng.chance(90)) {
        const int width = rng.chance(50) ? 200 + rng.below(600) : 4000 + rng.below(4000);
        s.size.width = Dimension::length(static_cast<float>(width));
    }
    // Beside a leaf, aligned by their baselines: the container's first baseline places it.
    BoxStyle outer;
    outer.display = Display::Flex;
    outer.align_items = AlignItems::Baseline;
    const NodeId beside = tree.new_leaf(random_item_of_many(rng, false));
    const std::vector<NodeId> pair{beside, tree.new_with_children(s, kids)};
    return tree.new_with_children(outer, pair);
}

// A single-line flex container of many items keeps its last final layout and, laid out again at the same
// size after a few of its items changed, runs over the items it kept (flex.cpp). Random containers of 64 to
// 100 items (beside a leaf, aligned by their baselines), each round a few items edited (their style, or the
// content below them), now and then the container itself, its size, or an item laid out by itself, must
// relayout to the bit as a fresh tree edited alike lays out from scratch.
TEST(RelayoutTest, AContainerOfManyItemsRelaidOutOverItsKeptItemsMatchesLayoutFromScratch) {
    const Size<AvailableSpace> spaces[] = {{AvailableSpace::definite(700), AvailableSpace::max_content()},
                                           {AvailableSpace::definite(300), AvailableSpace::definite(500)}};
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        auto build_tree = [seed](Tree& tree) {
            Random build_rng(seed * 53 + 11);
            return random_many_item_row(build_rng, tree);
        };
        Tree tree;
        TextHost host(tree);
        const NodeId root = build_tree(tree);
        const NodeId row = tree.child_at(root, 1);
        Random rng(seed * 7919 + 3);
        std::size_t space = seed % 2;
        compute_root_layout(host, root, spaces[space]);
        std::vector<std::function<void(Tree&)>> edits;
        for (int round = 0; round < 10; ++round) {
            for (int i = 0, n = 1 + rng.below(2); i < n; ++i) {
                const std::vector<NodeId> nodes = attached(tree, root);
                // Mostly an item or a box inside one, now and then the container.
                const std::size_t any =
                    1 + static_cast<std::size_t>(rng.below(static_cast<int>(nodes.size() - 1)));
                const NodeId target = rng.chance(8) ? row : nodes[any];
                const bool container = tree.child_count(target) > 0;
                BoxStyle style = tree.style(target);
                switch (rng.below(8)) {
                    case 0:
                        style.size.width = Dimension::length(static_cast<float>(rng.below(100)));
                        break;
                    case 1:
                        style.flex_grow = static_cast<float>(rng.below(3));
                        break;
                    case 2:
                        style = random_item_of_many(rng, container);
                        if (target == row) style.display = Display::Flex;
                        break;
                    case 3:
                        style.flex_basis = rng.chance(50) ? Dimension::auto_() : Dimension::length(30);
                        break;
                    case 4:
                        style.display = style.display == Display::None ? Display::Block : Display::None;
                        if (target == row || container) style.display = Display::Flex;
                        break;
                    case 5:
                        style.align_self = rng.chance(50) ? std::optional(AlignSelf::Baseline) : std::nullopt;
                        break;
                    case 6:
                        style.margin.left =
                            rng.chance(30) ? LengthPercentageAuto::auto_()
                                           : LengthPercentageAuto::length(static_cast<float>(rng.below(9)));
                        break;
                    default:
                        style.size.height = Dimension::length(static_cast<float>(rng.below(60)));
                        break;
                }
                edits.push_back([target, style](Tree& t) { t.set_style(target, style); });
                edits.back()(tree);
            }
            if (rng.chance(15)) {
                // An item laid out by itself, then another one changed.
                const auto kids = tree.children(row);
                const NodeId item = kids[static_cast<std::size_t>(rng.below(static_cast<int>(kids.size())))];
                const NodeId other = kids[static_cast<std::size_t>(rng.below(static_cast<int>(kids.size())))];
                compute_root_layout(host, item,
                                    {AvailableSpace::definite(static_cast<float>(rng.below(300))),
                                     AvailableSpace::max_content()});
                BoxStyle style = tree.style(other);
                style.flex_shrink = static_cast<float>(rng.below(3));
                edits.push_back([other, style](Tree& t) { t.set_style(other, style); });
                edits.back()(tree);
            }
            if (rng.chance(15)) space = 1 - space;
            compute_root_layout(host, root, spaces[space]);
            expect_layouts_as_from_scratch(tree, root, build_tree, edits, spaces[space],
                                           "seed " + std::to_string(seed) + " round " + std::to_string(round));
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
           same(a.content_size.width, b.content_size.width) &&
           same(a.content_size.height, b.content_size.height) &&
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
            compute_root_layout(laid_out, root,
                                {AvailableSpace::max_content(), AvailableSpace::max_content()});
            const std::vector<RecordingHost::Request> requests = laid_out.requests;
            for (const RecordingHost::Request& r : requests) {
                LayoutInput measure = r.input;
                measure.run_mode = RunMode::ComputeSize;
                std::optional<BlockContext> context = r.block_context;
                const LayoutOutput cached =
                    laid_out.layout_child(r.node, measure, context ? &*context : nullptr);
                Tree fresh_tree;
                RecordingHost fresh{fresh_tree};
                oracle::build_fixture(elements, fresh_tree, fresh, error);
                context = r.block_context;
                const LayoutOutput computed =
                    fresh.layout_child(r.node, measure, context ? &*context : nullptr);
                ASSERT_TRUE(same_answer(cached, computed))
                    << g.kind << " seed " << seed << " node " << r.node.index << ": after the final layout "
                    << describe(cached) << ", fresh " << describe(computed) << "\n"
                    << html;
            }
        }
    }
}

// A flex container asked one intrinsic width also answers the other into its cache (flex.cpp). Every other
// intrinsic width of a box measured in a layout of random flex trees must then be what a fresh tree, asked
// only that, answers.
TEST(RelayoutTest, AnIntrinsicWidthAnsweredWithTheOtherIsTheOneItsOwnRunGives) {
    class WidthRecordingHost : public oracle::FixtureHost {
      public:
        using FixtureHost::FixtureHost;
        LayoutOutput layout_child(NodeId child, const LayoutInput& input,
                                  BlockContext* block_context) override {
            if (input.run_mode == RunMode::ComputeSize && input.axis == RequestedAxis::Horizontal &&
                !input.known_dimensions.width && !input.available_space.width.is_definite() &&
                !block_context) {
                asked.emplace_back(child, input);
            }
            return FixtureHost::layout_child(child, input, block_context);
        }
        std::vector<std::pair<NodeId, LayoutInput>> asked;
    };
    int compared = 0;
    for (std::uint64_t seed = 1; seed <= 150; ++seed) {
        const std::string html = oracle::random_flex_fragment(seed);
        std::string error;
        const auto elements = oracle::parse_fragment(html, error);
        ASSERT_TRUE(error.empty()) << error;
        Tree tree;
        WidthRecordingHost host{tree};
        const NodeId root = oracle::build_fixture(elements, tree, host, error).root;
        ASSERT_TRUE(error.empty()) << error;
        compute_root_layout(host, root, {AvailableSpace::definite(800), AvailableSpace::max_content()});
        const std::vector<std::pair<NodeId, LayoutInput>> asked = host.asked;
        for (const auto& [node, input] : asked) {
            LayoutInput other = input;
            other.available_space.width = input.available_space.width.kind == AvailableSpace::Kind::MinContent
                                              ? AvailableSpace::max_content()
                                              : AvailableSpace::min_content();
            if (tree.style(node).display != Display::Flex || !tree.cache_get(node, other, false)) continue;
            const LayoutOutput cached = host.layout_child(node, other, nullptr);
            Tree fresh_tree;
            WidthRecordingHost fresh{fresh_tree};
            oracle::build_fixture(elements, fresh_tree, fresh, error);
            const LayoutOutput computed = fresh.layout_child(node, other, nullptr);
            ++compared;
            ASSERT_TRUE(same_answer(cached, computed))
                << "seed " << seed << " node " << node.index << ": answered with the other "
                << describe(cached) << ", by itself " << describe(computed) << "\n"
                << html;
        }
    }
    EXPECT_GT(compared, 0);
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

// Items 20 wide and 100 tall in a square row container, flexed and stretched, become 100 wide and 20 tall
// when it turns into a column: the same main and cross sizes, in the other axes, with the same percentage
// basis. Each is laid out anew (its content as wide as it now is), not answered with its layout in the row.
TEST(RelayoutTest, AContainerTurnedFromRowToColumnLaysItsItemsOutAnew) {
    Tree tree;
    TreeHost host(tree);
    BoxStyle item_style;
    item_style.flex_grow = 1;
    item_style.flex_basis = Dimension::length(0);
    BoxStyle content_style;
    content_style.size.height = Dimension::length(5);
    std::vector<NodeId> items, contents;
    for (int i = 0; i < 5; ++i) {
        contents.push_back(tree.new_leaf(content_style));
        const std::vector<NodeId> inner{contents.back()};
        items.push_back(tree.new_with_children(item_style, inner));
    }
    BoxStyle flex = sized(100, 100);
    flex.display = Display::Flex;
    const NodeId container = tree.new_with_children(flex, items);
    layout_root(host, container);
    ASSERT_EQ(tree.unrounded_layout(items[0]).size.width, 20);
    ASSERT_EQ(tree.unrounded_layout(contents[0]).size.width, 20);

    flex.flex_direction = FlexDirection::Column;
    tree.set_style(container, flex);
    layout_root(host, container);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(tree.unrounded_layout(items[i]).size.width, 100) << i;
        EXPECT_EQ(tree.unrounded_layout(items[i]).size.height, 20) << i;
        EXPECT_EQ(tree.unrounded_layout(contents[i]).size.width, 100) << i;
    }
}

// Grids of many items, which keep a record of their last layout and patch it when only a few children
// changed: random item styles and edits of the items (sizes, placement, alignment, margins, display,
// position, aspect ratio, the content below them), with now and then an edit of the container or its child
// list, each round compared with a tree laid out from scratch.
struct ManyItemGrid {
    Tree tree;
    TreeHost host{tree};
    NodeId root, grid;
    std::vector<NodeId> items;
    int shape = 0;
};

LengthPercentage lp(float px) {
    return LengthPercentage::length(px);
}
TrackSizing minmax(MinTrackSizing min, MaxTrackSizing max) {
    return {min, max};
}

std::vector<TemplateComponent> random_columns(Random& rng) {
    using TC = TemplateComponent;
    switch (rng.below(6)) {
        case 0:
            return {TC::repetition({RepeatCount::Kind::AutoFill, 0},
                                   {minmax(MinTrackSizing::length(lp(100)), MaxTrackSizing::flex(1))})};
        case 1:
            return {TC::track(TrackSizing::auto_()), TC::track(TrackSizing::flex(1)),
                    TC::track(TrackSizing::fixed(lp(50)))};
        case 2:
            return {TC::repetition({RepeatCount::Kind::Count, 4},
                                   {minmax(MinTrackSizing::length(lp(0)), MaxTrackSizing::flex(1))})};
        case 3:
            return {TC::track({MinTrackSizing::min_content(), MaxTrackSizing::min_content()}),
                    TC::track({MinTrackSizing::max_content(), MaxTrackSizing::max_content()}),
                    TC::track(TrackSizing::auto_())};
        case 4:
            return {TC::track({MinTrackSizing::auto_(), MaxTrackSizing::fit_content(lp(60))}),
                    TC::track(TrackSizing::fixed(LengthPercentage::percent(0.25f))),
                    TC::track(TrackSizing::fixed(lp(80)))};
        default:
            return {TC::repetition({RepeatCount::Kind::AutoFit, 0}, {TrackSizing::fixed(lp(90))})};
    }
}

Dimension random_item_size(Random& rng, int max) {
    switch (rng.below(6)) {
        case 0:
            return Dimension::auto_();
        case 1:
            return Dimension::percent(static_cast<float>(1 + rng.below(4)) * 0.25f);
        default:
            return Dimension::length(static_cast<float>(rng.below(max)));
    }
}

LengthPercentageAuto random_margin(Random& rng) {
    switch (rng.below(6)) {
        case 0:
            return LengthPercentageAuto::auto_();
        case 1:
            return LengthPercentageAuto::percent(0.125f);
        default:
            return LengthPercentageAuto::length(static_cast<float>(rng.below(16) - 4));
    }
}

std::optional<AlignItems> random_alignment(Random& rng) {
    static constexpr AlignItems kAlignments[] = {AlignItems::Start, AlignItems::End, AlignItems::Center,
                                                 AlignItems::Stretch, AlignItems::Baseline};
    if (rng.chance(40)) return std::nullopt;
    return kAlignments[rng.below(5)];
}

GridPlacement random_placement(Random& rng) {
    GridPlacement p;
    const int kind = rng.below(10);
    if (kind < 2) p.start = GridLine::span(static_cast<std::int16_t>(2 + rng.below(2)));
    if (kind == 2) p.start = GridLine::line(static_cast<std::int16_t>(1 + rng.below(4)));
    if (kind == 3) {
        p.start = GridLine::line(static_cast<std::int16_t>(1 + rng.below(3)));
        p.end = GridLine::span(2);
    }
    return p;
}

BoxStyle random_item_style(Random& rng, bool ratios) {
    BoxStyle s;
    s.size = {random_item_size(rng, 60), random_item_size(rng, 40)};
    if (rng.chance(15)) s.min_size.width = Dimension::length(static_cast<float>(rng.below(40)));
    if (rng.chance(15)) s.max_size.height = Dimension::length(static_cast<float>(rng.below(40)));
    if (rng.chance(30)) s.margin.left = random_margin(rng);
    if (rng.chance(30)) s.margin.top = random_margin(rng);
    if (rng.chance(20)) s.padding.right = lp(static_cast<float>(rng.below(8)));
    if (rng.chance(20)) s.justify_self = random_alignment(rng);
    if (rng.chance(20)) s.align_self = random_alignment(rng);
    if (rng.chance(25)) s.grid_column = random_placement(rng);
    if (rng.chance(10)) s.grid_row = random_placement(rng);
    if (ratios && rng.chance(5)) s.aspect_ratio = 0.5f + static_cast<float>(rng.below(3));
    if (rng.chance(4)) s.display = Display::None;
    if (rng.chance(4)) {
        s.position = Position::Absolute;
        s.inset.left = LengthPercentageAuto::length(static_cast<float>(rng.below(20)));
    }
    if (rng.chance(5)) s.inset.top = LengthPercentageAuto::length(static_cast<float>(rng.below(9)));
    return s;
}

// The grid, in one of four places: the root with a fixed width, the child of a fixed-width block, the root
// with its width its content's (which runs more passes and so keeps no record to patch), or an item of a
// flex row that aligns it by its first baseline.
void build_many_item_grid(ManyItemGrid& g, std::uint64_t seed) {
    Random rng(seed * 104729 + 3);
    Tree& t = g.tree;
    const int count = 64 + rng.below(56);
    // An item whose width follows its height makes the grid size its tracks in more passes, which keeps no
    // record to patch: most grids have none.
    const bool ratios = rng.chance(20);
    for (int i = 0; i < count; ++i) {
        BoxStyle s = random_item_style(rng, ratios);
        if (rng.chance(15)) {  // an item with content of its own
            BoxStyle inner = sized(static_cast<float>(rng.below(50)), static_cast<float>(rng.below(30)));
            if (rng.chance(30)) inner.size.width = Dimension::auto_();
            const std::vector<NodeId> kids{t.new_leaf(inner), t.new_leaf(sized(5, 5))};
            s.display = rng.chance(50) ? Display::Flex : Display::Block;
            if (s.display == Display::Flex && rng.chance(50)) s.size.width = Dimension::auto_();
            g.items.push_back(t.new_with_children(s, kids));
        } else {
            g.items.push_back(t.new_leaf(s));
        }
    }
    BoxStyle grid;
    grid.display = Display::Grid;
    grid.grid_template_columns = random_columns(rng);
    if (rng.chance(30))
        grid.grid_auto_rows = {rng.chance(50) ? TrackSizing::fixed(lp(24)) : TrackSizing::auto_()};
    if (rng.chance(60))
        grid.gap = {lp(static_cast<float>(rng.below(6))), lp(static_cast<float>(rng.below(6)))};
    if (rng.chance(20)) grid.grid_auto_flow = rng.chance(50) ? GridAutoFlow::RowDense : GridAutoFlow::Column;
    if (rng.chance(20)) grid.justify_items = random_alignment(rng);
    if (rng.chance(20)) grid.align_items = random_alignment(rng);
    if (rng.chance(15)) grid.size.height = Dimension::length(static_cast<float>(300 + rng.below(400)));
    if (rng.chance(10)) grid.align_content = AlignContent::Center;
    if (rng.chance(10)) grid.overflow = {Overflow::Hidden, Overflow::Hidden};
    g.shape = rng.chance(20) ? 2 : rng.chance(25) ? 3 : rng.below(2);
    if (g.shape == 0) grid.size.width = Dimension::length(static_cast<float>(600 + rng.below(400)));
    g.grid = t.new_with_children(grid, g.items);
    if (g.shape == 1 || g.shape == 3) {
        BoxStyle wrapper;
        wrapper.size.width = Dimension::length(800);
        if (g.shape == 3) {
            wrapper.display = Display::Flex;
            wrapper.align_items = AlignItems::Baseline;
            grid.size.width = Dimension::length(700);
            t.set_style(g.grid, grid);
        }
        const std::vector<NodeId> kids{t.new_leaf(sized(10, 10)), g.grid};
        g.root = t.new_with_children(wrapper, kids);
    } else {
        g.root = g.grid;
    }
}

// One random edit, mostly of one item's style or of the content below an item.
Edit random_item_edit(Random& rng, const Tree& tree, NodeId grid) {
    const std::vector<NodeId> kids(tree.children(grid).begin(), tree.children(grid).end());
    const NodeId target = kids[static_cast<std::size_t>(rng.below(static_cast<int>(kids.size())))];
    BoxStyle s = tree.style(target);
    const int kind = rng.below(20);
    switch (kind) {
        case 0:
            s.size.width = random_item_size(rng, 80);
            break;
        case 1:
            s.size.height = random_item_size(rng, 50);
            break;
        case 2:
            s.margin.left = random_margin(rng);
            break;
        case 3:
            s.margin.bottom = random_margin(rng);
            break;
        case 4:
            s.justify_self = random_alignment(rng);
            break;
        case 5:
            s.align_self = random_alignment(rng);
            break;
        case 6:
            s.grid_column = random_placement(rng);
            break;
        case 7:
            s.grid_row = random_placement(rng);
            break;
        case 8:
            s.display = s.display == Display::None ? Display::Block : Display::None;
            break;
        case 9:
            s.position = s.position == Position::Absolute ? Position::Relative : Position::Absolute;
            break;
        case 10:
            s.aspect_ratio = s.aspect_ratio ? std::optional<float>() : std::optional<float>(2.0f);
            break;
        case 11:
            s.padding.top = lp(static_cast<float>(rng.below(10)));
            break;
        case 12:
            s.inset.left = LengthPercentageAuto::length(static_cast<float>(rng.below(12)));
            break;
        case 13:
            s.size.width = Dimension::length(static_cast<float>(10 + rng.below(2)));
            break;  // a small change
        default:
            break;
    }
    if (kind <= 13) return [target, s](Tree& t) { t.set_style(target, s); };
    if (kind <= 16) {  // the content below an item: a new leaf, or a leaf's new size
        const float w = static_cast<float>(rng.below(70)), h = static_cast<float>(rng.below(40));
        return [target, w, h](Tree& t) {
            if (t.child_count(target) > 0 && (w > 35 || t.child_count(target) > 2)) {
                t.set_style(t.child_at(target, 0), sized(w, h));
            } else {
                BoxStyle s = t.style(target);
                if (s.display == Display::Grid) s.display = Display::Block;
                t.set_style(target, s);
                t.add_child(target, t.new_leaf(sized(w, h)));
            }
        };
    }
    if (kind == 17) return [target](Tree& t) { t.mark_dirty(target); };
    if (kind == 18) {  // the child list
        const bool remove = rng.chance(50) && kids.size() > 66;
        return [grid, target, remove](Tree& t) {
            if (remove) {
                t.remove(target);
            } else {
                t.add_child(grid, t.new_leaf(sized(12, 12)));
            }
        };
    }
    // The container's own style.
    BoxStyle g = tree.style(grid);
    if (rng.chance(50))
        g.gap.width = lp(static_cast<float>(rng.below(8)));
    else
        g.grid_template_columns = random_columns(rng);
    return [grid, g](Tree& t) { t.set_style(grid, g); };
}

TEST(RelayoutTest, AGridOfManyItemsRelaidOutMatchesLayoutFromScratch) {
    auto lay = [](ManyItemGrid& g) {
        compute_root_layout(g.host, g.root, {AvailableSpace::max_content(), AvailableSpace::max_content()});
    };
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        ManyItemGrid incremental;
        build_many_item_grid(incremental, seed);
        lay(incremental);
        Random rng(seed * 31 + 7);
        std::vector<Edit> edits;
        for (int round = 0; round < 12; ++round) {
            const int count = 1 + (rng.chance(70) ? 0 : rng.below(3));
            for (int i = 0; i < count; ++i) {
                edits.push_back(random_item_edit(rng, incremental.tree, incremental.grid));
                edits.back()(incremental.tree);
            }
            lay(incremental);
            ManyItemGrid fresh;
            build_many_item_grid(fresh, seed);
            for (const Edit& e : edits) e(fresh.tree);
            lay(fresh);
            const std::vector<NodeId> nodes = attached(incremental.tree, incremental.root);
            ASSERT_EQ(nodes, attached(fresh.tree, fresh.root));
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                const Layout& a = incremental.tree.unrounded_layout(nodes[i]);
                const Layout& b = fresh.tree.unrounded_layout(nodes[i]);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof(Layout)), 0)
                    << "seed " << seed << " round " << round << " shape " << incremental.shape << ": node "
                    << i << " is at " << a.location.x << "," << a.location.y << " size " << a.size.width
                    << "x" << a.size.height << " content " << a.content_size.width << "x"
                    << a.content_size.height << ", from scratch at " << b.location.x << "," << b.location.y
                    << " size " << b.size.width << "x" << b.size.height << " content " << b.content_size.width
                    << "x" << b.content_size.height;
            }
        }
    }
}

// A gallery of 80 fixed-size items in four 100px-minimum flexible columns with auto rows, one item with
// content below it, one hidden and one absolutely positioned child; `edit` changes it, and the relayout
// must match a fresh one. `patched`: whether only the changed child is asked anything, the grid's tracks
// and the other items standing.
struct GridEditCase {
    const char* what;
    std::function<void(Tree&, NodeId grid, const std::vector<NodeId>& kids)> edit;
    bool patched;
    bool cut_off = false;  // answered by the tree's cut-off before the grid runs (tree.h)
};

struct Gallery {
    Tree tree;
    CountingHost host{tree};
    NodeId grid;
    std::vector<NodeId> kids;
};

void build_gallery(Gallery& g, float grid_width) {
    Tree& t = g.tree;
    for (int i = 0; i < 80; ++i) {
        BoxStyle s = sized(static_cast<float>(10 + i % 7 * 5), static_cast<float>(10 + i % 3 * 10));
        if (i % 4 == 1) s.grid_column = {GridLine::span(2), GridLine::auto_()};
        if (i == 5) {
            const std::vector<NodeId> content{t.new_leaf(sized(8, 8))};
            g.kids.push_back(t.new_with_children(s, content));
            continue;
        }
        if (i == 7) s.display = Display::None;
        if (i == 9) s.position = Position::Absolute;
        g.kids.push_back(t.new_leaf(s));
    }
    BoxStyle grid;
    grid.display = Display::Grid;
    grid.grid_template_columns = {TemplateComponent::repetition(
        {RepeatCount::Kind::Count, 4}, {minmax(MinTrackSizing::length(lp(100)), MaxTrackSizing::flex(1))})};
    grid.gap = {lp(4), lp(4)};
    if (grid_width > 0) grid.size.width = Dimension::length(grid_width);
    g.grid = t.new_with_children(grid, g.kids);
}

TEST(RelayoutTest, AGridPatchesItsLayoutOnlyWhenTheTracksStand) {
    auto style_of = [](Tree& t, NodeId n, auto change) {
        BoxStyle s = t.style(n);
        change(s);
        t.set_style(n, s);
    };
    const GridEditCase cases[] = {
        {"an item's width, which no track sizing step reads here",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.size.width = Dimension::length(11); });
         },
         true},
        {"an item's alignment and margins",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) {
                 s.justify_self = AlignItems::Center;
                 s.margin.left = LengthPercentageAuto::auto_();
             });
         },
         true},
        {"the content below an item of fixed size",
         [](Tree& t, NodeId, const std::vector<NodeId>& k) {
             t.set_style(t.child_at(k[5], 0), sized(30, 30));
         },
         true},
        {"a hidden child that stays hidden",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[7], [](BoxStyle& s) { s.size.width = Dimension::length(70); });
         },
         true},
        {"an item's height, which sizes its row",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.size.height = Dimension::length(33); });
         },
         false},
        {"an item's vertical margin, which its row contribution holds",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.margin.top = LengthPercentageAuto::length(3); });
         },
         false},
        {"an item's placement",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.grid_column = {GridLine::span(2), GridLine::auto_()}; });
         },
         false},
        {"baseline alignment, which shims the items of a row",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.align_self = AlignItems::Baseline; });
         },
         false},
        {"an aspect ratio, which sizes the columns again",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) {
                 s.aspect_ratio = 2.0f;
                 s.size.height = Dimension::auto_();
             });
         },
         false},
        {"an item hidden",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.display = Display::None; });
         },
         false},
        {"an item positioned absolutely",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[20], [](BoxStyle& s) { s.position = Position::Absolute; });
         },
         false},
        {"an absolutely positioned child's inset",
         [&](Tree& t, NodeId, const std::vector<NodeId>& k) {
             style_of(t, k[9], [](BoxStyle& s) { s.inset.left = LengthPercentageAuto::length(5); });
         },
         false},
        {"the container's gap",
         [&](Tree& t, NodeId grid, const std::vector<NodeId>&) {
             style_of(t, grid, [](BoxStyle& s) { s.gap.width = lp(6); });
         },
         false},
        {"a new child",
         [](Tree& t, NodeId grid, const std::vector<NodeId>&) { t.add_child(grid, t.new_leaf(sized(5, 5))); },
         false},
        {"a child marked dirty by the host, answering the same",
         [](Tree& t, NodeId, const std::vector<NodeId>& k) { t.mark_dirty(k[30]); }, true, true},
    };
    for (float width : {1000.0f, 0.0f}) {
        for (const GridEditCase& c : cases) {
            Gallery g;
            build_gallery(g, width);
            layout_root(g.host, g.grid);
            c.edit(g.tree, g.grid, g.kids);
            std::vector<NodeId> asked;
            g.host.before_child = [&](NodeId child, const LayoutInput&) {
                if (g.tree.parent(child) == g.grid &&
                    std::find(asked.begin(), asked.end(), child) == asked.end())
                    asked.push_back(child);
            };
            layout_root(g.host, g.grid);
            // With a width of its content's, the grid sizes its columns in more passes and is laid out again.
            const bool patched = (c.patched && width > 0) || c.cut_off;
            if (patched)
                EXPECT_LE(asked.size(), 1u) << c.what;
            else
                EXPECT_GE(asked.size(), 70u) << c.what << (width > 0 ? "" : ", content width");

            Gallery fresh;
            build_gallery(fresh, width);
            c.edit(fresh.tree, fresh.grid, fresh.kids);
            layout_root(fresh.host, fresh.grid);
            const std::vector<NodeId> nodes = attached(g.tree, g.grid);
            ASSERT_EQ(nodes, attached(fresh.tree, fresh.grid)) << c.what;
            for (NodeId n : nodes) {
                EXPECT_EQ(
                    std::memcmp(&g.tree.unrounded_layout(n), &fresh.tree.unrounded_layout(n), sizeof(Layout)),
                    0)
                    << c.what << ": node " << n.index;
            }
        }
    }
}

// The first baseline of a patched grid moves with the item that gives it, as a flex row aligning the grid by
// it shows.
TEST(RelayoutTest, APatchedGridsBaselineFollowsItsFirstItem) {
    auto build = [](Gallery& g) {
        build_gallery(g, 1000);
        BoxStyle row;
        row.display = Display::Flex;
        row.align_items = AlignItems::Baseline;
        const std::vector<NodeId> kids{g.tree.new_leaf(sized(10, 50)), g.grid};
        return g.tree.new_with_children(row, kids);
    };
    Gallery g, fresh;
    const NodeId root = build(g);
    const NodeId fresh_root = build(fresh);
    layout_root(g.host, root);
    const float before = g.tree.unrounded_layout(g.grid).location.y;
    for (Gallery* each : {&g, &fresh}) {
        BoxStyle first = each->tree.style(each->kids[0]);
        first.align_self = AlignItems::End;  // down its row, which a taller item sets
        each->tree.set_style(each->kids[0], first);
    }
    layout_root(g.host, root);
    layout_root(fresh.host, fresh_root);
    EXPECT_NE(fresh.tree.unrounded_layout(fresh.grid).location.y, before);
    EXPECT_EQ(g.tree.unrounded_layout(g.grid).location.y, fresh.tree.unrounded_layout(fresh.grid).location.y);
    EXPECT_EQ(g.tree.unrounded_layout(g.kids[0]).location.y,
              fresh.tree.unrounded_layout(fresh.kids[0]).location.y);
}

// A host that lays an item out by itself, at another size, replaces the layouts below it and its own: a grid
// relaid out after another item changed must lay that item out again, not patch around it.
TEST(RelayoutTest, AGridLaysOutAgainAnItemLaidOutByItselfSince) {
    Gallery g, fresh;
    build_gallery(g, 460);
    build_gallery(fresh, 460);
    layout_root(g.host, g.grid);
    compute_root_layout(g.host, g.kids[5], {AvailableSpace::definite(300), AvailableSpace::max_content()});
    for (Gallery* x : {&g, &fresh}) {
        BoxStyle s = x->tree.style(x->kids[20]);
        s.justify_self = AlignItems::End;
        x->tree.set_style(x->kids[20], s);
    }
    layout_root(g.host, g.grid);
    layout_root(fresh.host, fresh.grid);
    for (std::size_t i : {std::size_t{5}, std::size_t{20}}) {
        const Layout& a = g.tree.unrounded_layout(g.kids[i]);
        const Layout& b = fresh.tree.unrounded_layout(fresh.kids[i]);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(Layout)), 0)
            << "item " << i << " is at " << a.location.x << "," << a.location.y << " size " << a.size.width
            << ", from scratch at " << b.location.x << "," << b.location.y << " size " << b.size.width;
    }
    const NodeId inner = g.tree.child_at(g.kids[5], 0), fresh_inner = fresh.tree.child_at(fresh.kids[5], 0);
    EXPECT_EQ(std::memcmp(&g.tree.unrounded_layout(inner), &fresh.tree.unrounded_layout(fresh_inner),
                          sizeof(Layout)),
              0);
}

// The scrollable overflow of a patched grid follows its farthest item down when that one shrinks.
TEST(RelayoutTest, APatchedGridsOverflowShrinksWithItsFarthestItem) {
    Gallery g;
    build_gallery(g, 1000);
    BoxStyle wide = g.tree.style(g.kids[47]);
    wide.size.width = Dimension::length(900);  // reaches past the grid's right edge
    g.tree.set_style(g.kids[47], wide);
    layout_root(g.host, g.grid);
    const float far = g.tree.unrounded_layout(g.grid).content_size.width;
    EXPECT_GT(far, 1000);
    wide.size.width = Dimension::length(20);
    g.tree.set_style(g.kids[47], wide);
    int asked = 0;
    g.host.before_child = [&](NodeId child, const LayoutInput&) { asked += g.tree.parent(child) == g.grid; };
    layout_root(g.host, g.grid);
    EXPECT_LE(asked, 4);  // patched
    Gallery fresh;
    build_gallery(fresh, 1000);
    fresh.tree.set_style(fresh.kids[47], wide);
    layout_root(fresh.host, fresh.grid);
    const float near = fresh.tree.unrounded_layout(fresh.grid).content_size.width;
    EXPECT_LT(near, 1000);
    EXPECT_EQ(g.tree.unrounded_layout(g.grid).content_size.width, near);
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

// Two trees built by the same calls hold nodes of the same ids; what one thread resolved of one tree's items
// must not answer for the other's.
TEST(RelayoutTest, TreesBuiltAlikeDoNotShareTheirItemsStyles) {
    auto build_and_lay_out = [](float first, float second) {
        Tree tree;
        TreeHost host(tree);
        BoxStyle a, b, row;
        a.size.width = Dimension::length(first);
        b.size.width = Dimension::length(second);
        row.display = Display::Flex;
        const std::vector<NodeId> items{tree.new_leaf(a), tree.new_leaf(b)};
        const NodeId root = tree.new_with_children(row, items);
        layout_root(host, root);
        return std::pair{tree.unrounded_layout(items[0]).size.width,
                         tree.unrounded_layout(items[1]).size.width};
    };
    EXPECT_EQ(build_and_lay_out(10, 20), std::pair(10.0f, 20.0f));
    EXPECT_EQ(build_and_lay_out(30, 40), std::pair(30.0f, 40.0f));
}

}  // namespace
}  // namespace box_layout_test
