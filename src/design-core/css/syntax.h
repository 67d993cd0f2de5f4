#pragma once
// Small scanners over raw CSS text. The stylesheet collector does not tokenise: it removes comments, cuts
// a sheet or a block into items (a statement ending in ";" or a prelude with a "{...}" block), turns an
// item into a declaration, and composes nested selectors. Every scanner is lenient and never fails as a
// whole: what it cannot use is skipped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace design_core {

// One property assignment as collected from a sheet.
struct Declaration {
    std::string name;  // lower-cased, except custom properties ("--x"), which keep their case
    std::string value;  // trimmed, without the "!important" marker
    bool important = false;

    bool operator==(const Declaration&) const = default;
};

// One item of a sheet or a block: the head, its "{...}" block if it has one, and the input after it.
// All three are slices of the scanned text, untrimmed.
struct Item {
    std::string_view head;
    std::optional<std::string_view> block;
    std::string_view rest;
};

// Longest selector text that nesting may produce; a nested rule whose resolved selector would be longer
// is dropped (with everything nested in it), so '& &' at every level cannot double the text unboundedly.
inline constexpr std::size_t MAX_NESTED_SELECTOR_BYTES = 64 * 1024;

// The text with each comment replaced by one space; comment markers inside strings are left alone.
std::string strip_comments(std::string_view text);

// `text` after the white space and stray ";" that may stand before a block's next item.
std::string_view skip_separators(std::string_view text);

// Cut the next item, scanning from the first byte of `text`.
Item next_item(std::string_view text);

// 'name: value' with an optional "!important"; nothing when there is no usable name or value.
std::optional<Declaration> declaration(std::string_view text);

// The valid declarations of a block in source order; nested rules in the block are skipped.
std::vector<Declaration> declarations(std::string_view block);

// The selector of a rule nested in a rule whose resolved selector is `parent`: "&" stands for the
// parent, a part without "&" becomes a descendant of it (css-nesting-1 §3). Nothing when the result
// would exceed MAX_NESTED_SELECTOR_BYTES.
std::optional<std::string> nest_selector(std::string_view parent, std::string_view nested);

}  // namespace design_core
