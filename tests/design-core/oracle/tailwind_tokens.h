#pragma once
// A page's worth of Tailwind class tokens, the same on every run: utilities over spacing, sizes and colours,
// with and without variants, in a mixed order.

#include <string>
#include <vector>

namespace design_core::tailwind_sample {

inline std::vector<std::string> class_tokens(std::size_t count) {
    static const char* const spacing_prefixes[] = {"p", "px", "py", "pt", "m", "mx", "my", "mb", "gap", "w", "h", "top"};
    static const char* const spacing[] = {"0", "0.5", "1", "1.5", "2", "3", "4", "5", "6", "8", "10", "12",
                                          "16", "20", "24", "32", "48", "64", "96", "px", "[13px]"};
    static const char* const colour_prefixes[] = {"text", "bg", "border", "ring", "fill", "from"};
    static const char* const colours[] = {"slate", "gray", "red", "orange", "amber", "green",
                                          "teal", "sky", "blue", "indigo", "violet", "pink"};
    static const char* const shades[] = {"50", "100", "200", "300", "400", "500", "600", "700", "800", "900"};
    static const char* const variants[] = {"", "hover:", "md:", "focus:", "lg:", "dark:", "sm:hover:"};
    std::vector<std::string> plain;
    for (const char* prefix : spacing_prefixes)
        for (const char* value : spacing) plain.push_back(std::string(prefix) + "-" + value);
    for (const char* prefix : colour_prefixes)
        for (const char* colour : colours)
            for (const char* shade : shades) plain.push_back(std::string(prefix) + "-" + colour + "-" + shade);
    std::vector<std::string> tokens;
    // A stride coprime to the list's length visits every utility before one repeats with the next variant.
    const std::size_t stride = 37;
    for (std::size_t i = 0; tokens.size() < count; ++i) {
        const std::string& utility = plain[(i * stride) % plain.size()];
        tokens.push_back(variants[(i / plain.size()) % std::size(variants)] + utility);
    }
    return tokens;
}

}  // namespace design_core::tailwind_sample
