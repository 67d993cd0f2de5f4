// The document at 100,000 nodes: a checkpoint, a single-property edit with settling of the change
// record (and at 50,000 nodes an edit of structure with its settling), an undo, and the memory that 200
// undo steps of single-node edits hold.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "design-core/document/document.h"

namespace {

std::atomic<long long> live_bytes{0};

}  // namespace

// The replaced global operators pair malloc with free themselves; GCC cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace design_core;

// Artboards of sections of text nodes: about `nodes` nodes in all.
struct Fixture {
    Document doc;
    std::vector<NodeId> texts;

    explicit Fixture(std::size_t nodes) {
        const std::size_t per_section = 30;
        const std::size_t per_artboard = 1 + 33 * (1 + per_section);
        for (std::size_t made = 0; made + per_artboard <= nodes; made += per_artboard) {
            NodeId artboard = doc.create("div", Style{}, Content::children());
            doc.attach(artboard, std::nullopt, std::nullopt, Point{static_cast<float>(made), 0});
            for (int s = 0; s < 33; ++s) {
                NodeId section = doc.create("section", Style{}, Content::children());
                doc.attach(section, artboard, std::nullopt, {});
                for (std::size_t t = 0; t < per_section; ++t) {
                    NodeId text = doc.create("p", Style{}, Content::text("Lorem ipsum dolor sit amet"));
                    doc.attach(text, section, std::nullopt, {});
                    texts.push_back(text);
                }
            }
        }
        doc.layout_revision();
    }

    // One style property of one text node, as an inspector commit writes it.
    void edit(std::size_t i) {
        Node* node = doc.node_mut(texts[(i * 7919) % texts.size()]);
        (void)node->style.set("width", i % 2 ? "120px" : "80px");
    }
};

void fill_history(Fixture& f) {
    for (std::size_t i = 0; i < MAX_UNDO_STEPS; ++i) {
        f.doc.checkpoint();
        f.edit(i);
    }
    f.doc.layout_revision();
}

void BM_Checkpoint(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    fill_history(f);  // a full undo list: every checkpoint also drops the oldest step
    for (auto _ : state) f.doc.checkpoint();
    state.counters["nodes"] = static_cast<double>(f.doc.nodes().size());
}
BENCHMARK(BM_Checkpoint)->Arg(100'000);

// Each edit follows its checkpoint, so it pays for copying one shard and one node.
void BM_EditWithSettling(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    fill_history(f);
    std::size_t i = 0;
    for (auto _ : state) {
        f.doc.checkpoint();
        auto start = std::chrono::steady_clock::now();
        f.edit(i++);
        benchmark::DoNotOptimize(f.doc.layout_revision());
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_EditWithSettling)->Arg(100'000)->UseManualTime();

// An edit of structure inside an artboard (a paragraph added to a section, removed, or moved to the next
// section), each settled by the revision read after it: the settle looks at what the edit touched, not
// at every node.
void BM_StructuralEditWithSettling(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    const NodeId text = f.texts[f.texts.size() / 2];
    const NodeId home = *f.doc.get(text)->parent;
    const NodeId next = *f.doc.get(f.texts[f.texts.size() / 2 + 30])->parent;
    std::optional<NodeId> added;
    std::size_t i = 0;
    for (auto _ : state) {
        switch (i++ % 4) {
            case 0:
                added = f.doc.create("p", Style{}, Content::text("Added"));
                f.doc.attach(*added, home, std::nullopt, {});
                break;
            case 1:
                f.doc.remove(*added);
                break;
            case 2:
                f.doc.move_node(text, next, 0, {});
                break;
            default:
                f.doc.move_node(text, home, 0, {});
                break;
        }
        benchmark::DoNotOptimize(f.doc.layout_revision());
    }
    state.counters["nodes"] = static_cast<double>(f.doc.nodes().size());
}
BENCHMARK(BM_StructuralEditWithSettling)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// Repeated edits with no checkpoint between them: the shard and node are already unique.
void BM_EditWithoutCheckpoint(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        f.edit(i++);
        benchmark::DoNotOptimize(f.doc.layout_revision());
    }
}
BENCHMARK(BM_EditWithoutCheckpoint)->Arg(100'000);

// Undo itself; the full settle that follows a restore is measured below.
void BM_Undo(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    fill_history(f);
    std::size_t i = 0;
    for (auto _ : state) {
        f.doc.checkpoint();
        f.edit(i++);
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f.doc.undo());
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_Undo)->Arg(100'000)->UseManualTime();

void BM_SettleAfterUndo(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    fill_history(f);
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.doc.checkpoint();
        f.edit(i++);
        f.doc.undo();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.doc.layout_revision());
    }
}
BENCHMARK(BM_SettleAfterUndo)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Bytes held by 200 undo steps of single-node edits, against the document's own size.
void BM_UndoMemory(benchmark::State& state) {
    for (auto _ : state) {
        const long long empty = live_bytes.load();
        Fixture f(static_cast<std::size_t>(state.range(0)));
        const long long document = live_bytes.load() - empty;
        fill_history(f);
        const long long history = live_bytes.load() - empty - document;
        state.counters["nodes"] = static_cast<double>(f.doc.nodes().size());
        state.counters["document_KiB"] = static_cast<double>(document) / 1024.0;
        state.counters["history_KiB"] = static_cast<double>(history) / 1024.0;
        state.counters["per_step_KiB"] = static_cast<double>(history) / 1024.0 / MAX_UNDO_STEPS;
    }
}
BENCHMARK(BM_UndoMemory)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
