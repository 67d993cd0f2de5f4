#pragma once
// The HTML import: one HTML text with its CSS (and the Tailwind CSS it compiles) becomes design nodes,
// the page's design tokens as a theme, its web-font declarations and its title. Every HTML road comes
// through here: pasted and inserted HTML, the stored form of a design, imported files and captured pages.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/css/syntax.h"
#include "design-core/document/parsed_node.h"
#include "design-core/style/theme.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core::import {

// Where an insertion puts the text's top-level nodes.
enum class Insertion : std::uint8_t {
    None,   // no insertion: the body's children as a page lays them out
    Flow,   // into a block container: the text's own top-level elements stay layers of their own
    Items,  // into a flex or grid container: every top-level child is one of its items (css-display-3 §2.7)
};

struct ImportOptions {
    std::shared_ptr<Loader> loader;  // linked and @import sheets; none loads nothing
    MediaEnv media;
    // A whole page: the user-agent sheet takes part, a page frame is built, page defaults apply and the
    // reset of a CSS framework stays.
    bool page_import = false;
    bool fit_content = false;           // the page frame drops the body's margins and the viewport height
    bool keep_authored_inline = false;  // author-declared inline blocks stay inline objects
    Insertion insertion = Insertion::None;
};

struct Imported {
    std::optional<ParsedNode> page;  // the page frame, in whole-page imports
    std::vector<ParsedNode> nodes;   // the body's converted children
    // The declarations of each @font-face rule of the page's sheets, in sheet order: the web fonts the
    // caller may fetch and register.
    std::vector<std::vector<Declaration>> font_faces;
    Theme theme;  // the tokens and modes the root element declares
    // The root element's computed font size in px (its percentages, em and keywords against 16): the
    // basis of the page's rem units.
    float root_font_size = 16;
    std::optional<std::string> title;
    bool is_document = false;  // the input was a whole document, not a fragment
    // What was left out because it would run script in a browser (`html::drop_script_attributes`,
    // `html::script_free_markup`), one text for each kind, in the order met.
    std::vector<std::string> dropped;
    // The addresses of the linked sheets (`<link rel="stylesheet">`) left unread because no loader was
    // given, in the order met.
    std::vector<std::string> unloaded_sheets;

    // What goes onto a canvas: the single top-level node when `single_fixed_width` allows it and that
    // node has a width in pixels, else the page frame when there is one, else the top-level nodes.
    std::vector<ParsedNode> for_canvas_as(bool single_fixed_width) &&;
};

// Never fails: malformed HTML and CSS are read leniently, and an empty text gives no nodes.
Imported import(std::string_view html, const ImportOptions& options);

}  // namespace design_core::import
