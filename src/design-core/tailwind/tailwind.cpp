#include "design-core/tailwind/tailwind.h"

#include <array>
#include <string_view>

#include "design-core/tailwind/builds.h"
#include "design-core/tailwind/compile_thread.h"
#include "design-core/tailwind/js_engine.h"

namespace design_core::tailwind {
namespace {

// The byte length of the Unicode White_Space character that starts `text` at `at`, or 0.
std::size_t white_space_at(std::string_view text, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // The multi-byte ones: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
    static constexpr std::array<std::string_view, 19> k_spaces = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    if (c < 0xC2) return 0;
    std::string_view rest = text.substr(at);
    for (std::string_view space : k_spaces) {
        if (rest.starts_with(space)) return space.size();
    }
    return 0;
}

}  // namespace

std::vector<std::string> split_classes(const std::vector<std::string>& class_values) {
    std::vector<std::string> classes;
    for (std::string_view value : class_values) {
        std::size_t start = 0;
        std::size_t at = 0;
        while (at < value.size()) {
            if (std::size_t space = white_space_at(value, at)) {
                if (at > start) classes.emplace_back(value.substr(start, at - start));
                at += space;
                start = at;
            } else {
                ++at;
            }
        }
        if (at > start) classes.emplace_back(value.substr(start, at - start));
    }
    return classes;
}

Result<std::string, std::string> generate(Mode mode, const std::vector<std::string>& class_values,
                                          const std::vector<std::string>& styles,
                                          const std::vector<std::string>& scripts, const Bounds& bounds) {
    auto css = spawn(Compile{mode, split_classes(class_values), styles, scripts}, bounds);
    if (!css.ok()) return css;
    // Style texts that yield nothing at all still stand for a page that uses the framework: its base CSS.
    if (mode == Mode::v4 && css->empty() && !styles.empty()) return spawn(Compile{Mode::v4, {}, {}, {}}, bounds);
    return css;
}

Result<std::string, std::string> spawn(Compile compile, const Bounds& bounds) {
    return on_compile_thread([&] { return run(compile, bounds); });
}

Result<std::string, std::string> run(const Compile& compile, const Bounds& bounds) {
    std::vector<engine::Script> scripts{{"prelude.js", prelude(), false, true}};
    if (compile.mode == Mode::v4) {
        // The v4 build starts its compile while it is evaluated; page scripts are not its business.
        scripts.push_back({"tailwind-v4.js", v4_build(), false, true});
    } else {
        scripts.push_back({"tailwind-v3.js", v3_build(), false, true});
        for (const std::string& script : compile.scripts) scripts.push_back({"page-script.js", script, true});
        scripts.push_back({"trigger.js", trigger(), false, true});
    }
    return engine::evaluate(compile.classes, compile.styles, scripts, {bounds.deadline, bounds.memory});
}

}  // namespace design_core::tailwind
