// olvik-probe load FILE
//   loads a design as a headless run does: the document key from the store the start-up chooses (the
//   desktop keyring for a .olvik file), then the blocking load; prints the pages, the current page,
//   the camera, the canvas colour, the fonts and the images, or "could not open FILE: message".
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "app/file/read.h"
#include "app/keys/installed.h"
#include "commands.h"

namespace probe {

int load(const Arguments& arguments) {
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: olvik-probe load FILE\n");
        return 2;
    }
    const std::string& path = arguments[0];
    auto keyring = olvik::keys::Keyring::install(olvik::keys::choose_store(true, path));
    auto key = keyring->current();
    auto loaded = olvik::file::load_blocking(path, key ? &key->passphrase : nullptr);
    if (!loaded.ok()) {
        std::fprintf(stderr, "could not open %s: %s\n", path.c_str(), loaded.error().c_str());
        return 1;
    }
    if (auto* page = std::get_if<olvik::file::Contents::Html>(&loaded.value())) {
        std::printf("page: %zu bytes of HTML\n", page->text.size());
        return 0;
    }
    const auto& design = std::get<olvik::file::LoadedDesign>(loaded.value());
    const auto& prepared = design.prepared;
    std::string pages;
    for (const auto& page : prepared.document.pages()) pages += (pages.empty() ? "" : ", ") + page.name;
    std::printf("pages: %s\n", pages.c_str());
    if (prepared.view && prepared.view->is_object()) {
        const auto& view = *prepared.view;
        auto number = [&](const char* key) { return view.contains(key) ? view[key].dump() : std::string("none"); };
        std::printf("page: %s\ncamera: zoom %s pan %s %s\n", number("page").c_str(), number("zoom").c_str(),
                    number("pan_x").c_str(), number("pan_y").c_str());
    }
    // The colour as the file wrote it, when the design took it.
    const bool canvas = prepared.document.canvas_color() && prepared.view && prepared.view->is_object() &&
                        prepared.view->contains("canvas") && prepared.view->at("canvas").is_string();
    std::printf("canvas: %s\n", canvas ? prepared.view->at("canvas").get<std::string>().c_str() : "default");
    for (const auto& font : prepared.fonts)
        std::printf("font: %s / %s, %zu bytes, %zu ranges\n", font.family.c_str(), font.name.c_str(),
                    font.data ? font.data->size() : 0, font.ranges ? font.ranges->size() : 0);
    std::printf("images: %zu\nkey: m=%u t=%u p=%u\n", prepared.images.size(), design.key.params().memory_kib,
                design.key.params().passes, static_cast<unsigned>(design.key.params().lanes));
    return 0;
}

}  // namespace probe
