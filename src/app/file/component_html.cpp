#include "app/file/component_html.h"

#include "app/disk/paths.h"
#include "app/file/project_files.h"
#include "design-core/jsx/page.h"

namespace olvik::file {

namespace {

// "App.tsx:12: ..." — a file name, a colon, the line's digits and a colon.
bool names_its_place(std::string_view message) {
    const std::size_t colon = message.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::size_t i = colon + 1;
    const std::size_t digits = i;
    while (i < message.size() && message[i] >= '0' && message[i] <= '9') ++i;
    return i > digits && i < message.size() && message[i] == ':';
}

}  // namespace

design_core::Result<std::string, std::string> component_html_with(std::string_view source, std::string_view path,
                                                                   bool fetch) {
    ProjectFiles::Options options;
    options.fetch = fetch;
    options.entry_path = std::string(path);
    ProjectFiles host(std::move(options));
    auto page = design_core::jsx::jsx_to_html(std::string(source), std::string(path), host);
    if (!page.ok()) {
        // The evaluator names the file and line of what it could not run; a message that does is shown as it
        // is, so the file is named once.
        if (names_its_place(page.error())) return design_core::err(page.error());
        return design_core::err("Could not render " + file_name(path) + ": " + page.error());
    }
    return std::move(page).value();
}

}  // namespace olvik::file
