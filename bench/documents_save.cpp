// A save with a reused key: about 2 MB of stored HTML, 20 MB of PNG and JPEG bytes and 2 fonts written
// by write_olvik (entries, sealing, atomic write with its fsyncs), beside `gzip -6` of the same bytes.
// The stored HTML writer is stood in by text of the same size, as the design-core writer is timed on
// its own.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/file/bundle.h"

namespace {

using namespace olvik::file;

struct Design {
    SaveSnapshot snapshot;
    std::string html;
    std::string folder = "/tmp/olvik-bench-documents-save";

    Design() {
        std::filesystem::create_directories(folder);
        // Each pass adds one card of roughly a hundred bytes, so the text ends just past
        // 2,000,000. The id is the length so far, which only grows, so no two cards share an id.
        while (html.size() < 2'000'000)
            html += "<div data-id=\"n" + std::to_string(html.size()) +
                    "\" style=\"display:flex;padding:12px;gap:8px;color:#1f2937\"><p>Card title</p></div>\n";
        snapshot.title = "Bench";
        snapshot.view_json = view_json({1.0f, 0.0f, 0.0f, 0, std::nullopt});
        snapshot.pages_json = pages_json({"Page 1"});
        // Random bytes leave gzip almost nothing to shrink, as real compressed pictures would.
        // Even indexes become .png and odd ones .jpg, ten of each.
        for (int i = 0; i < 20; ++i) {
            std::vector<std::uint8_t> bytes(1'000'000);
            randombytes_buf(bytes.data(), bytes.size());
            const char* magic = i % 2 == 0 ? "\x89PNG\r\n\x1a\n" : "\xFF\xD8\xFF\xE0";
            // Only the first four bytes are overwritten, enough to start the PNG or JPEG
            // signature; the rest stays noise.
            std::copy(magic, magic + 4, bytes.begin());
            snapshot.images.push_back({"images/" + std::to_string(i) + (i % 2 == 0 ? ".png" : ".jpg"),
                                       std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))});
        }
        for (int i = 0; i < 2; ++i) {
            std::vector<std::uint8_t> font(150'000);
            randombytes_buf(font.data(), font.size());
            snapshot.fonts.push_back({"Inter", "Inter " + std::to_string(i), std::nullopt,
                                      std::make_shared<const std::vector<std::uint8_t>>(std::move(font))});
        }
        // The stream is closed when the constructor returns, so plain.bin is complete on disk
        // before gzip reads it.
        std::ofstream plain(folder + "/plain.bin", std::ios::binary);
        plain << html;
        for (const auto& [source, embed] : snapshot.images) {
            const auto& bytes = *std::get<SharedBytes>(embed);
            plain.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // The lambda holds `this`, so the object must keep its address for as long as saves run;
        // the static in design() sees to that.
        set_stored_html_writer([this](const design_core::Document&, std::string_view, std::string_view) { return html; });
    }
    ~Design() {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Design& design() {
    static Design d;
    return d;
}

void Save_ReusedKey(benchmark::State& state) {
    // The key and the design are made before the loop, so neither deriving the key nor filling the
    // buffers is timed.
    auto key = design_file::FileKey::generate("bench passphrase", design_file::default_key_params);
    Design& d = design();
    for (auto _ : state) benchmark::DoNotOptimize(write_olvik(d.snapshot, *key, d.folder + "/design.olvik").ok());
}
// Real time is needed because waiting on fsync uses no CPU time.
BENCHMARK(Save_ReusedKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void Gzip6_SamePlaintext(benchmark::State& state) {
    Design& d = design();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = std::system(("gzip -6 -c " + d.folder + "/plain.bin > /dev/null").c_str());
        benchmark::DoNotOptimize(status);
        // gzip runs in a child process, whose work the benchmark's own CPU clock misses, so wall
        // time is handed over by hand. It includes starting the shell.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(Gzip6_SamePlaintext)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
