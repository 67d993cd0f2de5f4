#pragma once
// The import's lenient HTML parser: one pass over any text, building the import `Dom` by a few fixed
// rules (a stack of open elements, void elements, a few implied end tags, raw-text elements, `svg`
// elements kept as markup) rather than by the HTML Standard's tree construction. Nothing makes it fail:
// whatever is malformed is skipped, closed implicitly or read to the end of the input. It also records
// what later stages need from elements that never reach the tree: style sources, scripts and the title.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design-core/import/dom.h"
#include "design-core/import/sheet_source.h"

namespace design_core::import {

class HtmlParser {
public:
    // Parses the whole of `html`; the result's `Dom` has its sibling links set.
    static HtmlParser parse(std::string_view html);

    Dom dom;
    std::vector<NodeIndex> stack{0};          // open elements above the document node
    std::vector<SheetSource> sources;         // `style` and `link` sheets in document order
    std::vector<std::string> script_srcs;     // the `src` of every `script`
    std::vector<std::string> scripts;         // the content of every `script` without `src`
    std::vector<std::string> tailwind_styles; // the content of every `style type="text/tailwindcss"`
    std::optional<std::string> title;         // the last `title`, trimmed and decoded

    // Reads the start tag at the position (a "<" and a letter) and handles its element.
    void start_tag();
    // The first position at or after `from` where the input matches `needle`, ASCII case folded.
    std::optional<std::size_t> find_ci(std::string_view needle, std::size_t from) const;

private:
    struct Tag {
        std::string name;          // lower case
        std::vector<Attr> attrs;   // views into the input or the parser's scratch storage
        bool self_closing = false;

        std::optional<std::string_view> attr(std::string_view n) const;
    };
    // The tag being read and the storage of its folded names and decoded values, reused from one tag to
    // the next; a copy of the parser starts them afresh.
    struct Scratch {
        Tag tag;
        Arena strings;
        Scratch() = default;
        Scratch(const Scratch&) {}
        Scratch& operator=(const Scratch&) { return *this; }
        Scratch(Scratch&&) = default;
        Scratch& operator=(Scratch&&) = default;
    };

    explicit HtmlParser(std::string_view input) : input_(input) {}
    void run();
    void end_tag();
    void text_run();
    const Tag& read_tag();
    std::string_view raw_text(std::string_view name);
    // `text` decoded into a buffer that the next call reuses.
    std::string_view decode(std::string_view text);
    void link(const Tag& tag);
    void style(const Tag& tag);
    void svg(const Tag& tag);
    std::size_t svg_end(std::size_t from) const;
    void close_implied(std::string_view new_tag);
    NodeIndex insertion_parent() const;
    NodeIndex add(const Tag& tag);
    void open(NodeIndex element);
    void pop();

    std::string_view input_;
    std::size_t pos_ = 0;
    Scratch scratch_;
    std::string end_name_;
    std::string decoded_;
    // How many elements of each tag are open, so that an end tag with no open match costs nothing. The
    // keys are the tags of the open elements, stored in the tree.
    std::unordered_map<std::string_view, std::size_t> open_count_;
};

}  // namespace design_core::import
