/*
 * Runs the shared importer over HTML text with one fixed set of options and hands back the parts a
 * caller wants: the nodes, the nodes with the theme, or the whole result. For text going into an
 * existing design, the design's tokens are put in front as a style element before the import, and
 * what was left out is turned into sentences. The stored-form check stands apart: it scans the raw
 * text without importing it, so a caller can use it to choose how the text is read.
 */
#include "design-core/html/parse.h"

#include <string>

#include "design-core/css/value.h"
#include "design-core/import/import.h"

namespace design_core::html {

namespace {

constexpr std::string_view HTML_SPACE = " \t\n\f\r";

bool is_html_space(char c) { return HTML_SPACE.find(c) != std::string_view::npos; }

// The length check comes first, so a text shorter than the word is simply no match.
bool starts_with_ci(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && ascii_iequals(text.substr(0, word.size()), word);
}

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
                                                        import::Insertion into, std::vector<std::string>* left_out) {
    // The design's tokens go first as a style element; Theme::to_css never lets a name or value end it.
    std::string text;
    if (!theme.tokens.empty()) {
        text = "<style>" + theme.to_css() + "</style>";
        text.append(html);
        // The view now points into `text`, which therefore has to live until the import below has
        // returned.
        html = text;
    }
    import::Imported imported = import::import(html, fixed_options(true, into));
    if (left_out != nullptr) {
        for (std::string& sentence : script_left_out(imported)) left_out->push_back(std::move(sentence));
        for (const std::string& href : imported.unloaded_sheets)
            left_out->push_back("The linked sheet `" + href +
                                "` was not loaded: linked sheets are not fetched here; put its CSS in a <style> element.");
    }
    return {std::move(imported.nodes), std::move(imported.theme)};
}

std::vector<std::string> script_left_out(const import::Imported& imported) {
    std::vector<std::string> sentences;
    sentences.reserve(imported.dropped.size());
    for (const std::string& what : imported.dropped) sentences.push_back("Left out " + what + ": it would run script.");
    return sentences;
}

// Tries the marker first, then walks each style start tag attribute by attribute. Names are
// compared whole, so "data-base" inside a quoted value or as the start of a longer name does not
// count.
bool is_stored_form(std::string_view html) {
    constexpr std::string_view MARKER = "<!--olvik-->";
    const std::size_t first = html.find_first_not_of(HTML_SPACE);
    if (first != std::string_view::npos && html.substr(first).starts_with(MARKER)) return true;
    // A `style` start tag with a `data-base` attribute, however it is spelt (a browser that saves the
    // page writes `data-base=""`): the element the reader leaves out as the base style.
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (!starts_with_ci(html.substr(at + 1), "style")) continue;
        std::size_t pos = at + 6;
        // The tag name has to end here: a tag named "styled" has its "d" at this place and is
        // passed over.
        if (pos < html.size() && !is_html_space(html[pos]) && html[pos] != '/' && html[pos] != '>') continue;
        bool base = false;
        while (pos < html.size() && html[pos] != '>') {
            if (is_html_space(html[pos]) || html[pos] == '/') {
                ++pos;
                continue;
            }
            const std::size_t name_start = pos;
            // An "=" in first place belongs to the name, so this loop moves at least one character
            // and the outer loop cannot stall.
            while (pos < html.size() && !is_html_space(html[pos]) && html[pos] != '/' && html[pos] != '>' &&
                   (html[pos] != '=' || pos == name_start))
                ++pos;
            base = base || ascii_iequals(html.substr(name_start, pos - name_start), "data-base");
            while (pos < html.size() && is_html_space(html[pos])) ++pos;
            // Without a value, `pos` already stands at the next name, a slash or the tag's end,
            // and the outer loop goes on from there.
            if (pos >= html.size() || html[pos] != '=') continue;
            // The value, quoted or not.
            ++pos;
            while (pos < html.size() && is_html_space(html[pos])) ++pos;
            if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
                // A quoted value may hold ">" without ending the tag. An unclosed quote takes the
                // rest of the text with it, which then counts as no tag.
                const std::size_t close = html.find(html[pos], pos + 1);
                pos = close == std::string_view::npos ? html.size() : close + 1;
            } else {
                while (pos < html.size() && !is_html_space(html[pos]) && html[pos] != '>') ++pos;
            }
        }
        // A tag the text ends inside is no tag; the search goes on after this one.
        if (pos >= html.size()) return false;
        if (base) return true;
        // `pos` is at the closing ">", so the search resumes behind this tag and a "<" inside its
        // attribute values is not taken for another tag.
        at = pos;
    }
    return false;
}

}  // namespace design_core::html
