// olvik-probe open FILE [--key]
//   opens a file as the windowed program does, against a documents list whose tabs are records, with no
//   document key set up: a sealed file asks the unlock dialog, answered with the key read from standard
//   input's first line with --key (cancelled without it). Prints the tab, the pages, the current
//   page, the camera, the roots and the notices.
// olvik-probe import PAGE [--fetch] [--paste]
//   imports a page as opening does (with --paste as pasted HTML: no folder); prints each imported node's
//   id with its style as CSS text, then the web fonts loaded.
#include <QApplication>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "app/disk/paths.h"
#include "app/documents/open.h"
#include "app/editor/editor.h"
#include "app/file/import.h"
#include "app/keys/installed.h"
#include "commands.h"
#include "fake_documents.h"
#include "qt_loop.h"

namespace probe {

namespace {

std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

void print_nodes(const std::vector<design_core::ParsedNode>& nodes) {
    std::function<void(const design_core::ParsedNode&)> walk = [&](const design_core::ParsedNode& node) {
        std::string id = "-";
        for (const auto& [name, value] : node.attributes)
            if (name == "id") id = value;
        if (!node.tag.empty())
            std::printf("%s#%s: %s\n", node.tag.c_str(), id.c_str(), node.style.to_css().c_str());
        if (auto* children = std::get_if<design_core::ParsedContent::Children>(&node.content.payload))
            for (const auto& child : children->nodes) walk(child);
    };
    for (const auto& node : nodes) walk(node);
}

}  // namespace

int open(const Arguments& arguments) {
    if (arguments.empty() || (arguments.size() != 1 && !(arguments.size() == 2 && arguments[1] == "--key"))) {
        std::fprintf(stderr, "usage: olvik-probe open FILE [--key]\n");
        return 2;
    }
    const std::string& path = arguments[0];
    olvik::testing::qt_application();
    olvik::keys::install_keyring(std::make_shared<olvik::keys::MemoryStore>());
    auto side = std::make_shared<olvik::testing::FakeDocuments>();
    side->keyring = olvik::keys::installed_keyring();
    side->open_window();
    // The key comes on standard input, never in the arguments, which every user of the machine can read.
    std::optional<std::string> key;
    if (arguments.size() == 2) {
        std::string line;
        std::getline(std::cin, line);
        key = std::move(line);
    }
    side->on_unlock = [key](olvik::testing::FakeDocuments::Unlock& unlock) {
        std::printf("unlock: \u201c%s\u201d is locked\n", unlock.name.c_str());
        if (key)
            unlock.attempt->submit(*key, false);
        else
            unlock.attempt->cancel();
    };
    auto task = olvik::documents::open_path(path, side);
    bool finished = false;
    task.start([&] { finished = true; });
    olvik::testing::run_until(
        [&] {
            // A wrong key ends the run: the dialog would ask again.
            for (const auto& unlock : side->unlocks)
                if (unlock.attempt->error() && !unlock.attempt->busy()) return true;
            return finished;
        },
        std::chrono::seconds(120));
    for (const auto& unlock : side->unlocks)
        if (unlock.attempt->error()) std::printf("unlock error: %s\n", unlock.attempt->error()->c_str());
    for (const auto& tab : side->tabs) {
        const olvik::Editor& editor = *tab.editor;
        std::printf("tab: d%llu \u201c%s\u201d%s\n", static_cast<unsigned long long>(tab.id),
                    editor.title().c_str(), side->front_tab == tab.id ? " (front)" : "");
        std::printf("path: %s\n", editor.path ? olvik::file::display(editor.path->string()).c_str() : "none");
        std::string pages;
        for (const auto& page : editor.document.pages()) pages += (pages.empty() ? "" : ", ") + page.name;
        std::printf("pages: %s\ncurrent page: %zu\n", pages.c_str(), editor.document.current_page());
        std::printf("camera: zoom %s pan %s %s\n", number(editor.camera.zoom).c_str(),
                    number(editor.camera.pan_x).c_str(), number(editor.camera.pan_y).c_str());
        std::printf("roots: %zu\nkey: %s\nunsaved: %s\n", editor.document.roots().size(),
                    editor.key_slot ? "yes" : "no",
                    editor.document.version() != editor.saved_revision ? "yes" : "no");
        for (const auto& font : editor.web_fonts)
            std::printf("font: %s / %s\n", font.family.c_str(), font.name.c_str());
    }
    for (const auto& notice : side->notices) std::printf("notice: %s\n", notice.text.c_str());
    return finished ? 0 : 1;
}

int import_page(const Arguments& arguments) {
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: olvik-probe import PAGE [--fetch] [--paste]\n");
        return 2;
    }
    bool fetch = false, paste = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--fetch")
            fetch = true;
        else if (arguments[i] == "--paste")
            paste = true;
        else {
            std::fprintf(stderr, "olvik-probe import: unknown option %s\n", arguments[i].c_str());
            return 2;
        }
    }
    const std::string& path = arguments[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "could not read %s\n", path.c_str());
        return 1;
    }
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::string> base = paste ? std::nullopt : olvik::file::base_folder(path);
    olvik::file::PageImport page =
        olvik::file::import_page(html, base, olvik::file::PagePlacement::Page, fetch);
    print_nodes(page.nodes);
    for (const auto& font : page.fonts)
        std::printf("font: %s / %s, %zu bytes, %s\n", font.family.c_str(), font.name.c_str(),
                    font.data ? font.data->size() : 0,
                    font.ranges ? (std::to_string(font.ranges->size()) + " ranges").c_str() : "no ranges");
    return 0;
}

}  // namespace probe
