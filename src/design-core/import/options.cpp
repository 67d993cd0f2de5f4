/*
 * Rebuilds the options of a select as reduced markup, from a parsed tree or from a text that is
 * parsed first. Both forms share one recursive walk that writes option and optgroup elements with
 * a few chosen attributes and passes through other elements to reach the options inside them.
 */
#include "design-core/import/options.h"

#include "design-core/html/writer.h"
#include "design-core/import/convert.h"
#include "design-core/import/html_parser.h"
#include "design-core/import/text_run.h"

namespace design_core::import {

namespace {

// Writes nothing when the attribute is absent. With bare set, its presence alone counts and its
// value is dropped.
void attribute(std::string& out, const DNode& node, std::string_view name, bool bare) {
    for (const auto& [n, v] : node.attrs) {
        if (n != name) continue;
        out.push_back(' ');
        out.append(name);
        if (!bare) out.append("=\"").append(html::escape_attr(v.view())).push_back('"');
        return;
    }
}

// The option and optgroup elements at or below `at`; any other element stands aside for what it holds.
void options_into(const Dom& dom, NodeIndex at, std::string& out) {
    for (NodeIndex child : dom[at].children) {
        const DNode& node = dom[child];
        // Text outside an option is left out.
        if (node.is_text()) continue;
        if (node.tag == "option") {
            out.append("<option");
            attribute(out, node, "value", false);
            attribute(out, node, "label", false);
            attribute(out, node, "selected", true);
            attribute(out, node, "disabled", true);
            out.push_back('>');
            // The content goes out as trimmed, escaped text, so elements inside an option are not
            // written.
            out.append(html::escape_text(trim_white_space(text_of(dom, child)))).append("</option>");
        } else if (node.tag == "optgroup") {
            out.append("<optgroup");
            attribute(out, node, "label", false);
            attribute(out, node, "disabled", true);
            out.push_back('>');
            options_into(dom, child, out);
            out.append("</optgroup>");
        } else {
            options_into(dom, child, out);
        }
    }
}

}  // namespace

std::string options_markup(const Dom& dom, NodeIndex select) {
    std::string out;
    options_into(dom, select, out);
    return out;
}

std::string options_markup(std::string_view markup) {
    const HtmlParser parsed = HtmlParser::parse(markup);
    // Starts at the document node, so options at the top level of the text are found without a
    // select around them.
    return options_markup(parsed.dom, 0);
}

}  // namespace design_core::import
