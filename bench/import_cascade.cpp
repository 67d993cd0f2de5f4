// Cascade speed: resolving and emitting every element of a page of 5,000 elements and 2,000 rules
// (1,500 keyed by class, 300 custom properties on :root, 20 levels deep) in a whole-page import; and,
// for the same page, Chromium's full style recalculation measured in this run
// (bench/import_cascade_chromium.mjs, reported as manual time of the "chromium/" row).
//
// Target: at most Chromium's time.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "design-core/import/emit.h"
#include "resolved_page.h"

namespace {

// A small generator with a fixed seed in place of a random device, so repeated runs measure the
// same page. The unsigned product wraps and the mask keeps 31 bits; below gives 0 to n - 1 and
// needs n above zero.
struct Lcg {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    }
};

constexpr int ELEMENTS = 5000;
constexpr int DEPTH = 20;
constexpr int CLASS_RULES = 1500;
// These and the class rules make up the 2,000; the tokens all sit in one more rule, on :root.
constexpr int OTHER_RULES = 500;
constexpr int TOKENS = 300;

std::string make_page() {
    Lcg rng{20261217};
    static const char* colours[] = {"#112233", "red", "rgb(10 20 30)", "currentcolor", "#fafafa"};
    std::string css = ":root {";
    for (int i = 0; i < TOKENS; ++i) {
        // Every third token is a colour and the others are lengths: --t3 is colours[3],
        // currentcolor, while --t4 is 4px. The token lambda below relies on this spacing.
        css += " --t" + std::to_string(i) + ": " +
               (i % 3 == 0 ? std::string(colours[i % 4]) : std::to_string(i % 40) + "px") + ";";
    }
    css += " }\n";
    auto token = [&](int kind) {  // a colour token (kind 0) or a length token
        // Draws a group of three, then its first member for a colour or its second for a length. A
        // draw of 7 gives --t21, which is red, or --t22, which is 22px. The largest index is 298,
        // so each reference names a declared token.
        int i = static_cast<int>(rng.below(TOKENS / 3)) * 3 + (kind == 0 ? 0 : 1);
        return "var(--t" + std::to_string(i) + ")";
    };
    for (int i = 0; i < CLASS_RULES; ++i) {
        css += ".c" + std::to_string(i) + " {";
        // Five shapes of rule in equal shares, 300 each, mixing var() references, shorthands,
        // relative keywords and plain values so that resolving takes different paths.
        switch (i % 5) {
            case 0: css += " color: " + token(0) + "; padding: " + token(1) + " 4px;"; break;
            case 1: css += " margin: 0 auto; background-color: " + token(0) + "; font-weight: bolder;"; break;
            case 2: css += " border: 1px solid " + std::string(colours[rng.below(5)]) + "; display: flex;"; break;
            case 3: css += " font-size: " + std::to_string(10 + rng.below(10)) + "px; line-height: 1.4;"; break;
            default: css += " width: " + std::to_string(rng.below(400)) + "px; gap: " + token(1) + ";"; break;
        }
        css += " }\n";
    }
    static const char* others[] = {"div > span", "section div", "p:first-child", "#e", "[data-k]", "div.c", "span + span"};
    for (int i = 0; i < OTHER_RULES; ++i) {
        std::string selector = others[i % 7];
        // These two entries are only prefixes and need a number to be whole selectors; "#e"
        // becomes the id of one of the elements made below, such as #e42.
        if (selector == "#e" || selector == "div.c") selector += std::to_string(rng.below(ELEMENTS));
        css += selector + " { opacity: 0." + std::to_string(rng.below(10)) + "; text-align: center }\n";
    }

    std::string body;
    static const char* tags[] = {"div", "section", "span", "p"};
    int made = 0;
    while (made < ELEMENTS) {
        // One pass opens a stack of 20 tags, so 250 passes reach 5,000. The made counter goes up
        // with the level, which gives each tag its own id.
        for (int level = 0; level < DEPTH && made < ELEMENTS; ++level, ++made) {
            body += "<" + std::string(tags[level % 4]) + " id=\"e" + std::to_string(made) + "\" class=\"c" +
                    std::to_string(rng.below(CLASS_RULES)) + " c" + std::to_string(rng.below(CLASS_RULES)) + "\"" +
                    (rng.below(8) == 0 ? " style=\"margin-top: 2px\"" : "") + (rng.below(6) == 0 ? " data-k" : "") +
                    ">";
        }
        // Closes a full stack, innermost first, with a letter of text before each end tag. This
        // matches what was opened only while ELEMENTS is a multiple of DEPTH: with 5,010 the last
        // pass would open 10 tags and close 20.
        for (int level = DEPTH - 1; level >= 0; --level) body += "x</" + std::string(tags[level % 4]) + ">";
    }
    return "<!doctype html><html><head><style>" + css + "</style></head><body>" + body + "</body></html>";
}

