/*
 * Turns one HTML text into design nodes, a theme, font faces and a title by running the import
 * stages in a fixed order. The parsed tree is repaired until it has an html and a body element,
 * the sheets go into one cascade, and the converter resolves the root, then the body, and then
 * converts the body's children. The cascade's theme is shared state: it is empty while the root is
 * resolved and is filled from that result before the body is. Last, the top-level nodes get
 * paragraph tags and the text properties they inherit from the page.
 */
#include "design-core/import/import.h"

#include <algorithm>
#include <utility>

#include "design-core/html/writer.h"
#include "design-core/import/adjust.h"
#include "design-core/import/cascade.h"
#include "design-core/import/convert.h"
#include "design-core/import/emit.h"
#include "design-core/import/html_parser.h"
#include "design-core/html/script_free.h"
#include "design-core/import/page_frame.h"
#include "design-core/import/property_defaults.h"
#include "design-core/import/sheets.h"

namespace design_core::import {

namespace {

// Matched as whole names by inherited_list, so a prefixed and an unprefixed spelling each need an
// entry.
constexpr std::string_view NOT_CARRIED[] = {"-moz-tab-size", "text-size-adjust", "-moz-osx-font-smoothing",
                                            "-webkit-text-size-adjust", "-webkit-tap-highlight-color"};

// Index 0 is the document node, so in both index fields it can stand for an element not found yet.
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
        // Without an html element, a body or head anywhere in the tree still marks a document.
        // This has to run before the missing body is made below, or a plain fragment would count
        // as one.
        for (const DNode& node : dom.nodes()) out.is_document = out.is_document || node.tag == "body" || node.tag == "head";
        // Copied before the append, which adds the new element to this same list; otherwise html
        // would be among its own children.
        const std::vector<NodeIndex> former = dom[0].children.to_vector();
        DNode html;
        html.tag = "html";
        out.html = dom.append(0, html);
        dom.set_children(out.html, former);
        dom.set_children(0, {out.html});
    }
    // The first body in index order is taken wherever it sits, so it need not be a direct child of
    // html.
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
        // Children of html holding a head, a paragraph and the new body end up as head and body,
        // with the paragraph inside the body. The new body is skipped in the loop so that it does
        // not become its own child.
        std::vector<NodeIndex> heads, others;
        for (NodeIndex child : dom[out.html].children) {
            if (child == out.body) continue;
            (dom[child].tag == "head" ? heads : others).push_back(child);
        }
        dom.set_children(out.body, others);
        heads.push_back(out.body);
        dom.set_children(out.html, heads);
    }
    // The parser set the sibling links before these moves, so they are set again for the changed
    // child lists.
    dom.link_siblings();
    return out;
}

// The first value added for a name stays. The precedence in inherited_list rests on this: a body
// color of red followed by a root color of blue leaves red.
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
        // Sorting the names keeps the result independent of the order in which the container
        // yields its entries.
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
    // The defaults come last, so they fill only names that neither the body nor the root gave. On
    // a dark page white goes in before black, and the later black is then ignored.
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

constexpr std::string_view OBJECT_REPLACEMENT = "\xEF\xBF\xBC";

// The body's children inserted into a block container. Content that holds text of its own is a run, as
// on a page; a stretch of inline elements with nothing but white space between them is the text's own
// elements, each a layer.
std::vector<ParsedNode> fragment_nodes(Converter& converter, NodeIndex body, const Resolved& own, bool preserve) {
    const Dom& dom = converter.dom();
    std::vector<ParsedNode> list;
    TextRun run;
    // Two inline elements with a space between them leave this false and become two layers; a
    // single bare letter between them makes the whole stretch one run.
    bool run_has_text = false;
    std::vector<NodeIndex> elements;
    const auto append = [&](std::vector<ParsedNode> nodes) {
        for (ParsedNode& n : nodes) list.push_back(std::move(n));
    };
    const auto flush = [&] {
        // The elements are converted again one by one here, and the run that also collected them
        // is thrown away. A stretch of white space without elements takes the other branch.
        if (!run_has_text && !elements.empty()) {
            for (NodeIndex element : elements) append(converter.element(element, own.inherit, false, preserve));
        } else {
            append(run.into_layers(preserve));
        }
        run = TextRun();
        run_has_text = false;
        elements.clear();
    };
    for (NodeIndex child : dom[body].children) {
        if (dom[child].is_text()) {
            run.push_text(dom[child].text, preserve);
            run_has_text = run_has_text || !trim_white_space(dom[child].text.view()).empty();
        } else if (converter.inline_level(child, own.inherit)) {
            // An inline child is kept both in the run and as an element, because a later sibling
            // may still bring the text that decides which of the two flush uses.
            converter.inline_into(child, own.inherit, preserve, run);
            elements.push_back(child);
        } else {
            // The pending stretch goes out first, so that the layers keep document order.
            flush();
            append(converter.element(child, own.inherit, false, preserve));
        }
    }
    // The last stretch has no block child after it to send it out.
    flush();
    return list;
}

