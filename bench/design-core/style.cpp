// The style record: what a style costs in memory with 0, 6 and 30 set properties (counted over 100,000
// records, the record itself plus everything it allocates), and the speed of reading, writing and
// printing styles.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "design-core/style/style.h"
#include "design-core/style/theme.h"

namespace {

// Heap bytes currently held by the whole program. Only differences between two readings are
// meaningful, and the type is signed so that such a difference may be negative.
std::atomic<long long> live_bytes{0};

}  // namespace

// Every allocation of the program is counted; GCC cannot see that these two functions pair up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // malloc(0) may return null, which would look like exhausted memory on the next line, while
    // operator new must return a non-null pointer even for size zero.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // Counts the block's usable size, not the requested one, so rounding by the allocator is
    // included and operator delete can find the same number from the pointer alone. Relaxed order
    // is enough because the counter is a plain sum that guards no other data.
    live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    // The size has to be read before the block is freed; afterwards the pointer may not be
    // queried.
    live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    // The size passed in is the requested one and would not match what operator new added, so it
    // is ignored and the usable size is subtracted instead.
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace design_core;

// Thirty common declarations; the first six are a typical node's.
const std::pair<const char*, const char*> kDeclarations[] = {
    {"display", "flex"},
    {"width", "240px"},
    {"height", "48px"},
    {"background-color", "#3366FF"},
    {"color", "#FFFFFF"},
    {"font-size", "14px"},
    {"position", "relative"},
    {"flex-direction", "column"},
    {"align-items", "center"},
    {"justify-content", "space-between"},
    {"row-gap", "8px"},
    {"column-gap", "8px"},
    {"padding-top", "4px"},
    {"padding-right", "8px"},
    {"padding-bottom", "4px"},
    {"padding-left", "8px"},
    {"margin-top", "0px"},
    {"margin-bottom", "12px"},
    {"border-top-left-radius", "6px"},
    {"border-top-right-radius", "6px"},
    {"border-bottom-right-radius", "6px"},
    {"border-bottom-left-radius", "6px"},
    {"box-shadow", "0 1px 2px rgba(0, 0, 0, 0.2)"},
    {"opacity", "0.9"},
    {"font-family", "Inter, sans-serif"},
    {"font-weight", "600"},
    {"line-height", "1.5"},
    {"letter-spacing", "0.01em"},
    {"text-align", "center"},
    {"overflow-x", "hidden"},
};

// Sets the first declarations of the table in order, so a style with 6 properties is a prefix of
// the one with 30. The count must not exceed the table's 30 entries.
Style style_with(int properties) {
    Style s;
    for (int i = 0; i < properties; ++i) (void)s.set(kDeclarations[i].first, kDeclarations[i].second);
    return s;
}

// Bytes per record, the record's own size included, over 100,000 copies as a document's nodes hold them.
void BM_StyleMemory(benchmark::State& state) {
    const int properties = static_cast<int>(state.range(0));
    constexpr std::size_t kCount = 100000;
    const Style model = style_with(properties);
    double per_style = 0;
    for (auto _ : state) {
        // Read after the model is built, so the model's own memory stays out of the difference.
        long long before = live_bytes.load();
        std::vector<Style> styles;
        // One allocation up front holds all the records. Growing step by step could leave spare
        // capacity that would be charged to the records.
        styles.reserve(kCount);
        // Every record is parsed from text instead of copied from the model, so it makes its own
        // allocations. The temporary string is gone before the counter is read again.
        for (std::size_t i = 0; i < kCount; ++i) styles.push_back(Style::parse(model.to_css()));
        // Taken while the vector is still alive, so the difference covers its buffer, which is the
        // records themselves, and what they allocate. A growth of 24,000,000 bytes gives 240 per
        // style.
        per_style = static_cast<double>(live_bytes.load() - before) / kCount;
        benchmark::DoNotOptimize(styles.data());
    }
    state.counters["bytes_per_style"] = per_style;
    // Decimal megabytes: 240 bytes per style come out as 24.
    state.counters["MB_per_100k"] = per_style * kCount / 1e6;
}
BENCHMARK(BM_StyleMemory)->Arg(0)->Arg(6)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StyleSet(benchmark::State& state) {
    const int properties = static_cast<int>(state.range(0));
    // Each iteration starts from an empty style, so creating and destroying the record is part of
    // the time, spread over the properties set.
    for (auto _ : state) benchmark::DoNotOptimize(style_with(properties));
    state.SetItemsProcessed(state.iterations() * properties);
}
BENCHMARK(BM_StyleSet)->Arg(6)->Arg(30);

void BM_StyleToCss(benchmark::State& state) {
    const Style s = style_with(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(s.to_css());
}
BENCHMARK(BM_StyleToCss)->Arg(6)->Arg(30);

void BM_StyleParse(benchmark::State& state) {
    // The input is the library's own printed form, so its length, and the byte rate below, follow
    // from what to_css writes and not from the table's text.
    const std::string text = style_with(static_cast<int>(state.range(0))).to_css();
    for (auto _ : state) benchmark::DoNotOptimize(Style::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_StyleParse)->Arg(6)->Arg(30);

void BM_StyleTypedRead(benchmark::State& state) {
    const Style s = style_with(30);
    for (auto _ : state) {
        // The table sets width and overflow-x but has no text-decoration-line, so the three reads
        // cover properties that were set and one that was not.
        benchmark::DoNotOptimize(s.width());
        benchmark::DoNotOptimize(s.overflow_x());
        benchmark::DoNotOptimize(s.text_decoration_line());
    }
}
BENCHMARK(BM_StyleTypedRead);

void BM_StyleResolveTokens(benchmark::State& state) {
    Theme theme;
    (void)theme.set("--brand", "#3366FF");
    (void)theme.set("--space", "8px");
    (void)theme.set("--accent", "var(--brand)");
    // The plain background-color from the table is then replaced by a reference that takes two
    // steps, --accent to --brand to the color. The padding names one token twice, once inside
    // calc().
    Style s = style_with(6);
    (void)s.set_resolved("background-color", "var(--accent)", "#000");
    (void)s.set_resolved("padding", "var(--space) calc(var(--space) * 2)", "0");
    for (auto _ : state) {
        // Resolution works on a fresh copy so that every iteration starts with the references
        // unresolved; the cost of the copy is included in the time.
        Style copy = s;
        copy.resolve_tokens(theme);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StyleResolveTokens);

// The worst fan-out a theme can hold (each token refers ten times to the next) costs one bounded
// resolution.
void BM_ThemeResolveFanOut(benchmark::State& state) {
    Theme theme;
    // Builds --t1 to --t15, each with ten references to the next token, ending at --t16. Expanded
    // in full, --t15 would hold 10 lengths, --t14 100 and --t1 10^15, so the resolver has to stop
    // early.
    for (int i = 1; i < 16; ++i) {
        std::string value;
        for (int k = 0; k < 10; ++k) value += "var(--t" + std::to_string(i + 1) + ") ";
        (void)theme.set("--t" + std::to_string(i), value);
    }
    (void)theme.set("--t16", "1px");
    for (auto _ : state) benchmark::DoNotOptimize(theme.resolve_depth("var(--t1)", 0));
}
BENCHMARK(BM_ThemeResolveFanOut);

}  // namespace
