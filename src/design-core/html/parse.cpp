#include "design-core/html/parse.h"

#include <string>

#include "design-core/import/import.h"

namespace design_core::html {

namespace {

import::ImportOptions fixed_options(bool keep_authored_inline, import::Insertion into = import::Insertion::None) {
    import::ImportOptions options;
    options.media = MediaEnv{1440.0f, 900.0f, 2.0f, false};
    options.keep_authored_inline = keep_authored_inline;
    options.insertion = into;
    return options;
}

}  // namespace

std::vector<ParsedNode> parse_html(std::string_view html) {
    return import::import(html, fixed_options(false)).nodes;
}

std::pair<std::vector<ParsedNode>, Theme> parse_html_with_theme(std::string_view html) {
    import::Imported imported = import::import(html, fixed_options(false));
    return {std::move(imported.nodes), std::move(imported.theme)};
}

import::Imported parse_html_document(std::string_view html) { return import::import(html, fixed_options(false)); }

std::pair<std::vector<ParsedNode>, Theme> parse_html_in(std::string_view html, const Theme& theme,
                                                        import::Insertion into) {
    // The design's tokens go first as a style element; Theme::to_css never lets a name or value end it.
    std::string text;
    if (!theme.tokens.empty()) {
        text = "<style>" + theme.to_css() + "</style>";
        text.append(html);
        html = text;
    }
    import::Imported imported = import::import(html, fixed_options(true, into));
    return {std::move(imported.nodes), std::move(imported.theme)};
}

bool is_stored_form(std::string_view html) {
    constexpr std::string_view MARKER = "<!--olvik-->";
    const std::size_t first = html.find_first_not_of(" \t\n\f\r");
    if (first != std::string_view::npos && html.substr(first).starts_with(MARKER)) return true;
    return html.find("<style data-base>") != std::string_view::npos;
}

}  // namespace design_core::html
