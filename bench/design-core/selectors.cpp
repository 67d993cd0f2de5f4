// Selector matching on deep trees, and the memory a sheet of doubling nested rules costs.
//
// BM_LongDescendantChain: 'p div div ... div span' (30 divs) against the span at the bottom of a chain
// of 400 nested divs. No "p" exists, so literal backtracking would try C(400, 30) placements; the
// early abort gives up after one walk up the chain.
// BM_DoublingNesting: a sheet with 32 levels of '& & { ... }': every level doubles the resolved
// selector text until the nesting cap drops the rest. Reports the peak heap in use while the
// collection is built, and the rules kept.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "design-core/selectors/selector.h"
#include "design-core/stylesheet/stylesheet.h"

// The replaced global allocator below keeps each block's size in front of it; GCC cannot see that the
// replaced new and delete pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Warray-bounds"

namespace {

std::atomic<std::size_t> g_in_use{0};
std::atomic<std::size_t> g_peak{0};

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size + sizeof(std::max_align_t));
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    std::size_t now = g_in_use += size;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - sizeof(std::max_align_t);
    g_in_use -= *reinterpret_cast<std::size_t*>(base);
    std::free(base);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace design_core;

// A chain of nested elements: element i is the only child of element i - 1.
struct Chain {
    std::vector<std::string> tags;
};

class ChainEl {
public:
    ChainEl(const Chain* chain, std::size_t index) : chain_(chain), index_(index) {}
    std::optional<std::string_view> attr(std::string_view) const { return std::nullopt; }
    std::optional<ChainEl> parent() const {
        if (index_ == 0) return std::nullopt;
        return ChainEl(chain_, index_ - 1);
    }
    std::optional<ChainEl> prev_sibling() const { return std::nullopt; }
    std::optional<ChainEl> next_sibling() const { return std::nullopt; }
    bool is_root() const { return index_ == 0; }
    std::string_view tag() const { return chain_->tags[index_]; }
    std::vector<ChainEl> children() const {
        if (index_ + 1 >= chain_->tags.size()) return {};
        return {ChainEl(chain_, index_ + 1)};
    }
    bool has_child_nodes() const { return index_ + 1 < chain_->tags.size(); }
    std::uint64_t key() const { return index_; }

private:
    const Chain* chain_;
    std::size_t index_;
};

Chain deep_chain() {
    Chain chain;
    chain.tags.assign(401, "div");
    chain.tags.push_back("span");
    return chain;
}

std::string descendant_selector(bool with_p) {
    std::string text = with_p ? "p" : "div";
    for (int i = 0; i < 30; ++i) text += " div";
    return text + " span";
}

void BM_LongDescendantChain(benchmark::State& state) {
    Chain chain = deep_chain();
    auto list = SelectorList::parse(descendant_selector(state.range(0) != 0));
    const auto& compounds = list->selectors[0].compounds;
    ChainEl span(&chain, chain.tags.size() - 1);
    bool matched = false;
    for (auto _ : state) {
        matched = match_from(compounds, compounds.size() - 1, span);
        benchmark::DoNotOptimize(matched);
    }
    state.SetLabel(matched ? "matches" : "no match");
}
BENCHMARK(BM_LongDescendantChain)->Arg(1)->Arg(0);

// Every element of the chain tested against the selector, as a cascade does.
void BM_LongDescendantChainAllElements(benchmark::State& state) {
    Chain chain = deep_chain();
    auto list = SelectorList::parse(descendant_selector(true));
    const auto& compounds = list->selectors[0].compounds;
    for (auto _ : state) {
        int hits = 0;
        for (std::size_t i = 0; i < chain.tags.size(); ++i) {
            hits += match_from(compounds, compounds.size() - 1, ChainEl(&chain, i));
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_LongDescendantChainAllElements);

// ':is(:is(... .a .b ...) .b) .b' nested 40 deep against every element of a 400-deep chain: without the
// remembered answers of nested lists this multiplies by the depth of the tree at every level.
void BM_NestedIsAllElements(benchmark::State& state) {
    Chain chain = deep_chain();
    std::string text = "p div";
    for (int i = 0; i < 40; ++i) text = ":is(" + text + ") div";
    auto list = SelectorList::parse(text);
    const auto& compounds = list->selectors[0].compounds;
    for (auto _ : state) {
        int hits = 0;
        for (std::size_t i = 0; i < chain.tags.size(); ++i) {
            hits += match_from(compounds, compounds.size() - 1, ChainEl(&chain, i));
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_NestedIsAllElements)->Unit(benchmark::kMillisecond);

std::string doubling_sheet(int levels) {
    std::string css = ".a { color: red; ";
    for (int i = 0; i < levels; ++i) css += "& & { color: red; ";
    return css + std::string(static_cast<std::size_t>(levels) + 1, '}');
}

void BM_DoublingNesting(benchmark::State& state) {
    std::string css = doubling_sheet(32);
    NoLoader loader;
    std::size_t rules = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        std::size_t before = g_in_use.load();
        g_peak = before;
        {
            Stylesheets sheets;
            sheets.add(css, MediaEnv{}, loader);
            sheets.finish();
            rules = sheets.rules.size();
            benchmark::DoNotOptimize(sheets);
        }
        peak = g_peak.load() - before;
    }
    state.counters["rules"] = static_cast<double>(rules);
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_DoublingNesting)->Unit(benchmark::kMillisecond);

}  // namespace
