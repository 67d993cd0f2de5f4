// Opening and importing: a sealed 10,000-node design opened to a placed design (unsealed with the
// program's key costs, made ready with its stored HTML parsed, applied to an editor and laid out), with
// the stored HTML's parse timed on its own for its share; the apply on the UI thread alone; and a file import
// of a 2 MB page with 10 local sheets of 50 KB and 20 local fonts, split into the HTML import, the font loads
// and the rest (the importer's own code), beside Chromium loading the same page from its file.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "app/file/import.h"
#include "app/net/webfonts.h"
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
        auto key = design_file::FileKey::generate(passphrase, design_file::default_key_params);
        const std::string view = R"({"zoom":1.0,"pan_x":0.0,"pan_y":0.0,"page":0})", pages = R"(["Page 1"])";
        std::vector<design_file::EntryView> entries = {{"document.html", bytes_of(html)},
                                                       {"view.json", bytes_of(view)},
                                                       {"pages.json", bytes_of(pages)}};
        auto sealed = design_file::seal_entries(entries, *key);
        file.assign(sealed->data(), sealed->data() + sealed->size());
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
