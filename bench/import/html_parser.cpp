// HTML parser speed: a page of 5,000 elements and a 10 MB page, parsed into the import tree; and, for the
// same texts, Chromium's DOMParser.parseFromString measured in this run (html_parser_chromium.mjs,
// reported as manual time of the "chromium/" rows).
//
// Target: at most half of Chromium's time on both pages.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design-core/import/html_parser.h"

namespace {

// A fixed seed gives a fixed sequence: from 42 the first state is 1250496027. `n` must not be
// zero.
struct Lcg {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    }
};

// One section of a typical content page: headings, paragraphs with inline markup and references, lists,
// links, images and attributes. About 25 elements.
void append_section(std::string& out, Lcg& rng, int& elements) {
    // One word holds a two-byte UTF-8 character, so the parser also meets text that is not plain
    // ASCII.
    static const char* words[] = {"trail", "glacier", "ridge", "lake", "caf\xC3\xA9", "guide", "season", "route"};
    auto text = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) {
            t += words[rng.below(8)];
            // The second draw happens when the first is not 0, so the number of draws per word
            // varies. The two entities make the parser decode references within text.
            t += rng.below(10) == 0 ? " &amp; " : rng.below(12) == 0 ? " &mdash; " : " ";
        }
        return t;
    };
    // `elements` still holds the count from before this section, which gives the section a data-id
    // of its own.
    out += "<section class=\"block s" + std::to_string(rng.below(50)) + "\" data-id=\"" + std::to_string(elements) +
           "\">\n  <h2 class=\"title\">" + text(4) + "</h2>\n";
    elements += 2;
    // `n` is drawn once, in the loop's initialiser; in the condition it would be drawn again on
    // each pass. It gives 2 to 4 paragraphs of four elements: p, a, strong and em.
    for (int p = 0, n = 2 + rng.below(3); p < n; ++p) {
        out += "  <p>" + text(8) + "<a href=\"/page/" + std::to_string(rng.below(1000)) + "?a=1&amp;b=2\">" + text(2) +
               "</a> " + text(6) + "<strong>" + text(2) + "</strong> <em>" + text(3) + "</em>.</p>\n";
        elements += 4;
    }
    out += "  <ul class=\"list\">\n";
    ++elements;
    for (int i = 0, n = 3 + rng.below(4); i < n; ++i) {
        out += "    <li><span class=\"icon\"></span>" + text(3) + "</li>\n";
        elements += 2;
    }
    out += "  </ul>\n  <div class=\"media\"><img src=\"/img/" + std::to_string(rng.below(100)) +
           ".jpg\" alt=\"" + text(2) + "\" width=\"640\" height=\"480\"><br></div>\n</section>\n";
    // The count is kept by hand, so a change to the markup must change these additions too. A
    // section adds between 20 elements (2 + 8 + 1 + 6 + 3) and 34 (2 + 16 + 1 + 12 + 3).
    elements += 3;
}

// `target` is a number of elements or of bytes, depending on `by_elements`. Whole sections are
// added until it is reached, so the page usually runs a little over: from a count of 4,999, one
// more section can bring it to 5,033.
std::string page_with(bool by_elements, std::size_t target) {
    Lcg rng{42};
    std::string out =
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Bench page</title>"
        "<style>body{margin:0}</style></head><body>\n<main id=\"content\">\n";
    int elements = 8;
    while (by_elements ? static_cast<std::size_t>(elements) < target : out.size() < target) append_section(out, rng, elements);
    out += "</main>\n</body></html>";
    return out;
}

const std::string& page_5000_elements() {
    static const std::string page = page_with(true, 5000);
    return page;
}

const std::string& page_10_mb() {
    static const std::string page = page_with(false, 10u << 20);
    return page;
}

// The benchmark argument picks the page here and the time in chromium_ms(), so both must keep the
// order small, then large.
const std::string& page_of(std::int64_t which) { return which == 0 ? page_5000_elements() : page_10_mb(); }

void BM_Parse(benchmark::State& state) {
    const std::string& page = page_of(state.range(0));
    for (auto _ : state) {
        auto parsed = design_core::import::HtmlParser::parse(page);
        benchmark::DoNotOptimize(parsed.dom.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    // Parses once more after the loop, so that counting the nodes is not timed.
    state.counters["nodes"] = static_cast<double>(design_core::import::HtmlParser::parse(page).dom.size());
}

// Chromium's times for both pages, taken once in one browser and handed out as manual time.
const std::vector<double>& chromium_ms() {
    // Both Chromium rows share this one run. If the script fails, the vector stays empty, and that
    // empty result is remembered as well.
    static const std::vector<double> ms = [] {
        std::vector<double> out;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("html-parser-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before the script opens it.
        std::ofstream(dir / "small.html", std::ios::binary) << page_5000_elements();
        std::ofstream(dir / "large.html", std::ios::binary) << page_10_mb();
        const std::string command = "node '" OLVIK_HTML_CHROMIUM_BENCH_SCRIPT "' '" + (dir / "small.html").string() +
                                    "' '" + (dir / "large.html").string() + "' > '" + (dir / "ms.txt").string() + "'";
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(dir / "ms.txt");
            // Reads numbers until one fails to parse or the file ends; the caller checks that
            // there are two.
            for (double v; in >> v;) out.push_back(v);
        }
        // Runs after success and failure alike, and the block above has closed ms.txt by then.
        std::filesystem::remove_all(dir);
        return out;
    }();
    return ms;
}

void BM_Chromium(benchmark::State& state) {
    const std::vector<double>& ms = chromium_ms();
    if (ms.size() != 2) {
        state.SkipWithError("Chromium could not be run");
        return;
    }
    // The script's figures are in milliseconds and SetIterationTime takes seconds.
    for (auto _ : state) state.SetIterationTime(ms[static_cast<std::size_t>(state.range(0))] / 1000.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_of(state.range(0)).size()));
}

}  // namespace

// Argument 0: the page of 5,000 elements; 1: the 10 MB page.
BENCHMARK(BM_Parse)->Name("parse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// One iteration is enough, as more would only report the same stored figure again.
BENCHMARK(BM_Chromium)
    ->Name("chromium/parseFromString")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
