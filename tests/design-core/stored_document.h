#pragma once
// A design read back from its stored HTML form the way the design files read it: the text imported
// (as a whole page when asked), the theme taken over, and each root put on the page its data-page
// attribute names (pages added as needed). For the tests, the driver, the oracle and the benchmark.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/html/parse.h"
#include "design-core/import/import.h"

namespace fixture {

inline void place_on_pages(design_core::Document& doc, std::vector<design_core::ParsedNode> nodes) {
    using namespace design_core;
    for (ParsedNode& node : nodes) {
        std::size_t page = 0;
        for (const auto& [name, value] : node.attributes) {
            if (name != "data-page") continue;
            std::size_t k = 0;
            bool digits = !value.empty() && value.size() < 6;
            for (char c : value) digits = digits && c >= '0' && c <= '9';
            if (digits) {
                for (char c : value) k = k * 10 + static_cast<std::size_t>(c - '0');
                page = k;
            }
            break;
        }
        while (doc.pages().size() <= page) doc.add_page(doc.new_page_name(), std::nullopt);
        doc.set_current_page(page);
        insert_parsed(doc, std::nullopt, std::nullopt, Point{0, 0}, std::span<const ParsedNode>(&node, 1));
    }
    doc.set_current_page(0);
}

inline design_core::Document read_stored(std::string_view html, bool page_import = false) {
    using namespace design_core;
    Document doc;
    if (page_import) {
        import::ImportOptions options;
        options.page_import = true;
        import::Imported imported = import::import(html, options);
        doc.set_theme(imported.theme);
        doc.set_root_font_size(imported.root_font_size);
        place_on_pages(doc, std::move(imported).for_canvas_as(false));
        return doc;
    }
    import::Imported stored = html::parse_html_document(html);
    doc.set_theme(std::move(stored.theme));
    doc.set_root_font_size(stored.root_font_size);
    place_on_pages(doc, std::move(stored.nodes));
    return doc;
}

}  // namespace fixture
