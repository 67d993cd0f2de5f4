// Computed style over 30,000 nodes of mixed styles (40% of them declare no inherited property), against
// Chromium's style recalculation of the same HTML after an inherited change at the root, in the same run.
// The counters say how many nodes did not share their parent's family list or text extras although they
// declare neither (the shared path: must be 0).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design-core/compute/computed.h"
#include "support/peer_timing.h"

using namespace design_core;

namespace {

constexpr std::size_t NODES = 30000;

struct Lcg {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    }
};

struct Tree {
    std::vector<std::string> tags;
    std::vector<Style> styles;
    std::vector<std::int32_t> parents;  // -1 for the root; parents come before their children
    std::vector<bool> plain;            // declares no inherited property
    std::string html;
};

const char* const INHERITED[] = {
    "font-size: 1.1em", "color: #334455", "line-height: 1.4", "letter-spacing: 0.02em", "font-weight: 600",
    "text-align: center", "font-family: Inter, sans-serif", "white-space: nowrap", "font-size: 14px",
    "text-transform: uppercase", "font-style: italic", "word-spacing: 2px",
};
const char* const OTHER[] = {
    "padding: 4px 8px", "margin: 2px", "display: flex", "gap: 6px", "width: calc(100% - 12px)",
    "border: 1px solid #dddddd", "border-radius: 6px", "background-color: #fafafa", "height: 40px",
    "display: grid; grid-template-columns: repeat(3, 1fr)", "flex: 1 1 0%", "opacity: 0.9",
};

Tree make_tree() {
    Tree t;
    Lcg rng{29};
    // Breadth first: each node gets up to four children until the tree holds NODES nodes.
    std::vector<std::vector<std::size_t>> children;
    for (std::size_t i = 0; i < NODES; ++i) {
        std::int32_t parent = i == 0 ? -1 : static_cast<std::int32_t>((i - 1) / 3);
        bool plain = rng.below(10) < 4;
        std::string css;
        for (int k = static_cast<int>(rng.below(3)); k >= 0; --k) css += std::string(OTHER[rng.below(12)]) + "; ";
        if (!plain) {
            for (int k = static_cast<int>(rng.below(2)); k >= 0; --k) css += std::string(INHERITED[rng.below(12)]) + "; ";
        }
        static const char* const TAGS[] = {"div", "section", "span", "p", "li", "b"};
        t.tags.push_back(i == 0 ? "div" : TAGS[rng.below(6)]);
        t.styles.push_back(Style::parse(css));
        t.parents.push_back(parent);
        t.plain.push_back(plain);
        children.emplace_back();
        if (parent >= 0) children[static_cast<std::size_t>(parent)].push_back(i);
    }
    // The same tree as HTML, written depth first.
    std::vector<std::pair<std::size_t, bool>> stack{{0, false}};
    while (!stack.empty()) {
        auto [n, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            t.html += "</" + t.tags[n] + ">";
            continue;
        }
        t.html += "<" + t.tags[n] + " style=\"" + t.styles[n].to_css() + "\">";
        stack.emplace_back(n, true);
        for (auto it = children[n].rbegin(); it != children[n].rend(); ++it) stack.emplace_back(*it, false);
        if (children[n].empty()) t.html += "x";
    }
    return t;
}

const Tree& tree() {
    static const Tree t = make_tree();
    return t;
}

void BM_Compute(benchmark::State& state) {
    const Tree& t = tree();
    const StyleEnv env{};
    Inherited root = Inherited::initial("system-ui, sans-serif");
    std::vector<Computed> out(t.tags.size());
    std::size_t unshared = 0;
    for (auto _ : state) {
        unshared = 0;
        for (std::size_t i = 0; i < t.tags.size(); ++i) {
            ParentContext parent = t.parents[i] < 0 ? ParentContext::root(root)
                                                    : ParentContext::of(out[static_cast<std::size_t>(t.parents[i])]);
            out[i] = compute(StyledNode{t.tags[i], NodeKind::Frame, t.styles[i]}, parent, env);
            if (t.plain[i] && (!out[i].text.font_family.same(parent.inherited.font_family) ||
                               !out[i].text.extras.same(parent.inherited.extras))) {
                ++unshared;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["nodes"] = static_cast<double>(t.tags.size());
    state.counters["shared_path_allocations"] = static_cast<double>(unshared);
}

void BM_Chromium(benchmark::State& state) {
    const double ms =
        olvik::bench::peer_milliseconds({OLVIK_COMPUTED_CHROMIUM_SCRIPT, "tree.html"}, tree().html);
    olvik::bench::report_peer_time(state, ms);
    state.counters["nodes"] = static_cast<double>(NODES);
}

}  // namespace

BENCHMARK(BM_Compute)->Name("compute/30000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chromium)->Name("chromium/style_recalc/30000")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