std::size_t placeholders(const std::string& text) {
    std::size_t k = 0;
    for (std::size_t at = text.find(OBJECT_REPLACEMENT); at != std::string::npos;
         at = text.find(OBJECT_REPLACEMENT, at + OBJECT_REPLACEMENT.size()))
        ++k;
    return k;
}

// A top-level run becomes a paragraph. One that holds inline objects, which follow it as the writer
// reads them (inline-level siblings, one per placeholder), becomes a paragraph holding the run and them.
std::vector<ParsedNode> paragraphs(std::vector<ParsedNode> nodes) {
    std::vector<ParsedNode> out;
    out.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        ParsedNode& node = nodes[i];
        // An empty tag marks a run here; nodes that already have a tag pass through unchanged.
        if (!node.tag.empty()) {
            out.push_back(std::move(node));
            continue;
        }
        const auto* text = std::get_if<ParsedContent::Text>(&node.content.payload);
        const std::size_t k = text ? placeholders(text->text) : 0;
        std::size_t objects = 0;
        // With two placeholders followed by an inline image, a block and another image, the block
        // ends the count at one. The bounds check covers a run with more placeholders than nodes
        // after it.
        while (objects < k && i + 1 + objects < nodes.size()) {
            const ParsedNode& next = nodes[i + 1 + objects];
            if (next.tag.empty() || !html::inline_level_display(next.style, next.tag)) break;
            ++objects;
        }
        if (objects == 0) {
            node.tag = "p";
            out.push_back(std::move(node));
            continue;
        }
        ParsedNode paragraph = ParsedNode::frame("p");
        std::vector<ParsedNode> held;
        held.push_back(std::move(node));
        for (std::size_t j = 1; j <= objects; ++j) held.push_back(std::move(nodes[i + j]));
        paragraph.content.payload = ParsedContent::Children{std::move(held)};
        out.push_back(std::move(paragraph));
        // Skips the objects already moved into the paragraph. A run at index 3 with two objects
        // sets i to 5, and the loop goes on at 6.
        i += objects;
    }
    return out;
}

// Leaves out of `node` and its descendants what would run script.
void drop_script(ParsedNode& node, std::vector<std::string>& dropped) {
    html::drop_script_attributes(node.tag, node.attributes, &dropped);
    for (Span& span : node.spans) html::drop_script_attributes(span.tag, span.attributes, &dropped);
    if (auto* image = std::get_if<ParsedContent::Image>(&node.content.payload)) {
        if (html::bears_script(node.tag, "src", image->src)) {
            dropped.push_back("`src` on <" + node.tag + ">");
            // The image node itself stays and only its address is emptied.
            image->src.clear();
        }
    } else if (auto* vector = std::get_if<ParsedContent::Vector>(&node.content.payload)) {
        vector->markup = html::script_free_markup(vector->markup, &dropped);
    } else if (auto* children = std::get_if<ParsedContent::Children>(&node.content.payload)) {
        // Recursion happens only through child nodes; spans are handled above, and vector markup
        // is rewritten as a whole.
        for (ParsedNode& child : children->nodes) drop_script(child, dropped);
    }
}

}  // namespace

