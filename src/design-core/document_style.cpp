#include "design-core/document_style.h"

#include <algorithm>

#include "design-core/css/value.h"

namespace design_core {

// FIXME: the style record does not carry token links, extras or background layers yet. Until it does,
// no style has links, asset URLs or token uses, and re-resolution changes nothing; these four bodies
// become one-line calls into the record (`token_links`, the url() layers of `background-image`, the
// extras, `Style::resolve_tokens`).
TokenLinks token_links_of(const Style&) { return {}; }

std::vector<std::string> asset_urls_of(const Style&) { return {}; }

bool uses_tokens(const Style&) { return false; }

void resolve_style_tokens(Style&, const Theme&) {}

// FIXME: becomes `Theme::in_mode` once the theme has its operations.
Theme theme_in_mode(const Theme& theme, std::string_view mode) {
    Theme resolved;
    resolved.tokens = theme.tokens;
    for (const Mode& m : theme.modes) {
        if (m.name != mode) continue;
        for (const Token& override_token : m.overrides) {
            std::string value(trim_ws(override_token.value));
            auto it = std::find_if(resolved.tokens.begin(), resolved.tokens.end(),
                                   [&](const Token& t) { return t.name == override_token.name; });
            if (it == resolved.tokens.end()) {
                resolved.tokens.push_back(Token{override_token.name, std::move(value)});
            } else {
                it->value = std::move(value);
            }
        }
    }
    return resolved;
}

}  // namespace design_core
