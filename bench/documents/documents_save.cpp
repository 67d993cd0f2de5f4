// Saving a design: `snapshot` of an editor on the UI thread, and a save with a reused key through
// write_olvik (the stored HTML form, the entries, sealing, the atomic write with its fsyncs), beside
// `gzip -6` of the same bytes. The saved design has 10,000 nodes (about 2 MB stored), 20 MB of PNG
// and JPEG bytes and 2 fonts; the snapshotted one 50,000 nodes, 500 image sources and 20 fonts, again
// unchanged, after a style edit and after a structural edit.

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "design-core/html/writer.h"

#include "support/card_design.h"
#include "support/offscreen_application.h"

namespace {

using namespace olvik;
using design_core::Content;
using design_core::NodeId;
using design_core::Style;

void application() { (void)bench::offscreen_application<QApplication>("bench-documents_save"); }

EditorHandle design(std::size_t nodes, std::size_t sources, std::size_t fonts, std::size_t picture_size) {
    application();
    return bench::card_design(nodes, sources, fonts, picture_size);
}

const std::string folder = "/tmp/olvik-bench-documents-save";

struct Saved {
    EditorHandle editor = design(10'000, 20, 2, 1'000'000);
    file::SaveSnapshot snapshot = file::snapshot(*editor, "Bench");
    design_file::FileKey key = design_file::FileKey::generate("bench passphrase", design_file::default_key_params).value();

    Saved() {
        std::filesystem::create_directories(folder);
        // The plaintext as gzip sees it: the stored HTML and the pictures.
        std::ofstream plain(folder + "/plain.bin", std::ios::binary);
        plain << design_core::html::document_to_html(snapshot.document, {}, snapshot.default_font, snapshot.title, false);
        for (const auto& [source, embed] : snapshot.images)
            plain.write(reinterpret_cast<const char*>(embed.bytes->data()), static_cast<std::streamsize>(embed.bytes->size()));
    }
    ~Saved() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Saved& saved() {
    static Saved s;
    return s;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Save_ReusedKey(benchmark::State& state) {
    Saved& s = saved();
    const long before = peak_rss_kib();
    std::uint64_t sealed = 0;
    for (auto _ : state) {
        auto written = file::write_olvik(s.snapshot, s.key, folder + "/design.olvik");
        benchmark::DoNotOptimize(written.ok());
        sealed = std::filesystem::file_size(folder + "/design.olvik");
    }
    state.counters["sealed_MB"] = double(sealed) / 1e6;
    state.counters["stored_html_MB"] =
        double(design_core::html::document_to_html(s.snapshot.document, {}, "", "Bench", false).size()) / 1e6;
    state.counters["peak_rss_rise_MiB"] = double(peak_rss_kib() - before) / 1024.0;
}
BENCHMARK(Save_ReusedKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void StoredHtml_10000Nodes(benchmark::State& state) {
    Saved& s = saved();
    for (auto _ : state)
        benchmark::DoNotOptimize(design_core::html::document_to_html(s.snapshot.document, {}, "", "Bench", false));
}
BENCHMARK(StoredHtml_10000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

void Gzip6_SamePlaintext(benchmark::State& state) {
    saved();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(("gzip -6 -c " + folder + "/plain.bin > /dev/null").c_str());
        benchmark::DoNotOptimize(status);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(Gzip6_SamePlaintext)->Unit(benchmark::kMillisecond)->UseManualTime();

// On the UI thread: no node data copied, no file read.
void Snapshot_50000Nodes(benchmark::State& state) {
    EditorHandle editor = design(50'000, 500, 20, 64);
    for (auto _ : state) benchmark::DoNotOptimize(file::snapshot(*editor, "Bench"));
    state.counters["images"] = double(file::snapshot(*editor, "Bench").images.size());
}
BENCHMARK(Snapshot_50000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

// After a style edit between saves (the sources and the tree as they were), and after a structural edit
// (a row added to a card: the sources are collected again).
void Snapshot_50000Nodes_AfterEdit(benchmark::State& state, bool structural) {
    EditorHandle editor = design(50'000, 500, 20, 64);
    const NodeId card = editor->document.roots()[2500];
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (structural) {
            const NodeId row = editor->document.create("p", Style{}, Content::text("row"));
            editor->document.attach(row, card, std::nullopt, {0, 0});
        } else {
            editor->document.node_mut(card)->style.set("width", ++round % 2 ? "330px" : "320px");
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(file::snapshot(*editor, "Bench"));
    }
}
BENCHMARK_CAPTURE(Snapshot_50000Nodes_AfterEdit, style, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Snapshot_50000Nodes_AfterEdit, structure, true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The document copy alone, which the snapshot takes.
void SnapshotForSave_50000Nodes(benchmark::State& state) {
    EditorHandle editor = design(50'000, 500, 20, 64);
    for (auto _ : state) benchmark::DoNotOptimize(editor->document.snapshot_for_save());
}
BENCHMARK(SnapshotForSave_50000Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
