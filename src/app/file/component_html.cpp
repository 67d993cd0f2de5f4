#include "app/file/component_html.h"

#include "app/disk/paths.h"
#include "app/file/project_files.h"
#include "design-core/jsx/page.h"

namespace olvik::file {

design_core::Result<std::string, std::string> component_html_with(std::string_view source, std::string_view path,
                                                                   bool fetch) {
    ProjectFiles::Options options;
    options.fetch = fetch;
    options.entry_path = std::string(path);
    ProjectFiles host(std::move(options));
    auto page = design_core::jsx::jsx_to_html(std::string(source), std::string(path), host);
    if (!page.ok()) return design_core::err("Could not render " + file_name(path) + ": " + page.error());
    return std::move(page).value();
}

}  // namespace olvik::file
