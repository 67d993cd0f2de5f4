// Oracle: the editor's text layout against headless Chromium. app-editor-text-oracle FOLDER...
// Each folder holds page.html, a body of paragraphs styled inline; the paragraphs are built through
// design-core as canvas roots of an editor and laid out by ensure_layout with the installed fonts, and
// each paragraph's line count and widest line (within 1/64 px) must equal Chromium's.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "qt_loop.h"

namespace {

// Runs one node command over all the pages, then lays out each page's paragraphs in an editor of
// its own and compares them by index with the JSON the command printed. A folder's position on the
// command line pairs its page with an entry in that JSON, which is why the page list and the
// command arguments are filled in the same loop. The exit status is 2 without folders, 1 when a
// page or the command fails or a paragraph differs, and 0 when they agree.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Text without both plain body tags comes back whole, so a bare fragment is read as it is. The 6
// skips the opening tag itself.
std::string body_of(const std::string& html) {
    const std::size_t open = html.find("<body>");
    const std::size_t close = html.find("</body>");
    if (open == std::string::npos || close == std::string::npos) return html;
    return html.substr(open + 6, close - open - 6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: app-editor-text-oracle FOLDER...\n");
        return 2;
    }
    olvik::testing::qt_application();
    std::vector<std::filesystem::path> pages;
    std::string command = "node '" OLVIK_TEXT_LINES_SCRIPT "'";
    for (int i = 1; i < argc; ++i) {
        pages.push_back(std::filesystem::path(argv[i]) / "page.html");
        command += " '" + pages.back().string() + "'";
    }
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        // A non-zero exit drops what was read, so a partial answer does not reach the parser. A
        // failed popen leaves the output empty too, and both end in the message below.
        if (pclose(pipe) != 0) output.clear();
    }
    if (output.empty()) {
        std::fprintf(stderr, "Chromium could not be run\n");
        return 1;
    }
    const nlohmann::json chromium = nlohmann::json::parse(output);
    int failures = 0, paragraphs = 0;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        // A new editor for each page keeps the roots of earlier pages out of this layout.
        olvik::EditorHandle editor = olvik::Editor::create();
        auto parsed = design_core::testing::read_html_fragment(body_of(read(pages[page])));
        if (!parsed) {
            std::fprintf(stderr, "%s: %s\n", pages[page].c_str(), parsed.error().c_str());
            return 1;
        }
        auto roots = design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                    design_core::ops::InsertMode::Append, parsed.value(), {0, 0});
        editor->ensure_layout();
        const auto& expected = chromium[page];
        // Paragraphs are paired by index, so unequal counts would not line up. Such a page adds
        // one failure and nothing to the paragraph total.
        if (!roots || roots->size() != expected.size()) {
            std::fprintf(stderr, "%s: %zu paragraphs here, %zu in Chromium\n", pages[page].c_str(),
                         roots ? roots->size() : 0, expected.size());
            ++failures;
            continue;
        }
        for (std::size_t i = 0; i < roots->size(); ++i) {
            ++paragraphs;
            const design_core::LayoutBox* box = editor->layout->get((*roots)[i]);
            if (!box || !box->text) {
                std::fprintf(stderr, "%s paragraph %zu: no text box\n", pages[page].c_str(), i + 1);
                ++failures;
                continue;
            }
            const auto& lines = box->text->layout->lines;
            // Starting from 0 gives a paragraph without lines a width of 0.
            float widest = 0;
            for (const auto& line : lines) widest = std::max(widest, line.width);
            const int want_lines = expected[i]["lines"].get<int>();
            const double want_widest = expected[i]["widest"].get<double>();
            // Both conditions must hold. 1/64 is 0.015625, so widths of 100.01 and 100.00 agree,
            // while 100.02 and 100.00 do not.
            const bool ok = int(lines.size()) == want_lines && std::fabs(widest - want_widest) <= 1.0 / 64;
            std::printf("%s %s paragraph %zu: lines %zu (Chromium %d), widest %.4f (Chromium %.4f)\n",
                        ok ? "ok  " : "FAIL", pages[page].parent_path().filename().c_str(), i + 1, lines.size(),
                        want_lines, widest, want_widest);
            if (!ok) ++failures;
        }
    }
    std::printf("%d of %d paragraphs differ\n", failures, paragraphs);
    return failures == 0 ? 0 : 1;
}
