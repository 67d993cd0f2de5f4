/*
 * Answers the document's questions about a style straight from the record's fields, and leaves
 * token resolution and mode selection to Style and Theme; no state is kept between calls.
 */
#include "design-core/document/style_links.h"

namespace design_core {

TokenLinks token_links_of(const Style& style) {
    return style.token_links;
}

std::vector<std::string> asset_urls_of(const Style& style) {
    std::vector<std::string> urls;
    if (const BgImages* images = style.background_image()) {
        for (const BgImage& layer : images->layers) {
            // Layers of other kinds are skipped, and a URL used by two layers is listed twice.
            if (const auto* url = std::get_if<ImageUrl>(&layer.layer)) urls.push_back(url->url);
        }
    }
    return urls;
}

bool uses_tokens(const Style& style) {
    if (!style.token_links.empty()) return true;
    for (const auto& [name, value] : style.extras) {
        if (!name.starts_with("--") && find_var(value)) return true;
    }
    return false;
}

void resolve_style_tokens(Style& style, const Theme& theme) {
    style.resolve_tokens(theme);
}

Theme theme_in_mode(const Theme& theme, std::string_view mode) {
    return theme.in_mode(mode);
}

}  // namespace design_core
