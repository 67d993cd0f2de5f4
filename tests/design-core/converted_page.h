#pragma once
// A page converted the way the import converts its body: the cascade set up, the html element resolved
// for the page's tokens, then the body's children through one `Converter`. For the tests, the driver,
// the oracle and the benchmark; a fragment without html and body elements is put inside them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/parsed_node.h"
#include "design-core/import/convert.h"
#include "design-core/import/property_defaults.h"
#include "resolved_page.h"

namespace fixture {

struct ConvertedPage {
    ResolvedPage page;
    std::vector<design_core::ParsedNode> nodes;  // the body's child list

    static std::optional<ConvertedPage> of(std::string_view html, bool page_import, bool keep_inline = false) {
        using namespace design_core::import;
        auto prepared = ResolvedPage::prepare(html, page_import, false);
        if (!prepared) {
            // A fragment: given the html and body that the import repairs a page to have.
            std::string page = "<html><body>";
            page.append(html).append("</body></html>");
            prepared = ResolvedPage::prepare(page, page_import, false);
        }
        if (!prepared) return std::nullopt;
        ConvertedPage out{std::move(*prepared), {}};
        const Dom& dom = out.page.parsed->dom;
        NodeIndex body = 0;
        for (NodeIndex child : dom[out.page.root].children) {
            if (dom[child].tag == "body") body = child;
        }
        const Resolved top = out.page.resolve_root();
        Converter converter(out.page.cascade, keep_inline);
        auto own = converter.resolve(body, std::nullopt, top.inherit);
        out.nodes = converter.children(body, *own, display_of("body", own->props, page_import),
                                       white_space_preserves(own->props));
        return out;
    }
};

}  // namespace fixture
