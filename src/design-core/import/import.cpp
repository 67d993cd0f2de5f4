#include "design-core/import/import.h"

#include <algorithm>
#include <utility>

#include "design-core/import/adjust.h"
#include "design-core/import/cascade.h"
#include "design-core/import/convert.h"
#include "design-core/import/html_parser.h"
#include "design-core/import/page_frame.h"
#include "design-core/import/property_defaults.h"
#include "design-core/import/sheets.h"

namespace design_core::import {

namespace {

constexpr std::string_view NOT_CARRIED[] = {"-moz-tab-size", "text-size-adjust", "-moz-osx-font-smoothing",
                                            "-webkit-text-size-adjust", "-webkit-tap-highlight-color"};

struct Repaired {
    NodeIndex html = 0;
    NodeIndex body = 0;
    bool is_document = false;
};

// The document with an `html` element under the document node and a `body` element.
Repaired ensure_document(Dom& dom) {
    Repaired out;
    for (NodeIndex child : dom[0].children) {
        if (dom[child].tag == "html") {
            out.html = child;
            break;
        }
    }
    if (out.html != 0) {
        out.is_document = true;
    } else {
        for (const DNode& node : dom.nodes()) out.is_document = out.is_document || node.tag == "body" || node.tag == "head";
        const std::vector<NodeIndex> former = dom[0].children.to_vector();
        DNode html;
        html.tag = "html";
        out.html = dom.append(0, html);
        dom.set_children(out.html, former);
        dom.set_children(0, {out.html});
    }
    for (NodeIndex i = 0; i < dom.size(); ++i) {
        if (dom[i].tag == "body") {
            out.body = i;
            break;
        }
    }
    if (out.body == 0) {
        DNode body;
        body.tag = "body";
        out.body = dom.append(out.html, body);
        std::vector<NodeIndex> heads, others;
        for (NodeIndex child : dom[out.html].children) {
            if (child == out.body) continue;
            (dom[child].tag == "head" ? heads : others).push_back(child);
        }
        dom.set_children(out.body, others);
        heads.push_back(out.body);
        dom.set_children(out.html, heads);
    }
    dom.link_siblings();
    return out;
}

void add(InheritedList& list, std::string_view name, std::string_view value) {
    for (const auto& [n, v] : list) {
        if (n == name) return;
    }
    list.emplace_back(std::string(name), std::string(value));
}

// The inherited values of the body and then the root, each in byte order of their names.
InheritedList inherited_list(const PropertyValues& body, const PropertyValues& root, bool page_import,
                             bool dark) {
    InheritedList list;
    for (const PropertyValues* values : {&body, &root}) {
        std::vector<std::string_view> names;
        names.reserve(values->size());
        for (const auto& [name, value] : *values) names.push_back(name);
        std::sort(names.begin(), names.end());
        for (std::string_view name : names) {
            const std::string& value = values->find(name)->second;
            if (!inherits(name) || name.starts_with("--") || value == "inherit" || value == "initial") continue;
            if (std::find(std::begin(NOT_CARRIED), std::end(NOT_CARRIED), name) != std::end(NOT_CARRIED)) continue;
            if ((name == "font-feature-settings" || name == "font-variation-settings") && value == "normal") continue;
            add(list, name, value);
        }
    }
    if (page_import) {
        if (dark) add(list, "color", "#FFFFFF");
        add(list, "font-family", "Times");
        add(list, "font-size", "16px");
        add(list, "color", "#000000");
        add(list, "line-height", "normal");
    }
    return list;
}

Attributes attributes_of(const DNode& node) {
    Attributes out;
    for (const auto& [name, value] : node.attrs) out.emplace_back(name.str(), value.str());
    return out;
}

}  // namespace

std::vector<ParsedNode> Imported::for_canvas_as(bool single_fixed_width) && {
    if (single_fixed_width && nodes.size() == 1) {
        if (const Dim* width = nodes.front().style.width(); width && width->is(Dim::Kind::Px)) return std::move(nodes);
    }
    if (page) {
        std::vector<ParsedNode> out;
        out.push_back(std::move(*page));
        return out;
    }
    return std::move(nodes);
}

Imported import(std::string_view html, const ImportOptions& options) {
    Imported out;
    // Parse.
    HtmlParser parsed = HtmlParser::parse(html);
    Dom& dom = parsed.dom;
    // Tailwind.
    tailwind_css(dom, parsed.script_srcs, parsed.scripts, parsed.tailwind_styles, parsed.sources);
    // Repair.
    const Repaired doc = ensure_document(dom);
    out.is_document = doc.is_document;
    out.title = parsed.title;
    // Style sheets.
    NoLoader none;
    Loader& loader = options.loader ? *options.loader : static_cast<Loader&>(none);
    Stylesheets ua = ua_sheets(options.media, options.page_import);
    Stylesheets sheets = page_sheets(parsed.sources, options.media, loader);
    out.font_faces = sheets.font_faces;
    // Cascade and converter.
    Cascade cascade = Cascade::over(dom, std::move(ua), std::move(sheets), options.page_import, options.media.dark);
    Converter converter(cascade, options.keep_authored_inline);
    // The page's design tokens, read while the cascade's theme is still empty.
    const std::shared_ptr<const Resolved> root = converter.resolve(doc.html, std::nullopt, Inherit::root(options.page_import));
    out.theme = declared_theme(root->own_custom, cascade.sheets.rules);
    *cascade.theme.borrow_mut() = resolved_theme(out.theme, *root->inherit.custom);
    // The body's children.
    const std::shared_ptr<const Resolved> body = converter.resolve(doc.body, std::nullopt, root->inherit);
    out.nodes = converter.children(doc.body, *body, display_of("body", body->props, options.page_import),
                                   white_space_preserves(body->props));
    // The root style.
    const InheritedList inherited = inherited_list(body->props, root->props, options.page_import,
                                                   dark_page(root->props, body->props, options.media.dark));
    Style root_style;
    for (const auto& [property, value] : inherited) root_style.set(property, value);
    // The page frame.
    if (options.page_import) {
        out.page = page_node(PageInput{root->props, body->props, body->links, attributes_of(dom[doc.body]), out.nodes,
                                       inherited, out.title, options.media, options.fit_content});
    }
    // The top-level nodes carry the page's inherited text properties.
    const Declarations root_declarations = root_style.declarations();
    for (ParsedNode& node : out.nodes) {
        for (const auto& [property, value] : root_declarations) {
            if (!node.style.get(property)) node.style.set(property, value);
        }
        if (node.tag.empty()) node.tag = "p";
        if (!options.page_import) strip_preflight_tree(node);
    }
    return out;
}

}  // namespace design_core::import
