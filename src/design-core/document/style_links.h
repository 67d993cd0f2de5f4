#pragma once
// What the document reads of a style record beyond copying and comparing it: the token links, the URLs
// of background layers, whether it uses tokens, and its re-resolution against a theme. The change
// record and the theme operations of the document go through these and nothing else.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/style/style.h"
#include "design-core/style/theme.h"

namespace design_core {

using TokenLinks = std::vector<std::pair<std::string, std::string>>;

// The (property, authored text) links of a style, in order.
TokenLinks token_links_of(const Style& style);

// The URLs of the style's background-image layers that are url() layers, in layer order.
std::vector<std::string> asset_urls_of(const Style& style);

// Has the style a token link, or an extra declaration other than a custom property whose value holds
// a var() call?
bool uses_tokens(const Style& style);

// Resolves the style's linked properties against a theme already put into the node's mode.
void resolve_style_tokens(Style& style, const Theme& theme);

// The base tokens with the overrides of every mode named `mode` applied, without modes.
Theme theme_in_mode(const Theme& theme, std::string_view mode);

}  // namespace design_core
