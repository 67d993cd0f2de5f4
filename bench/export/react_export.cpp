// React export speed: `layer_to_react` of a layer of 2,000 nodes with 15 declarations each (flex
// layout, padding per side, borders, radii, colours from tokens, spacing steps, texts with references),
// and its parts: the Tailwind class list of one node's style and the JSX conversion of the layer's HTML.
// No peer does this work.
//
// Target: the whole export in under 100 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "design-core/document/document.h"
#include "design-core/html/standalone.h"
#include "design-core/react/classes.h"
#include "design-core/react/export.h"

namespace {

using namespace design_core;

// The three var() names must match the tokens make_layer sets in the theme.
constexpr const char* NODE_STYLE =
    "display: flex; flex-direction: column; align-items: center; justify-content: space-between; "
    "padding-top: 8px; padding-right: 12px; padding-bottom: 8px; padding-left: 12px; "
    "border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px; border-left-width: 1px; "
    "border-radius: var(--radius-md); background-color: var(--color-surface); "
    "margin-top: calc(var(--spacing) * 4)";

// Builds a three-level tree and hands the root's id back through `root`. A full group is a section
// and 19 children, 20 nodes: the root, 99 full groups and a last section with 18 children make 1 +
// 1980 + 19 = 2000.
Document make_layer(NodeId& root) {
    Document doc;
    Theme theme;
    theme.set("--color-surface", "#f4f4f5");
    theme.set("--radius-md", "6px");
    theme.set("--spacing", "4px");
    doc.set_theme(theme);
    root = doc.create("div", Style::parse(NODE_STYLE), Content::children());
    doc.node_mut(root)->name = "Dashboard layer";
    doc.attach(root, std::nullopt, std::nullopt, {});
    // Starts at 1 because the root is already a node.
    int made = 1;
    for (int g = 0; made < 2000; ++g) {
        NodeId group = doc.create("section", Style::parse(NODE_STYLE), Content::children());
        doc.attach(group, root, std::nullopt, {});
        ++made;
        // The second test cuts the last group short, so the total stops at exactly 2000.
        for (int c = 0; c < 19 && made < 2000; ++c, ++made) {
            // Even children are paragraphs and odd ones empty boxes. The text carries &, <, > and
            // braces, which JSX can't take as plain text, so the export has escaping to do in
            // every paragraph.
            NodeId id = c % 2 ? doc.create("div", Style::parse(NODE_STYLE), Content::children())
                              : doc.create("p", Style::parse(NODE_STYLE), Content::text("Tom & Jerry <" + std::to_string(c) + "> {x}"));
            doc.attach(id, group, std::nullopt, {});
        }
    }
    return doc;
}

// The order of the members matters: they are initialised as declared, and make_layer writes `root`
// while `doc` is being initialised. Swapped, it would write to a member not yet initialised.
struct Layer {
    NodeId root;
    Document doc = make_layer(root);
};

const Layer& layer() {
    // Built once on first use and const, so the benchmarks share one tree and can't change it for
    // each other.
    static const Layer l;
    return l;
}

void BM_LayerToReact(benchmark::State& state) {
    const Layer& l = layer();
    std::size_t bytes = 0;
    for (auto _ : state) {
        react::ReactExport out = react::layer_to_react(l.doc, l.root, "Inter, sans-serif");
        // Kept from the last pass to show the size of the output beside its time.
        bytes = out.tsx.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["tsx_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LayerToReact)->Name("react/layer_to_react_2000_nodes")->Unit(benchmark::kMillisecond);

void BM_ClassesFor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(react::classes_for(NODE_STYLE));
}
BENCHMARK(BM_ClassesFor)->Name("react/classes_for_15_declarations")->Unit(benchmark::kMicrosecond);

void BM_HtmlToJsx(benchmark::State& state) {
    const Layer& l = layer();
    // The HTML is made once before the loop, so only its conversion to JSX is timed, and the rate
    // below is in bytes of this HTML.
    const std::string html = html::node_to_html_standalone(l.doc, l.root, html::HtmlFlags{true, false, true});
    for (auto _ : state) benchmark::DoNotOptimize(react::html_to_jsx(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_HtmlToJsx)->Name("react/html_to_jsx_2000_nodes")->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main. The BENCHMARK lines above register themselves during static initialisation, before
// it runs.
BENCHMARK_MAIN();
