/*
 * Looks token kinds up in the KINDS table and shortens token names for display by cutting the
 * dashes and the kind's prefix.
 */
#include "app/editor/token_kinds.h"

namespace olvik::token_kinds {

namespace {

std::string_view strip_dash_pairs(std::string_view text) {
    while (text.starts_with("--")) text.remove_prefix(2);
    return text;
}

}  // namespace

std::size_t kind_index(TokenKind kind) {
    for (std::size_t i = 0; i < KINDS.size(); ++i)
        if (KINDS[i].kind == kind) return i;
    // A kind without a row falls back to the last one, so Other has to stay at the end of KINDS.
    return KINDS.size() - 1;
}

const KindInfo& info(TokenKind kind) { return KINDS[kind_index(kind)]; }

std::string short_label(std::string_view name, TokenKind kind) {
    const std::string_view rest = strip_dash_pairs(name);
    const std::string_view prefix = strip_dash_pairs(info(kind).prefix);
    std::string_view label = rest.starts_with(prefix) ? rest.substr(prefix.size()) : rest;
    // A name that is only the prefix, such as "--color-", leaves nothing, so "color-" is shown.
    if (label.empty()) {
        label = name;
        while (label.starts_with('-')) label.remove_prefix(1);
    }
    return std::string(label);
}

}  // namespace olvik::token_kinds
