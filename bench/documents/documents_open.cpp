// Opening and importing: a sealed 10,000-node design opened to a placed design (unsealed with the
// program's key costs, made ready with its stored HTML parsed, applied to an editor and laid out), with
// the stored HTML's parse timed on its own for its share; the apply on the UI thread alone; and a file import
// of a 2 MB page with 10 local sheets of 50 KB and 20 local fonts, split into the HTML import, the font loads
// and the rest (the importer's own code), beside Chromium loading the same page from its file.
// A large design, 100 artboards of 499 layers (50,000 layers), opened to its first frame: unsealed,
// made ready, applied to an editor, the artboards in the 1440×900 window at the first artboard laid out and
// painted, each step timed; then the rest laid out in the frames' slices, the longest slice and their sum
// reported; with the resident memory the open added per layer and the heap each step kept in use (the opened
// file's entries, the parsed document, the editor's copy, the layout's boxes and text leaves, the frame);
// beside Chromium loading the same stored HTML from its file to its first paint. Target: under 1 s to the
// first frame, no slice after it over 50 ms.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>

#include <malloc.h>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "app/file/import.h"
#include "app/net/webfonts.h"
#include "app/paint/painter.h"
#include "app/paint/scene.h"
#include "design-core/html/parse.h"
#include "design-core/html/writer.h"
#include "design-core/import/import.h"
#include "design-core/import/urls.h"
#include "design-core/ops/insert.h"
#include "design-file/container.h"
#include "images/svg.h"
#include "support/offscreen_application.h"

namespace {

namespace fs = std::filesystem;

QCoreApplication& application() {
    return olvik::bench::offscreen_application<QApplication>("bench-documents_open");
}

constexpr const char* passphrase = "bench document key";

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// 527 cards of 19 nodes each (10,013 nodes) on the canvas, written in the stored form and sealed.
// A design file holding the stored form `html` on one page, sealed under the bench's passphrase.
std::vector<std::uint8_t> sealed_file(const std::string& html) {
    auto key = design_file::FileKey::generate(passphrase, design_file::default_key_params);
    const std::string view = R"({"zoom":1.0,"pan_x":0.0,"pan_y":0.0,"page":0})", pages = R"(["Page 1"])";
    std::vector<design_file::EntryView> entries = {{"document.html", bytes_of(html)},
                                                   {"view.json", bytes_of(view)},
                                                   {"pages.json", bytes_of(pages)}};
    auto sealed = design_file::seal_entries(entries, *key);
    return std::vector<std::uint8_t>(sealed->data(), sealed->data() + sealed->size());
}

struct SealedDesign {
    std::string html;
    std::vector<std::uint8_t> file;
    std::size_t nodes = 0;

