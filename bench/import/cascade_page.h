/*
 * Generates a large HTML page as one string, the style sheet first and the body after it, with no
 * input but its arguments. Both halves draw from one random sequence, so adding, removing or
 * moving a draw changes everything generated later. They also share names: the sheet styles
 * classes and ids that the body then hands out, and its rules refer to custom properties declared
 * on :root. The element count limits the ids drawn for selectors, so it must be above zero.
 */
#pragma once
// The generated page of the import benchmarks: 2,000 rules (1,500 keyed by class, 300 custom properties
// on :root) over elements nested 20 levels deep, from a fixed seed.

#include <cstdint>
#include <string>

namespace bench {

// The multiplication may overflow: unsigned arithmetic wraps, and the mask keeps the low 31 bits.
// `n` must not be zero, as it is the divisor.
struct Lcg {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t n) {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return state % n;
    }
};

constexpr int DEPTH = 20;
constexpr int CLASS_RULES = 1500;
constexpr int OTHER_RULES = 500;
// Keep this a multiple of 3, because the tokens are laid out and picked in threes.
constexpr int TOKENS = 300;

// The page's text; `elements` of them in chains of 20, and with `document` false only the style
// element and the body's content (a fragment).
inline std::string cascade_page(int elements, bool document = true) {
    const int ELEMENTS = elements;
    Lcg rng{20261217};
    static const char* colours[] = {"#112233", "red", "rgb(10 20 30)", "currentcolor", "#fafafa"};
    std::string css = ":root {";
    for (int i = 0; i < TOKENS; ++i) {
        // Indexes divisible by 3 hold colours and the others lengths: --t45 is colours[1], "red",
        // and --t43 is 3px. The index `i % 4` leaves the fifth colour out of the tokens.
        css += " --t" + std::to_string(i) + ": " +
               (i % 3 == 0 ? std::string(colours[i % 4]) : std::to_string(i % 40) + "px") + ";";
    }
    css += " }\n";
    auto token = [&](int kind) {  // a colour token (kind 0) or a length token
        // Follows the layout above: a draw of 7 gives --t21, a colour, for kind 0 and --t22, a
        // length, otherwise. The largest draw, 99, gives --t298, still a declared token.
        int i = static_cast<int>(rng.below(TOKENS / 3)) * 3 + (kind == 0 ? 0 : 1);
        return "var(--t" + std::to_string(i) + ")";
    };
    for (int i = 0; i < CLASS_RULES; ++i) {
        css += ".c" + std::to_string(i) + " {";
        // The five shapes get 300 rules each. Several depend on the parent element's style, such
        // as "bolder" and a "currentcolor" token.
        switch (i % 5) {
            case 0: css += " color: " + token(0) + "; padding: " + token(1) + " 4px;"; break;
            case 1: css += " margin: 0 auto; background-color: " + token(0) + "; font-weight: bolder;"; break;
            case 2: css += " border: 1px solid " + std::string(colours[rng.below(5)]) + "; display: flex;"; break;
            case 3: css += " font-size: " + std::to_string(10 + rng.below(10)) + "px; line-height: 1.4;"; break;
            default: css += " width: " + std::to_string(rng.below(400)) + "px; gap: " + token(1) + ";"; break;
        }
        css += " }\n";
    }
    static const char* others[] = {"div > span", "section div", "p:first-child", "#e", "[data-k]", "div.c", "span + span"};
    for (int i = 0; i < OTHER_RULES; ++i) {
        std::string selector = others[i % 7];
        // These two entries are prefixes that need a number. With 5,000 elements, #e3000 names an
        // existing element, while div.c3000 matches nothing because classes end at c1499; such
        // rules still have to be ruled out.
        if (selector == "#e" || selector == "div.c") selector += std::to_string(rng.below(ELEMENTS));
        css += selector + " { opacity: 0." + std::to_string(rng.below(10)) + "; text-align: center }\n";
    }

    std::string body;
    static const char* tags[] = {"div", "section", "span", "p"};
    int made = 0;
    while (made < ELEMENTS) {
        for (int level = 0; level < DEPTH && made < ELEMENTS; ++level, ++made) {
            body += "<" + std::string(tags[level % 4]) + " id=\"e" + std::to_string(made) + "\" class=\"c" +
                    std::to_string(rng.below(CLASS_RULES)) + " c" + std::to_string(rng.below(CLASS_RULES)) + "\"" +
                    (rng.below(8) == 0 ? " style=\"margin-top: 2px\"" : "") + (rng.below(6) == 0 ? " data-k" : "") +
                    ">";
        }
        // Writes 20 end tags, innermost first, however many the loop above opened. The tags
        // therefore balance when `elements` is a multiple of 20, as with 5,000, which makes 250
        // full chains.
        for (int level = DEPTH - 1; level >= 0; --level) body += "x</" + std::string(tags[level % 4]) + ">";
    }
    if (!document) return "<style>" + css + "</style>" + body;
    // capture_page.cpp cuts this text up by searching for "<style>", "</style>" and "<body>" and
    // for "}" followed by a newline, so keep those tags free of attributes and end rules that way.
    return "<!doctype html><html><head><style>" + css + "</style></head><body>" + body + "</body></html>";
}

}  // namespace bench
