// The layout engine over the fixed-advance test shaper: an update of an unchanged document (one revision
// read), and an inherited change (font-size on the root of a 3,000-node artboard) that recomputes and
// relays out the whole artboard, also with an absolutely positioned badge in every card placed from its
// parent's flow.
//
// FIXME: timings against Chromium come with placement.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "fixed_shaper.h"

using namespace design_core;

namespace {

class NoNaturalSizes final : public ReplacedSizes {
  public:
    std::optional<NaturalSize> natural_size(const Document&, NodeId) override { return std::nullopt; }
};

Style css(std::initializer_list<std::pair<const char*, const char*>> declarations) {
    Style style;
    for (const auto& [name, value] : declarations) style.set(name, value);
    return style;
}

NodeId add(Document& doc, std::optional<NodeId> parent, std::string tag, Style style, Content content) {
    const NodeId id = doc.create(std::move(tag), std::move(style), std::move(content));
    doc.attach(id, parent, std::nullopt, {0, 0});
    return id;
}

// An artboard of `nodes` nodes: rows of cards, each a flex column of a heading, a paragraph and a grid of
// two labels, so that block, flex and grid layout and text all take part. With `badges`, each card's grid
// also holds an absolutely positioned badge with auto insets, whose containing block is the artboard: it
// is placed from the grid's flow.
NodeId artboard(Document& doc, std::size_t nodes, bool badges = false) {
    const NodeId root = add(doc, std::nullopt, "div", css({{"width", "1200px"}, {"font-size", "16px"}}),
                            Content::children());
    std::size_t made = 1;
    NodeId row = root;
    for (std::size_t card = 0; made < nodes; ++card) {
        if (card % 4 == 0) {
            row = add(doc, root, "div", css({{"display", "flex"}, {"gap", "8px"}, {"flex-wrap", "wrap"}}),
                      Content::children());
            ++made;
        }
        const NodeId c = add(doc, row, "div",
                             css({{"display", "flex"}, {"flex-direction", "column"}, {"width", "280px"},
                                  {"padding", "8px"}}),
                             Content::children());
        add(doc, c, "h2", css({{"font-size", "1.5em"}}), Content::text("Card " + std::to_string(card)));
        add(doc, c, "p", {},
            Content::text("A short paragraph of text that wraps over a few lines in its card, number " +
                          std::to_string(card)));
        const NodeId grid = add(doc, c, "div", css({{"display", "grid"}, {"grid-template-columns", "1fr 1fr"}}),
                                Content::children());
        add(doc, grid, "span", {}, Content::text("left"));
        add(doc, grid, "span", {}, Content::text("right"));
        made += 6;
        if (badges) {
            add(doc, grid, "div", css({{"position", "absolute"}, {"width", "12px"}, {"height", "12px"}}),
                Content::children());
            ++made;
        }
    }
    return root;
}

void BM_UpdateUnchanged(benchmark::State& state) {
    Document doc;
    artboard(doc, 3000);
    testing::FixedShaper shaper;
    NoNaturalSizes sizes;
    LayoutEngine engine("system-ui, sans-serif");
    engine.update(doc, shaper, sizes);
    for (auto _ : state) {
        engine.update(doc, shaper, sizes);
        benchmark::DoNotOptimize(engine.generation());
    }
}
BENCHMARK(BM_UpdateUnchanged);

void BM_InheritedChange(benchmark::State& state) {
    Document doc;
    const NodeId root = artboard(doc, 3000, state.range(0) != 0);
    testing::FixedShaper shaper;
    NoNaturalSizes sizes;
    LayoutEngine engine("system-ui, sans-serif");
    engine.update(doc, shaper, sizes);
    bool big = false;
    for (auto _ : state) {
        big = !big;
        doc.node_mut(root)->style.set("font-size", big ? "17px" : "16px");
        engine.update(doc, shaper, sizes);
        benchmark::DoNotOptimize(engine.generation());
    }
    state.counters["nodes"] = static_cast<double>(engine.entries().size());
    state.counters["recomputed"] = static_cast<double>(engine.last_update().recomputed.size());
}
// Argument 1: with the badges.
BENCHMARK(BM_InheritedChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
