#include "paint_fixture.h"

#include <charconv>

#include "app/text/font_resolver.h"
#include "app/text/shaper.h"
#include "app/text/text_system.h"
#include "design-core/document/parsed_node.h"
#include "font_shaper.h"
#include "html_fragment.h"

namespace olvik::testing {

namespace {

using namespace design_core;

void canvases_as_replaced(std::vector<ParsedNode>& nodes) {
    for (ParsedNode& n : nodes) {
        if (n.tag == "canvas") {
            n.content.payload = ParsedContent::Image{""};
            continue;
        }
        if (auto* kids = std::get_if<ParsedContent::Children>(&n.content.payload)) canvases_as_replaced(kids->nodes);
    }
}

float attribute_number(const Attributes& attributes, std::string_view name, float fallback) {
    for (const auto& [key, value] : attributes) {
        if (key != name) continue;
        float out = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
        return error == std::errc() ? out : fallback;
    }
    return fallback;
}

class CanvasSizes final : public ReplacedSizes {
public:
    std::optional<NaturalSize> natural_size(const Document& doc, NodeId id) override {
        const Node* n = doc.get(id);
        if (n == nullptr || n->tag != "canvas") return std::nullopt;
        return NaturalSize{attribute_number(n->attributes, "width", 300), attribute_number(n->attributes, "height", 150)};
    }
};

// The program's shaper over one text system, made once for the test process.
struct ProgramFonts {
    text::TextSystem system;
    FontResolver resolver;
    ShapeCache shapes;
    ToolkitShaper shaper{system, shapes, resolver};
    ProgramFonts() { resolver.set_installed(installed_font_names(system)); }
};

ProgramFonts& program_fonts() {
    static ProgramFonts fonts;
    return fonts;
}

Result<std::unique_ptr<LaidOutPage>, std::string> read_page(std::string_view html, TextShaper& shaper,
                                                           float device_scale) {
    auto nodes = design_core::testing::read_html_fragment(html);
    if (!nodes.ok()) return err(std::move(nodes).error());
    std::vector<ParsedNode> roots = std::move(nodes).value();
    std::erase_if(roots, [](const ParsedNode& n) {
        return n.tag.empty() || n.tag == "head" || n.tag == "style" || n.tag == "script" || n.tag == "title" ||
               n.tag == "meta" || n.tag == "link";
    });
    canvases_as_replaced(roots);
    auto page = std::make_unique<LaidOutPage>();
    insert_parsed(page->document, std::nullopt, std::nullopt, {0, 0}, roots);
    page->layout = std::make_unique<LayoutEngine>(kPaintFamily);
    page->layout->set_device_scale(device_scale);
    CanvasSizes sizes;
    page->layout->update(page->document, shaper, sizes);
    return page;
}

design_core::testing::FontShaper& file_shaper() {
    static design_core::testing::FontShaper shaper;
    return shaper;
}

}  // namespace

Result<std::unique_ptr<LaidOutPage>, std::string> lay_out_page(std::string_view html, float device_scale) {
    return read_page(html, file_shaper(), device_scale);
}

Result<std::unique_ptr<LaidOutPage>, std::string> lay_out_page_with_fonts(std::string_view html, float device_scale) {
    auto page = read_page(html, program_fonts().shaper, device_scale);
    if (page.ok()) page.value()->fonts = &program_fonts().system;
    return page;
}

void lay_out_again(LaidOutPage& page) {
    CanvasSizes sizes;
    if (page.fonts != nullptr) {
        page.layout->update(page.document, program_fonts().shaper, sizes);
    } else {
        page.layout->update(page.document, file_shaper(), sizes);
    }
}

std::optional<NodeId> find_cell(const Document& document, std::string_view name) {
    for (NodeId root : document.roots()) {
        for (NodeId id : document.descendants(root)) {
            const Node* node = document.get(id);
            for (const auto& [key, value] : node->attributes) {
                if (key == "data-cell" && value == name) return id;
            }
        }
    }
    return std::nullopt;
}

}  // namespace olvik::testing
