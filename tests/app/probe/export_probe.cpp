// `html-export FILE.html OUT.html [--layer CELL]`: the page (stored-form HTML) exported as one standalone
// HTML file, of the data-cell layer when given, else of every artboard; pictures named by file path or data
// URL are embedded. `font-face FONT --family F`: the @font-face rule the export writes for that font file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/export/html_export.h"
#include "commands.h"
#include "paint_fixture.h"

namespace probe {

namespace {

std::optional<std::string> option(const Arguments& arguments, std::string_view name) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) return arguments[i + 1];
    }
    return std::nullopt;
}

}  // namespace

int html_export(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe html-export FILE.html OUT.html [--layer CELL]\n");
        return 2;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", arguments[0].c_str());
        return 1;
    }
    std::stringstream html;
    html << in.rdbuf();
    auto page = olvik::testing::lay_out_page(html.str());
    if (!page.ok()) {
        std::fprintf(stderr, "%s\n", page.error().c_str());
        return 1;
    }
    olvik::images::ImageStore store;
    std::vector<olvik::WebFont> fonts;
    olvik::exports::HtmlExportSource source{page.value()->document, store, fonts, olvik::testing::kPaintFamily};
    olvik::exports::HtmlExport exported = [&] {
        if (auto cell = option(arguments, "--layer")) {
            if (auto id = olvik::testing::find_cell(page.value()->document, *cell)) {
                return olvik::exports::HtmlExport::of_layer(source, *id);
            }
        }
        return olvik::exports::HtmlExport::artboards(source, page.value()->document.roots(), "Export");
    }();
    std::string out = std::move(exported).build();
    std::ofstream(arguments[1], std::ios::binary) << out;
    return 0;
}

int font_face(const Arguments& arguments) {
    auto family = option(arguments, "--family");
    if (arguments.empty() || !family) {
        std::fprintf(stderr, "usage: olvik-probe font-face FONT --family F\n");
        return 2;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: cannot be read\n", arguments[0].c_str());
        return 1;
    }
    std::vector<olvik::WebFont> fonts = {
        olvik::WebFont{*family, *family, std::nullopt, design_core::Shared<std::vector<std::uint8_t>>::make(std::move(bytes))}};
    std::string page = olvik::exports::with_font_faces("<head>" + *family + "</head>", fonts);
    std::size_t start = page.find("@font-face"), end = page.find("}\n", start);
    if (start == std::string::npos || end == std::string::npos) return 1;
    std::string rule = page.substr(start, end + 1 - start);
    // The font bytes are left out: the rule's other parts are what a reader checks.
    std::size_t data = rule.find(";base64,"), close = rule.find(')', data);
    if (data != std::string::npos && close != std::string::npos) rule.replace(data + 8, close - data - 8, "…");
    std::printf("%s\n", rule.c_str());
    return 0;
}

}  // namespace probe
