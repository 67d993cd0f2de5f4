// Vector paths on the canvas: reading and writing stored path data when editing starts and ends, and
// the flattening and hit testing that run on every pointer move over a path being edited.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "design-core/vector/vector.h"

using namespace design_core;

namespace {

// A closed path of `n` smooth anchors around a circle.
VectorPath smooth_ring(std::size_t n) {
    VectorPath path;
    path.closed = true;
    for (std::size_t i = 0; i < n; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        path.points.push_back(
            Anchor{std::nullopt, std::nullopt, Point{500 + 400 * std::cos(a), 500 + 400 * std::sin(a)}});
    }
    for (std::size_t i = 0; i < n; ++i) path.toggle_smooth(i);
    return path;
}

void BM_ParsePathData(benchmark::State& state) {
    std::string d = smooth_ring(static_cast<std::size_t>(state.range(0))).to_d(Point{0, 0});
    for (auto _ : state) benchmark::DoNotOptimize(parse_d(d));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(d.size()));
}
BENCHMARK(BM_ParsePathData)->Arg(16)->Arg(1024);

void BM_WritePathData(benchmark::State& state) {
    VectorPath path = smooth_ring(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(path.to_d(Point{10, 10}));
}
BENCHMARK(BM_WritePathData)->Arg(16)->Arg(1024);

void BM_Flatten(benchmark::State& state) {
    VectorPath path = smooth_ring(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(path.flatten());
}
BENCHMARK(BM_Flatten)->Arg(16)->Arg(1024);

void BM_NearestSegment(benchmark::State& state) {
    VectorPath path = smooth_ring(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(path.nearest_segment(Point{123, 456}));
}
BENCHMARK(BM_NearestSegment)->Arg(16)->Arg(1024);

}  // namespace