// Built on the first call and kept, so the rows measured here and Chromium's work on the same
// text.
const std::string& page() {
    static const std::string text = make_page();
    return text;
}

void BM_ResolveAndEmit(benchmark::State& state) {
    // Preparing the page is outside the loop and so outside the time.
    auto prepared = fixture::ResolvedPage::prepare(page(), true, false);
    if (!prepared) {
        state.SkipWithError("the page has no body");
        return;
    }
    std::size_t declarations = 0;
    for (auto _ : state) {
        // Has to come before the emitting loop, which dereferences the resolved entry of each
        // element.
        prepared->resolve_all();
        // Starting again from zero leaves the total of one pass, not of all the iterations.
        declarations = 0;
        for (auto at : prepared->elements) {
            auto style = design_core::import::emit_linked(prepared->node(at).tag, *prepared->resolved[at], true);
            declarations += style.declarations().size();
        }
        benchmark::DoNotOptimize(declarations);
    }
    state.counters["elements"] = static_cast<double>(prepared->elements.size());
    state.counters["rules"] = static_cast<double>(prepared->cascade.sheets.rules.size());
    std::size_t matched = 0;
    // Summed after the timed loop, only to report the average number of matches per element beside
    // the time.
    for (auto at : prepared->elements) matched += prepared->cascade.matched(at).size();
    state.counters["matched/element"] = static_cast<double>(matched) / static_cast<double>(prepared->elements.size());
}

// Resolution alone, to tell its share from emission's.
void BM_Resolve(benchmark::State& state) {
    auto prepared = fixture::ResolvedPage::prepare(page(), true, false);
    if (!prepared) {
        state.SkipWithError("the page has no body");
        return;
    }
    for (auto _ : state) {
        prepared->resolve_all();
        // Keeps the compiler from dropping the resolution, whose results nothing else here reads.
        benchmark::DoNotOptimize(prepared->resolved.data());
    }
}

// Chromium's time for the page, taken once in one browser and handed out as manual time.
double chromium_ms() {
    // A static initialiser runs once, so a second call returns the first result, a failure
    // included, without starting the browser again.
    static const double ms = [] {
        double out = -1;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("import-cascade-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the page before the command reads it.
        std::ofstream(dir / "page.html", std::ios::binary) << page();
        const std::string command = "node '" OLVIK_CASCADE_CHROMIUM_BENCH_SCRIPT "' '" + (dir / "page.html").string() +
                                    "' > '" + (dir / "ms.txt").string() + "'";
        // std::system waits for the command to end, so the output is complete when read. A
        // non-zero exit leaves -1, which BM_Chromium takes as failure.
        if (std::system(command.c_str()) == 0) std::ifstream(dir / "ms.txt") >> out;
        std::filesystem::remove_all(dir);
        return out;
    }();
    return ms;
}

void BM_Chromium(benchmark::State& state) {
    double ms = chromium_ms();
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    // SetIterationTime takes seconds, hence the division.
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace

BENCHMARK(BM_ResolveAndEmit)->Name("resolve+emit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve)->Name("resolve")->Unit(benchmark::kMillisecond);
// One iteration is enough, since more would only repeat the stored figure.
BENCHMARK(BM_Chromium)->Name("chromium/style-recalc")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
