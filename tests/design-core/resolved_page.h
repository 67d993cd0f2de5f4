#pragma once
// A whole page run through the import's cascade as the import sets it up: parsed, its Tailwind CSS
// compiled, the user-agent and page sheets collected, the html element resolved first and the page's
// design tokens taken from it into the cascade's theme, then every other element in document order
// under its parent. For the driver, the tests, the oracle and the benchmark; the page must have its
// html and body elements.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/import/cascade.h"
#include "design-core/import/custom_properties.h"
#include "design-core/import/html_parser.h"
#include "design-core/import/sheets.h"

namespace fixture {

struct ResolvedPage {
    std::unique_ptr<design_core::import::HtmlParser> parsed;  // the cascade points into its tree
    design_core::import::Cascade cascade;
    design_core::import::NodeIndex root = 0;  // the html element
    design_core::Theme declared_theme;
    std::vector<design_core::import::NodeIndex> elements;  // in document order, html first
    std::vector<std::optional<design_core::import::Resolved>> resolved;  // by node index

    // Nothing when the page has no html element with a body among its children.
    static std::optional<ResolvedPage> of(std::string_view html, bool page_import, bool dark) {
        auto page = prepare(html, page_import, dark);
        if (page) page->resolve_all();
        return page;
    }

    // The page with its cascade set up and nothing resolved yet.
    static std::optional<ResolvedPage> prepare(std::string_view html, bool page_import, bool dark) {
        using namespace design_core::import;
        ResolvedPage page;
        page.parsed = std::make_unique<HtmlParser>(HtmlParser::parse(html));
        HtmlParser& p = *page.parsed;
        const Dom& dom = p.dom;
        for (NodeIndex child : dom[0].children) {
            if (dom[child].tag == "html") page.root = child;
        }
        if (page.root == 0) return std::nullopt;
        bool has_body = false;
        for (NodeIndex child : dom[page.root].children) has_body = has_body || dom[child].tag == "body";
        if (!has_body) return std::nullopt;

        tailwind_css(dom, p.script_srcs, p.scripts, p.tailwind_styles, p.sources);
        design_core::MediaEnv env;
        env.dark = dark;
        design_core::NoLoader none;
        page.cascade = Cascade::over(dom, ua_sheets(env, page_import), page_sheets(p.sources, env, none),
                                     page_import, dark);
        return page;
    }

    // Resolves every element afresh, the root first while the theme is empty: its custom properties
    // give the page's tokens, which the rest are resolved against.
    void resolve_all() {
        using namespace design_core::import;
        const Dom& dom = parsed->dom;
        const RegisteredProperties& registered = cascade.sheets.properties;
        elements.clear();
        resolved.assign(dom.size(), std::nullopt);
        resolved[root].emplace(resolve_root());

        std::vector<NodeIndex> stack{root};
        while (!stack.empty()) {
            NodeIndex at = stack.back();
            stack.pop_back();
            elements.push_back(at);
            if (at != root) {
                const Inherit& parent = resolved[*dom[at].parent]->inherit;
                resolved[at].emplace(cascade.resolve(at, std::nullopt, parent, registered));
            }
            const auto& children = dom[at].children;
            for (auto it = children.end(); it != children.begin();) {
                --it;
                if (!dom[*it].is_text()) stack.push_back(*it);
            }
        }
    }

    // The html element resolved while the theme is empty, and the page's tokens it declares taken into
    // the cascade's theme.
    design_core::import::Resolved resolve_root() {
        using namespace design_core::import;
        *cascade.theme.borrow_mut() = design_core::Theme{};
        Resolved top = cascade.resolve(root, std::nullopt, Inherit::root(cascade.page_import),
                                       cascade.sheets.properties);
        declared_theme = design_core::import::declared_theme(top.own_custom, cascade.sheets.rules);
        *cascade.theme.borrow_mut() = resolved_theme(declared_theme, *top.inherit.custom);
        return top;
    }

    const design_core::import::DNode& node(design_core::import::NodeIndex at) const { return parsed->dom[at]; }

    std::optional<std::string_view> attr(design_core::import::NodeIndex at, std::string_view name) const {
        for (const auto& [n, v] : node(at).attrs) {
            if (n == name) return std::string_view(v);
        }
        return std::nullopt;
    }
};

}  // namespace fixture