    SealedDesign() {
        design_core::Document document;
        for (int card = 0; card < 527; ++card) {
            std::string markup =
                "<div style=\"display: flex; flex-direction: column; width: 320px; padding: 16px; gap: 8px; "
                "background-color: #f3f4f6; border-radius: 12px\">";
            for (int row = 0; row < 6; ++row)
                markup +=
                    "<div style=\"display: flex; gap: 4px\"><p style=\"font-size: 14px; color: "
                    "#111827\">Row " +
                    std::to_string(row) + "</p><span style=\"color: #6b7280\">detail</span></div>";
            markup += "</div>";
            design_core::Point at{static_cast<float>(card % 25) * 400, static_cast<float>(card / 25) * 400};
            (void)design_core::ops::insert_html(document, std::nullopt, design_core::ops::InsertMode::Append,
                                                markup, at);
        }
        nodes = document.nodes().size();
        html = design_core::html::document_to_html(document, {}, "Inter", "Bench", false);
        file = sealed_file(html);
    }
};

SealedDesign& sealed_design() {
    static SealedDesign design;
    return design;
}

void Open_SealedDesignToPlacedDesign(benchmark::State& state) {
    application();
    SealedDesign& design = sealed_design();
    for (auto _ : state) {
        auto opened = design_file::open_with_passphrase(design.file, passphrase);
        auto prepared = olvik::file::prepare_bundle(std::move(opened.value().bundle));
        olvik::EditorHandle editor = olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
        olvik::file::apply_bundle(*editor, "/tmp/bench.olvik", std::move(prepared.value()),
                                  std::move(opened.value().key), 0);
        editor->ensure_layout();
        benchmark::DoNotOptimize(editor->document.roots().size());
    }
    state.counters["nodes"] = static_cast<double>(design.nodes);
}
BENCHMARK(Open_SealedDesignToPlacedDesign)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void Open_StoredHtmlParse(benchmark::State& state) {
    SealedDesign& design = sealed_design();
    for (auto _ : state)
        benchmark::DoNotOptimize(design_core::html::parse_html_with_theme(design.html).first.size());
    state.counters["bytes"] = static_cast<double>(design.html.size());
}
BENCHMARK(Open_StoredHtmlParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void Open_Unseal(benchmark::State& state) {
    SealedDesign& design = sealed_design();
    for (auto _ : state)
        benchmark::DoNotOptimize(design_file::open_with_passphrase(design.file, passphrase).ok());
}
BENCHMARK(Open_Unseal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The UI thread's share: the prepared design (parsed in the background) put into an editor, layout not
// included.
void Open_ApplyBundle(benchmark::State& state) {
    application();
    SealedDesign& design = sealed_design();
    auto opened = design_file::open_with_passphrase(design.file, passphrase);
    const auto& key = opened.value().key;
    for (auto _ : state) {
        state.PauseTiming();
        auto again = design_file::open_with_passphrase(design.file, passphrase);
        auto prepared = olvik::file::prepare_bundle(std::move(again.value().bundle));
        olvik::EditorHandle editor = olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
        state.ResumeTiming();
        olvik::file::apply_bundle(*editor, "/tmp/bench.olvik", std::move(prepared.value()), key.copy(), 0);
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Open_ApplyBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- A large design opened to its first frame ----

// Resident memory of this process, in KiB.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// 100 artboards of 499 layers each (the artboard, 166 cards of a label and a detail), ten to a row.
struct LargeDesign {
    std::string html;
    std::vector<std::uint8_t> file;
    std::size_t layers = 0;

    LargeDesign() {
        design_core::Document document;
        for (int board = 0; board < 100; ++board) {
            std::string markup =
                "<div style=\"display: flex; flex-wrap: wrap; align-content: flex-start; gap: 6px; padding: 12px; "
                "width: 1200px; height: 1400px; background-color: #ffffff\">";
            for (int card = 0; card < 166; ++card)
                markup += "<div style=\"width: 130px; padding: 4px; border-radius: 6px; background-color: #eef2f7; "
                          "box-shadow: 0 1px 3px rgba(0, 0, 0, 0.2)\"><p style=\"font-size: 12px; color: #111827\">Card " +
                          std::to_string(card) + "</p><span style=\"font-size: 10px; color: #6b7280\">detail</span></div>";
            markup += "</div>";
            design_core::Point at{static_cast<float>(board % 10) * 1300, static_cast<float>(board / 10) * 1500};
            (void)design_core::ops::insert_html(document, std::nullopt, design_core::ops::InsertMode::Append,
                                                markup, at);
        }
        layers = document.nodes().size();
        html = design_core::html::document_to_html(document, {}, "Inter", "Bench", false);
        file = sealed_file(html);
    }
};

LargeDesign& large_design() {
    static LargeDesign design;
    return design;
}

// The heap this process holds in use, in KiB: what a step keeps, whatever freed memory it reused.
long heap_in_use_kib() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

double ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The design opened to its first frame, the steps' medians as counters (ms), and the memory the open
// added once the frame is painted, in KiB per layer (the last iteration's, its editor still alive).
void Open_LargeDesignToFirstFrame(benchmark::State& state) {
    application();
    LargeDesign& design = large_design();
    std::vector<double> unseal, prepare, apply, layout, paint, rest, longest_slice;
    // The window of the first frame, in canvas units (the stored camera: zoom 1, no pan).
    const design_core::Rect window{0, 0, 1440, 900};
    constexpr float slice_ms = 10;
    double rss_per_layer = 0;
    // What each step added to the heap in use, in KiB (the last iteration's): the first frame with its layout in
    // view, and the whole layout once the rest is laid out.
    long heap_entries = 0, heap_document = 0, heap_editor = 0, heap_layout = 0, heap_frame = 0;
    for (auto _ : state) {
        const long before = resident_kib(), heap_before = heap_in_use_kib();
        const auto t0 = std::chrono::steady_clock::now();
        auto opened = design_file::open_with_passphrase(design.file, passphrase);
        const auto t1 = std::chrono::steady_clock::now();
        const long unsealed = heap_in_use_kib();
        auto prepared = olvik::file::prepare_bundle(std::move(opened.value().bundle));
        const auto t2 = std::chrono::steady_clock::now();
        const long parsed = heap_in_use_kib();
        olvik::EditorHandle editor = olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
        olvik::file::apply_bundle(*editor, "/tmp/bench.olvik", std::move(prepared.value()),
                                  std::move(opened.value().key), 0);
        const auto t3 = std::chrono::steady_clock::now();
        const long applied = heap_in_use_kib();
        editor->ensure_layout_for_view(window, slice_ms);
        const auto t4 = std::chrono::steady_clock::now();
        QImage frame(1440, 900, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        {
            olvik::paint::QPainterScene scene(frame, 1, nullptr, &olvik::process_text_system());
            olvik::paint::Painter painter(editor->document, *editor->layout, scene);
            painter.images = &editor->images;
            painter.viewport = olvik::paint::Rect{0, 0, 1440, 900};
            for (design_core::NodeId root : editor->document.roots()) painter.paint_node(root, 1.0f);
        }
        const auto t5 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(frame.constBits());
        const long painted = heap_in_use_kib();
        // The frames after the first lay out the rest, a slice each.
        double slices = 0, slowest = 0;
        for (bool waiting = true; waiting;) {
            const auto s0 = std::chrono::steady_clock::now();
            waiting = editor->ensure_layout_for_view(window, slice_ms);
            const double spent = ms_between(s0, std::chrono::steady_clock::now());
            slices += spent;
            slowest = std::max(slowest, spent);
        }
        const long laid_out = heap_in_use_kib();
        rest.push_back(slices);
        longest_slice.push_back(slowest);
        unseal.push_back(ms_between(t0, t1));
        prepare.push_back(ms_between(t1, t2));
        apply.push_back(ms_between(t2, t3));
        layout.push_back(ms_between(t3, t4));
        paint.push_back(ms_between(t4, t5));
        rss_per_layer = double(resident_kib() - before) / double(std::max<std::size_t>(design.layers, 1));
        heap_entries = unsealed - heap_before;
        heap_document = parsed - unsealed;
        heap_editor = applied - parsed;
        heap_layout = laid_out - applied;
        heap_frame = painted - applied;
        state.SetIterationTime(ms_between(t0, t5) / 1000.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["layers"] = double(design.layers);
    state.counters["unseal_ms"] = median(unseal);
    state.counters["prepare_ms"] = median(prepare);
    state.counters["apply_ms"] = median(apply);
    state.counters["layout_ms"] = median(layout);
    state.counters["paint_ms"] = median(paint);
    state.counters["rest_layout_ms"] = median(rest);
    state.counters["longest_slice_ms"] = median(longest_slice);
    state.counters["rss_kib_per_layer"] = rss_per_layer;
    state.counters["heap_entries_mib"] = double(heap_entries) / 1024;
    state.counters["heap_document_mib"] = double(heap_document) / 1024;
    state.counters["heap_editor_mib"] = double(heap_editor) / 1024;
    state.counters["heap_layout_mib"] = double(heap_layout) / 1024;
    state.counters["heap_frame_mib"] = double(heap_frame) / 1024;
    state.counters["rss_mib"] = double(resident_kib()) / 1024;
}
BENCHMARK(Open_LargeDesignToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Chromium loading the large design's stored HTML from its file to its first paint after the load (one
// browser per run, the fastest of three loads), with the resident memory of all its processes after it
// (the node process that drives it left out).
void Open_LargeDesignChromiumLoad(benchmark::State& state) {
    LargeDesign& design = large_design();
    const fs::path folder = "/tmp/olvik-bench-documents-open-large";
    fs::create_directories(folder);
    const fs::path page = folder / "design.html";
    std::ofstream(page) << design.html;
    const std::string script = (folder / "chromium_load.mjs").string();
    std::ofstream(script)
        << "import { readdirSync, readFileSync } from 'node:fs';\n"
           "import { chromium } from '" OLVIK_SOURCE_DIR
           "/node_modules/playwright-core/index.mjs';\n"
           "const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: "
           "['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', "
           "'--disable-component-update', '--disable-sync', '--no-first-run'] });\n"
           "const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });\n"
           "const times = [];\nfor (let i = 0; i < 3; i++) { const t = Date.now(); await page.goto('file://"
        << page.string()
        << "', { waitUntil: 'load' }); await page.evaluate(() => new Promise((done) => "
           "requestAnimationFrame(() => requestAnimationFrame(done)))); times.push(Date.now() - t); }\n"
           "const parents = new Map(), rss = new Map();\n"
           "for (const name of readdirSync('/proc')) { if (!/^\\d+$/.test(name)) continue; try {\n"
           "  const status = readFileSync(`/proc/${name}/status`, 'utf8');\n"
           "  parents.set(Number(name), Number(/PPid:\\s+(\\d+)/.exec(status)[1]));\n"
           "  const kib = /VmRSS:\\s+(\\d+)/.exec(status); rss.set(Number(name), kib ? Number(kib[1]) : 0); } catch {} }\n"
           "const root = process.pid; let total = 0;\n"
           "for (const [pid, kib] of rss) { if (pid === root) continue; let at = pid;\n"
           "  while (at > 1 && at !== root) at = parents.get(at) ?? 0; if (at === root) total += kib; }\n"
           "console.log(Math.min(...times), total); await browser.close();\n";
    for (auto _ : state) {
        std::string out;
        if (std::FILE* pipe = popen(("node '" + script + "'").c_str(), "r")) {
            char buffer[64];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        if (out.empty()) {
            state.SkipWithError("node, playwright-core and /usr/bin/chromium are needed");
            break;
        }
        state.SetIterationTime(std::atof(out.c_str()) / 1000.0);
        const std::size_t space = out.find(' ');
        if (space != std::string::npos) state.counters["rss_mib"] = std::atof(out.c_str() + space + 1) / 1024;
    }
    state.counters["bytes"] = double(design.html.size());
    if (!std::getenv("OLVIK_KEEP_BENCH_FILES")) fs::remove_all(folder);
}
BENCHMARK(Open_LargeDesignChromiumLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// ---- A page import from a folder ----

struct LocalSite {
    fs::path folder = "/tmp/olvik-bench-documents-open";
    fs::path page = folder / "page.html";
    std::string html;

    LocalSite() {
        fs::create_directories(folder / "css");
        fs::create_directories(folder / "fonts");
        std::string head;
        for (int sheet = 0; sheet < 10; ++sheet) {
            std::string css;
            for (int rule = 0; css.size() < 50'000; ++rule)
                css += ".s" + std::to_string(sheet) + "-" + std::to_string(rule) +
                       " { padding: 4px 8px; margin: 0 0 4px; color: #334155; border-bottom: 1px solid "
                       "#e2e8f0 }\n";
            std::ofstream(folder / "css" / ("sheet" + std::to_string(sheet) + ".css")) << css;
            head += "<link rel=stylesheet href=\"css/sheet" + std::to_string(sheet) + ".css?v=1\">";
        }
        const char* faces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
        head += "<style>";
        for (int font = 0; font < 20; ++font) {
            const std::string name = "f" + std::to_string(font) + ".ttf";
            std::error_code ignored;
            fs::copy_file(faces[font % 4], folder / "fonts" / name, fs::copy_options::overwrite_existing,
                          ignored);
            head +=
                "@font-face { font-family: Face" + std::to_string(font) + "; src: url(fonts/" + name + "); }";
        }
        head += "</style>";
        std::string body;
        for (int row = 0; body.size() < 2'000'000; ++row)
            body += "<div class=\"s" + std::to_string(row % 10) + "-" + std::to_string(row % 40) +
                    "\"><span>Row " + std::to_string(row) + "</span> a line of imported page text</div>\n";
        html = "<!doctype html><html><head>" + head + "</head><body>" + body + "</body></html>";
        std::ofstream(page) << html;
    }
};

LocalSite& local_site() {
    static LocalSite site;
    return site;
}

void Import_PageFile(benchmark::State& state) {
    LocalSite& site = local_site();
    for (auto _ : state)
        benchmark::DoNotOptimize(olvik::file::read_page_file(site.page.string(), false).ok());
}
BENCHMARK(Import_PageFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The HTML import's share, with the same loader.
void Import_HtmlImportOnly(benchmark::State& state) {
    LocalSite& site = local_site();
    for (auto _ : state) {
        design_core::import::ImportOptions options;
        options.loader =
            olvik::file::page_loader(site.folder.string(), {}, std::make_shared<olvik::file::FontRanges>());
        options.page_import = true;
        benchmark::DoNotOptimize(design_core::import::import(site.html, options).nodes.size());
    }
}
BENCHMARK(Import_HtmlImportOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The importer's own steps around the HTML import: the bounded read with its UTF-8 check, and the URL
// rewrite of the imported trees.
void Import_OwnSteps(benchmark::State& state) {
    LocalSite& site = local_site();
    design_core::import::ImportOptions options;
    options.loader =
        olvik::file::page_loader(site.folder.string(), {}, std::make_shared<olvik::file::FontRanges>());
    options.page_import = true;
    std::vector<design_core::ParsedNode> roots =
        design_core::import::import(site.html, options).for_canvas_as(false);
    for (auto _ : state) {
        auto bytes = olvik::file::read_bounded(site.page.string(), olvik::file::design_file_limit);
        benchmark::DoNotOptimize(olvik::images::is_utf8(bytes.value()));
        std::string text(bytes.value().begin(), bytes.value().end());
        benchmark::DoNotOptimize(text.size());
        state.PauseTiming();
        auto copy = roots;
        state.ResumeTiming();
        design_core::import::rewrite_urls(copy, design_core::import::absolutize_urls(site.folder));
        benchmark::DoNotOptimize(copy.size());
        state.PauseTiming();
        copy.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(Import_OwnSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The font loads' share.
void Import_FontsOnly(benchmark::State& state) {
    LocalSite& site = local_site();
    design_core::import::ImportOptions options;
    options.loader =
        olvik::file::page_loader(site.folder.string(), {}, std::make_shared<olvik::file::FontRanges>());
    options.page_import = true;
    const auto faces = design_core::import::import(site.html, options).font_faces;
    for (auto _ : state)
        benchmark::DoNotOptimize(olvik::webfonts::download(faces, site.folder.string(), {}, false).size());
}
BENCHMARK(Import_FontsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Chromium loading the same page from its file, sheets and fonts included (one browser per run).
void Import_ChromiumLoad(benchmark::State& state) {
    LocalSite& site = local_site();
    const std::string script = site.folder.string() + "/chromium_load.mjs";
    std::ofstream(script)
        << "import { chromium } from '" OLVIK_SOURCE_DIR
           "/node_modules/playwright-core/index.mjs';\n"
           "const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: "
           "['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', "
           "'--disable-component-update', '--disable-sync', '--no-first-run'] });\n"
           "const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });\n"
           "await page.goto('file://"
        << site.page.string()
        << "');\nconst times = [];\nfor (let i = 0; i < 3; i++) { const t = Date.now(); "
           "await page.goto('file://"
        << site.page.string()
        << "', { waitUntil: 'load' }); await page.evaluate(() => document.fonts.ready.then(() => "
           "document.body.offsetHeight)); times.push(Date.now() - t); }\n"
           "console.log(Math.min(...times)); await browser.close();\n";
    for (auto _ : state) {
        std::string out;
        if (std::FILE* pipe = popen(("node '" + script + "'").c_str(), "r")) {
            char buffer[64];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            pclose(pipe);
        }
        if (out.empty()) {
            state.SkipWithError("node, playwright-core and /usr/bin/chromium are needed");
            break;
        }
        state.SetIterationTime(std::atof(out.c_str()) / 1000.0);
    }
}
BENCHMARK(Import_ChromiumLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
