// Stored-form speed: `document_to_html` of a design of 20,000 nodes on 10 pages (5,000 texts with 3
// spans each, a theme of 200 tokens and 3 modes), and reading it back (`parse_html_with_theme` and
// insertion), beside Chromium's outerHTML of the same page and its parse with every element's style
// computed, in this run (html_writer_chromium.mjs, reported as manual time of the "chromium/" rows).
//
// Targets: writing at most twice Chromium's outerHTML; reading at most Chromium's parse and style.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "design-core/document/document.h"
#include "design-core/html/parse.h"
#include "design-core/html/writer.h"
#include "support/peer_timing.h"

namespace {

using namespace design_core;

// Each page has a root and 50 groups of 39 children, 1 + 50 × 40 = 2,001 nodes, so ten pages make
// 20,010. Ten children of each group are texts, 5,000 in all.
Document make_design() {
    Document doc;
    Theme theme;
    // Odd tokens are colours and even ones lengths, so the --t1 used by the groups below is a
    // colour.
    for (int i = 0; i < 200; ++i) theme.set("--t" + std::to_string(i), i % 2 ? "#336699" : std::to_string(i) + "px");
    for (const char* mode : {"dark", "dense", "print"}) {
        // Overrides every fourth token, 50 in each mode. These all have even numbers, so a length
        // in the base theme becomes a colour in the mode.
        for (int i = 0; i < 200; i += 4) theme.set_in_mode(mode, "--t" + std::to_string(i), "#112233");
    }
    doc.set_theme(theme);
    for (int page = 0; page < 10; ++page) {
        // Page 0 is used without being added, so this adds nine pages.
        if (page > 0) doc.add_page("Page " + std::to_string(page + 1), std::nullopt);
        NodeId root = doc.create("div", Style::parse("display: flex; flex-direction: column; gap: 8px"), Content::children());
        // Roots are set 1,500 apart along x, so page 3 starts at 4500.
        doc.attach_to_page(root, static_cast<std::size_t>(page), {float(page * 1500), 0});
        for (int g = 0; g < 50; ++g) {
            NodeId group = doc.create("section", Style::parse("padding: 12px; background-color: var(--t1)"),
                                      Content::children());
            doc.attach(group, root, std::nullopt, {});
            for (int c = 0; c < 39; ++c) {
                NodeId id;
                if (c < 10) {
                    // The "<", ">" and "&" in the text are characters and not markup, so the
                    // writer has to escape them and the reader has to turn them back.
                    id = doc.create("p", Style::parse("font-size: 14px; color: #222222"),
                                    Content::text("Some text with <markup> & a few words " + std::to_string(c)));
                    // The first two spans cross: "b" covers "Some" and "i" covers "me text with",
                    // sharing "me", so they cannot be written as two simply nested tags. The link
                    // runs over the ">" and the "&", which puts escaped characters inside a span.
                    doc.node_mut(id)->spans = {Span{"b", {}, {}, 0, 4}, Span{"i", {}, {}, 2, 14},
                                               Span{"a", {{"href", "/x"}}, Style::parse("color: red"), 20, 30}};
                } else {
                    id = doc.create("div", Style::parse("width: 20px; height: 20px"), Content::children());
                }
                doc.attach(id, group, std::nullopt, {});
            }
        }
    }
    return doc;
}

const Document& design() {
    static const Document doc = make_design();
    return doc;
}

// The arguments must stay the same as in BM_Write, or the byte count and Chromium's figures would
// describe a different text from the one being timed.
const std::string& stored() {
    static const std::string text = html::document_to_html(design(), {}, "Inter, sans-serif", "Bench", false);
    return text;
}

// Chromium's two times for the stored page, taken once.
std::pair<double, double> chromium_ms() {
    static const std::pair<double, double> ms = [] {
        // The first figure is for outerHTML and the second for parsing with styles. With fewer
        // than two, both become -1, which manual() takes as a failed run.
        const std::vector<double> figures =
            olvik::bench::peer_figures({OLVIK_HTML_WRITER_CHROMIUM_SCRIPT}, stored());
        return figures.size() >= 2 ? std::pair{figures[0], figures[1]} : std::pair{-1.0, -1.0};
    }();
    return ms;
}

void BM_Write(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = html::document_to_html(design(), {}, "Inter, sans-serif", "Bench", false);
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes"] = static_cast<double>(design().all_pages_in_order().size());
    state.counters["bytes"] = static_cast<double>(stored().size());
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        // The document is new in each iteration, so nodes do not pile up from one to the next. It
        // is also destroyed inside the loop, which makes its destruction part of the measured
        // time.
        auto [nodes, theme] = html::parse_html_with_theme(stored());
        Document doc;
        doc.set_theme(std::move(theme));
        insert_parsed(doc, std::nullopt, std::nullopt, Point{0, 0}, nodes);
        benchmark::DoNotOptimize(doc);
    }
}

// A negative time means there is no figure, and the row is then skipped with an error. Otherwise
// milliseconds become seconds, so 250 is reported as 0.25.
void manual(benchmark::State& state, double ms) {
    if (ms < 0) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

void BM_ChromiumOuterHtml(benchmark::State& state) { manual(state, chromium_ms().first); }
void BM_ChromiumRead(benchmark::State& state) { manual(state, chromium_ms().second); }

}  // namespace

BENCHMARK(BM_Write)->Name("document_to_html")->Unit(benchmark::kMillisecond);
// Manual time makes the library report Chromium's figure and not the moment it takes to hand it
// over.
BENCHMARK(BM_ChromiumOuterHtml)->Name("chromium/outerHTML")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Name("parse_html_with_theme+insert")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumRead)->Name("chromium/parse+style")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
