#pragma once
// Inline content gathered into one paragraph: text with white space collapsed as it is appended
// (css-text-3 §4.1.1), one rich-text span per inline element, and the inline objects that stand in the
// text as U+FFFC. Finishing trims the collapsible spaces around line feeds and at the paragraph's
// edges (css-text-3 §4.1.2) and moves every span through one offset table.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/node.h"
#include "design-core/document/parsed_node.h"

namespace design_core::import {

// U+FFFC OBJECT REPLACEMENT CHARACTER, the placeholder of an inline object in a text.
inline constexpr std::string_view OBJECT_REPLACEMENT = "\xEF\xBF\xBC";

// A character of the Unicode White_Space property, other than U+00A0 NO-BREAK SPACE, starting at `at`
// of `text`: its length in bytes, or 0 when the character there is none.
std::size_t collapsible_space_at(std::string_view text, std::size_t at);

// `text` without leading and trailing Unicode White_Space characters (U+00A0 included).
std::string_view trim_white_space(std::string_view text);

// The text and spans of a finished run.
struct RunText {
    std::string text;
    std::vector<Span> spans;
};

struct TextRun {
    std::string text;
    std::vector<Span> spans;           // in the order their elements were entered
    std::vector<ParsedNode> objects;   // one per U+FFFC of the text, in order
    std::size_t depth = 0;             // inline elements around what is being added
    bool after_space = false;          // the last thing added was a collapsed space or a line break

    // Appends `text`: unchanged with `preserve`, else with each white-space sequence collapsed to one
    // space, and none at the start of the run or after a line feed.
    void push_text(std::string_view text, bool preserve);
    // Appends a line break. The blanks before it stay until `finish`, which removes them without
    // `preserve` (a collapsing paragraph).
    void push_break();
    // Appends the placeholder of an inline object and the object.
    void push_object(ParsedNode object);

    // The run's text and spans, without `preserve` trimmed of spaces at its edges and around line feeds;
    // spans that end up empty are dropped. The run is left empty.
    // Without `preserve` a last line feed (a `br` that ends the paragraph) is dropped too: it starts no
    // line of its own.
    RunText finish(bool preserve);
    // Nothing for a run of white space alone; else an anonymous text layer (empty tag) followed by the
    // run's objects. The run is left empty.
    std::vector<ParsedNode> into_layers(bool preserve);

  private:
    RunText trimmed(bool preserve);
};

}  // namespace design_core::import
