// Edit operations on a large page: every multi-node operation walks the current page once to put its
// selection in document order, so that walk sets the floor of an agent's edit.

#include <benchmark/benchmark.h>

#include <vector>

#include "design-core/document/document.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/style.h"
#include "design-core/ops/tokens.h"

namespace design_core {
namespace {

// `roots` canvas roots, each a frame of `width` frames holding one text each.
struct Page {
    Document doc;
    std::vector<NodeId> frames;

    // Each canvas root brings 1 + 2 * width nodes, so Page(10, 100) creates 10 * 201 = 2,010. The
    // frames vector lists frames root by root in the order they were attached, and leaves out the
    // roots and the texts.
    Page(int roots, int width) {
        Theme theme;
        theme.set("--a", "#FF0000");
        theme.set("--b", "#0000FF");
        doc.set_theme(theme);
        for (int r = 0; r < roots; ++r) {
            NodeId root = doc.create("div", Style{}, Content::children());
            doc.attach(root, std::nullopt, std::nullopt, {float(r) * 500, 0});
            for (int i = 0; i < width; ++i) {
                NodeId frame =
                    doc.create("div", Style::parse("display: flex; padding: 8px"), Content::children());
                doc.attach(frame, root, std::nullopt, {});
                NodeId text = doc.create("p", Style{}, Content::text("Label"));
                doc.attach(text, frame, std::nullopt, {});
                // Stores a token reference together with the value the theme gives that token, so
                // every text holds a var(--a) for the token swap benchmark to find.
                doc.node_mut(text)->style.set_resolved("color", "var(--a)", "#FF0000");
                frames.push_back(frame);
            }
        }
    }
};

void BM_NormalizeSelection(benchmark::State& state) {
    Page page(static_cast<int>(state.range(0)), 100);
    std::vector<NodeId> ids;
    // A stride of 37 spreads the selection over all roots: with 10 roots, 1,000 frames give the 28
    // indices 0, 37, ... 999.
    for (std::size_t i = 0; i < page.frames.size(); i += 37) ids.push_back(page.frames[i]);
    for (auto _ : state) benchmark::DoNotOptimize(ops::normalize_selection(page.doc, ids));
    // Items are the nodes of the whole document, not the selected ids, so the rate stays
    // comparable as the page grows.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.doc.nodes().size()));
}
BENCHMARK(BM_NormalizeSelection)->Arg(10)->Arg(100);

void BM_SetStyles(benchmark::State& state) {
    Page page(10, 100);
    const std::vector<std::pair<std::string, std::string>> declarations{
        {"width", "120px"},
        {"height", "40px"},
        {"background-color", "var(--b)"},
        {"padding", "4px 8px"},
        {"border-radius", "6px"},
        {"font-size", "14px"},
        {"box-shadow", "0 1px 2px #0003"},
        {"opacity", "0.9"},
    };
    std::size_t i = 0;
    for (auto _ : state) {
        // Goes round the 1,000 frames in turn. After the first round a frame already has all eight
        // declarations, so later calls write the same values again.
        auto warnings = ops::set_styles(page.doc, page.frames[i++ % page.frames.size()], declarations);
        benchmark::DoNotOptimize(warnings);
    }
}
BENCHMARK(BM_SetStyles);

void BM_DuplicateRoot(benchmark::State& state) {
    Page page(2, static_cast<int>(state.range(0)));
    const std::vector<NodeId> first{page.doc.roots().front()};
    for (auto _ : state) {
        auto copies = ops::duplicate(page.doc, first, 10, 10);
        state.PauseTiming();
        // The copy is removed with the clock stopped, so each iteration starts from two roots
        // again; otherwise the document would grow with every iteration. The original stays, which
        // keeps the id in the selection valid.
        page.doc.remove(copies.front());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DuplicateRoot)->Arg(100)->Arg(1000);

void BM_SwapTokensInARoot(benchmark::State& state) {
    Page page(2, static_cast<int>(state.range(0)));
    const std::vector<NodeId> first{page.doc.roots().front()};
    // Both directions are given together. With only --a to --b, the first iteration would leave no
    // --a under the selected root and the later ones would have nothing to replace.
    const std::vector<std::pair<std::string, std::string>> swap{{"--a", "--b"}, {"--b", "--a"}};
    for (auto _ : state) benchmark::DoNotOptimize(ops::replace_tokens(page.doc, first, swap));
}
BENCHMARK(BM_SwapTokensInARoot)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace design_core
