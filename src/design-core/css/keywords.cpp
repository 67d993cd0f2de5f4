/*
 * Reads and prints sets of text decoration lines. One table ties each keyword to its bit: parsing
 * looks words up in it and merges their bits, and printing walks it from top to bottom, so the
 * output order comes from the table and not from the input.
 */
#include "design-core/css/keywords.h"

#include <algorithm>

namespace design_core {

namespace {

constexpr std::array<std::pair<std::string_view, TextDecorationLine::Value>, 3> kLines = {{
    {"underline", TextDecorationLine::Underline},
    {"overline", TextDecorationLine::Overline},
    {"line-through", TextDecorationLine::LineThrough},
}};

}  // namespace

CssResult<TextDecorationLine> TextDecorationLine::parse_css(std::string_view text) {
    auto invalid = [&] { return err(CssError::invalid(kind, text)); };
    auto words = split_ws(trim_ws(text));
    if (words.empty()) return invalid();
    if (words.size() == 1 && ascii_iequals(words[0], "none")) return TextDecorationLine{};
    TextDecorationLine out;
    for (std::string_view word : words) {
        auto line = std::find_if(kLines.begin(), kLines.end(), [&](const auto& l) { return ascii_iequals(word, l.first); });
        // Each line once; "none" only alone.
        if (line == kLines.end() || out.has(line->second)) return invalid();
        // The duplicate test has to come first, as merging a bit twice leaves no trace. "underline
        // line-through" gives 1 | 4 = 5.
        out = out.with(line->second);
    }
    return out;
}

std::string TextDecorationLine::to_css() const {
    if (none()) return "none";
    std::string out;
    for (const auto& [word, line] : kLines) {
        if (!has(line)) continue;
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace design_core
