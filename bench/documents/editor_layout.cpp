// The editor's layout upkeep on 5,000 text leaves (300,000 characters in DejaVu Sans, Liberation Serif
// and Inter, Latin and Cyrillic) in 50 top-level frames, through `ensure_layout` with the process's text
// system: the first layout, and the relayout after one leaf's text changed, with the shape cache's new
// entries (its misses) and its size. Against headless Chromium laying out the same page in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/editor/editor.h"
#include "design-core/ops/style.h"

namespace {

using design_core::NodeId;

constexpr int kFrames = 50;
constexpr int kLeavesPerFrame = 100;
// A floor, not an exact length: `leaf_text` adds whole words until the count reaches 60, so a leaf
// can run a few characters over.
constexpr std::size_t kLeafChars = 60;
const char* const kFamilies[] = {"DejaVu Sans", "Liberation Serif", "Inter"};
const char* const kLatin[] = {"layout", "glyph", "width", "paragraph", "quick", "brown", "fox", "kerning"};
const char* const kCyrillic[] = {"строка", "шрифт", "ширина", "абзац", "быстро", "текст", "лиса", "глиф"};

// Qt keeps references to argc and argv for the application's whole life, so they are static. The
// instance is never deleted.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench-editor_layout";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// About 60 characters of words of one script (Cyrillic words count two bytes a letter).
std::string leaf_text(int leaf) {
    std::string text = std::to_string(leaf);  // every leaf its own text
    std::size_t chars = text.size();
    const bool cyrillic = leaf % 2 == 1;
    for (int w = 0; chars < kLeafChars; ++w) {
        // Both steps, 3 and 1, share no factor with 8, so a leaf uses all eight words before one
        // repeats. Leaf 1 takes indexes 1, 4, 7 and so on; leaf 2 starts at 10 % 8 = 2.
        const std::string word = cyrillic ? kCyrillic[(leaf + w * 3) % 8] : kLatin[(leaf * 5 + w) % 8];
        if (!text.empty()) {
            text += ' ';
            ++chars;
        }
        text += word;
        // Leaf 0 starts at 1 for its number, reaches 54 after all eight words with their spaces,
        // then 61 with a second "layout", which ends the loop.
        chars += cyrillic ? word.size() / 2 : word.size();
    }
    return text;
}

// The family, size and line height must match what `build` sets, or the two engines lay out
// different text. Leaf 7 gets Liberation Serif at 12 + 2 * 2 = 16px; sizes run from 12 to 20.
std::string leaf_style(int leaf) {
    return std::string("font-family: '") + kFamilies[leaf % 3] + "'; font-size: " + std::to_string(12 + leaf % 5 * 2) +
           "px; line-height: 1.4";
}

// The document, and the first leaf's id.
NodeId build(design_core::Document& doc) {
    NodeId first{};
    for (int f = 0; f < kFrames; ++f) {
        const NodeId frame = doc.create("div", design_core::Style{}, design_core::Content::children());
        // Frames are 600px wide and 700px apart, so they never overlap; `page_html` uses the same
        // positions.
        doc.attach(frame, std::nullopt, std::nullopt, {float(f * 700), 0});
        (void)design_core::ops::set_styles(doc, frame, {{"width", "600px"}});
        for (int l = 0; l < kLeavesPerFrame; ++l) {
            // Numbering runs on across frames (frame 3, leaf 7 is 307), and `page_html` counts
            // alike, so both sides get the same texts.
            const int leaf = f * kLeavesPerFrame + l;
            const NodeId p = doc.create("p", design_core::Style{}, design_core::Content::text(leaf_text(leaf)));
            doc.attach(p, frame, std::nullopt, {0, 0});
            (void)design_core::ops::set_styles(doc, p, {{"font-family", kFamilies[leaf % 3]},
                                                        {"font-size", std::to_string(12 + leaf % 5 * 2) + "px"},
                                                        {"line-height", "1.4"}, {"margin", "0"}});
            // A zero value means no leaf has been chosen yet.
            if (!first.value) first = p;
        }
    }
    return first;
}

std::string page_html() {
    std::string html;
    for (int f = 0; f < kFrames; ++f) {
        html += "<div style=\"position:absolute;left:" + std::to_string(f * 700) + "px;top:0;width:600px\">";
        for (int l = 0; l < kLeavesPerFrame; ++l) {
            const int leaf = f * kLeavesPerFrame + l;
            html += "<p style=\"" + leaf_style(leaf) + "\">" + leaf_text(leaf) + "</p>";
        }
        html += "</div>";
    }
    return html;
}

void FirstLayout(benchmark::State& state) {
    app();
    for (auto _ : state) {
        // Each iteration builds a fresh editor off the clock, so no shapes held by the previous
        // one shorten this layout.
        state.PauseTiming();
        olvik::EditorHandle editor = olvik::Editor::create();
        build(editor->document);
        state.ResumeTiming();
        editor->ensure_layout();
        state.PauseTiming();
        // Read before the reset, since the cache belongs to the editor; the last iteration's
        // values are the ones reported.
        state.counters["cache_MiB"] = double(editor->shapes.bytes()) / (1 << 20);
        state.counters["cache_entries"] = double(editor->shapes.size());
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

void RelayoutAfterOneLeaf(benchmark::State& state) {
    app();
    olvik::EditorHandle editor = olvik::Editor::create();
    const NodeId leaf = build(editor->document);
    // Pays for the first layout outside the loop, so the timed part is only the relayout after an
    // edit.
    editor->ensure_layout();
    std::size_t misses = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (void)design_core::ops::set_text(editor->document, leaf, leaf_text(0) + " edited " + std::to_string(++round));
        const std::size_t before = editor->shapes.size();
        state.ResumeTiming();
        editor->ensure_layout();
        state.PauseTiming();
        // Growth in size stands for misses, which holds only while layout drops no entries: the
        // subtraction is unsigned and would wrap if the cache shrank.
        misses += editor->shapes.size() - before;
        state.ResumeTiming();
    }
    state.counters["new_shapes_per_relayout"] = double(misses) / double(state.iterations());
    state.counters["cache_MiB"] = double(editor->shapes.bytes()) / (1 << 20);
    // The editor's value after the last iteration, not an average over the 20.
    state.counters["layout_ms"] = editor->layout_ms;
}
BENCHMARK(RelayoutAfterOneLeaf)->Unit(benchmark::kMillisecond)->Iterations(20);

// A relative `__FILE__` is tried from the working directory first, then from two levels above the
// executable: /work/build/bench leads to /work/bench/documents/editor_layout_chromium.mjs.
std::filesystem::path chromium_script() {
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / "editor_layout_chromium.mjs";
    if (source.is_absolute() || std::filesystem::exists(source)) return source;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? source : exe.parent_path().parent_path() / source;
}

struct ChromiumTimes {
    // Negative means not measured; `report` turns it into a skipped benchmark.
    double first = -1;
    double relayout = -1;
};

const ChromiumTimes& chromium_times() {
    // The static initializer runs once, so both Chromium benchmarks share one browser run.
    static const ChromiumTimes times = [] {
        ChromiumTimes t;
        const auto dir = std::filesystem::temp_directory_path() / ("editor-layout-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the page is fully written
        // before node starts.
        std::ofstream(dir / "page.html") << page_html();
        const std::string command = "node '" + chromium_script().string() + "' '" + (dir / "page.html").string() +
                                    "' > '" + (dir / "ms.json").string() + "'";
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(dir / "ms.json");
            std::stringstream buffer;
            buffer << in.rdbuf();
            // The literal text must match exactly. A space after the comma would fill `first` and
            // leave `relayout` at -1.
            std::sscanf(buffer.str().c_str(), "{\"first\":%lf,\"relayout\":%lf}", &t.first, &t.relayout);
        }
        std::filesystem::remove_all(dir);
        return t;
    }();
    return times;
}

void report(benchmark::State& state, double ms) {
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    // Nothing is run here: the measured time is handed over in seconds, 250 ms as 0.25, so callers
    // must be registered with `UseManualTime`.
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

void ChromiumFirstLayout(benchmark::State& state) { report(state, chromium_times().first); }
void ChromiumRelayoutAfterOneLeaf(benchmark::State& state) { report(state, chromium_times().relayout); }
BENCHMARK(ChromiumFirstLayout)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ChromiumRelayoutAfterOneLeaf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