std::vector<ParsedNode> Imported::for_canvas_as(bool single_fixed_width) && {
    // A lone node whose width is missing or not in pixels falls through to the page frame.
    if (single_fixed_width && nodes.size() == 1) {
        if (const Dim* width = nodes.front().style.width(); width && width->is(Dim::Kind::Px)) return std::move(nodes);
    }
    if (page) {
        // Filled with push_back because a braced list would copy the node instead of moving it.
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
    // The local NoLoader has to outlive this reference, which page_sheets uses when the options
    // bring no loader.
    Loader& loader = options.loader ? *options.loader : static_cast<Loader&>(none);
    Stylesheets ua = ua_sheets(options.media, options.page_import);
    Stylesheets sheets = page_sheets(parsed.sources, options.media, loader);
    if (!options.loader) {
        for (const SheetSource& source : parsed.sources)
            if (const auto* link = std::get_if<SheetSource::Link>(&source.source)) out.unloaded_sheets.push_back(link->href);
    }
    // Copied now, because the sheets are moved into the cascade next.
    out.font_faces = sheets.font_faces;
    // Cascade and converter.
    Cascade cascade = Cascade::over(dom, std::move(ua), std::move(sheets), options.page_import, options.media.dark);
    Converter converter(cascade, options.keep_authored_inline);
    // The page's design tokens, read while the cascade's theme is still empty.
    const std::shared_ptr<const Resolved> root = converter.resolve(doc.html, std::nullopt, Inherit::root(options.page_import));
    // The rules are read from the cascade, since the local sheets have been moved from.
    out.theme = declared_theme(root->own_custom, cascade.sheets.rules);
    out.root_font_size = root_font_size(root->props, options.media);
    *cascade.theme.borrow_mut() = resolved_theme(out.theme, *root->inherit.custom);
    // The body's children.
    const std::shared_ptr<const Resolved> body = converter.resolve(doc.body, std::nullopt, root->inherit);
    // Decided once from the body's own values and handed to whichever conversion the insertion
    // picks.
    const bool preserve = white_space_preserves(body->props);
    switch (options.insertion) {
        case Insertion::None:
            out.nodes = converter.children(doc.body, *body, display_of("body", body->props, options.page_import), preserve);
            break;
        case Insertion::Flow: out.nodes = fragment_nodes(converter, doc.body, *body, preserve); break;
        // The display is given as flex whatever the body's own display is, so the children are
        // treated as items.
        case Insertion::Items: out.nodes = converter.children(doc.body, *body, "flex", preserve); break;
    }
    // The root style.
    const InheritedList inherited = inherited_list(body->props, root->props, options.page_import,
                                                   dark_page(root->props, body->props, options.media.dark));
    Style root_style;
    for (const auto& [property, value] : inherited) root_style.set(property, value);
    // The page frame.
    if (options.page_import) {
        // The frame is built from the nodes as converted, before the steps below tag and style
        // them.
        out.page = page_node(PageInput{root->props, body->props, body->links, attributes_of(dom[doc.body]), out.nodes,
                                       inherited, out.title, options.media, options.fit_content});
    }
    // The top-level nodes carry the page's inherited text properties.
    const Declarations root_declarations = root_style.declarations();
    // Done before the loop below, so that a new paragraph gets the inherited properties and the
    // run and objects inside it do not get them directly.
    out.nodes = paragraphs(std::move(out.nodes));
    for (ParsedNode& node : out.nodes) {
        for (const auto& [property, value] : root_declarations) {
            // A property the node already has wins over the inherited one.
            if (!node.style.get(property)) node.style.set(property, value);
        }
        order_extras(node.style);
        if (!options.page_import) strip_preflight_tree(node);
    }
    // Nothing that runs script stays, whatever road the text came by.
    std::vector<std::string> dropped;
    if (out.page) drop_script(*out.page, dropped);
    else
        for (ParsedNode& node : out.nodes) drop_script(node, dropped);
    // Each text is kept once, at the place where it was first met.
    for (std::string& what : dropped)
        if (std::find(out.dropped.begin(), out.dropped.end(), what) == out.dropped.end()) out.dropped.push_back(std::move(what));
    return out;
}

}  // namespace design_core::import
