#pragma once
// What the program says of each kind of design token: the theme panel's group headings, the labels of
// its tooltips and add menu, the prefix of new tokens' names, and the short label a token is shown by
// (in the theme panel's rows and the Design panel's token menus and linked values).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "design-core/style/theme.h"

namespace olvik::token_kinds {

using design_core::TokenKind;

struct KindInfo {
    TokenKind kind;
    std::string_view heading;        // the group's heading: "Colors"
    std::string_view label;          // in tooltips and the add menu: "color"
    std::string_view prefix;         // of new tokens' names, stripped from row labels: "--color-"
    std::string_view default_value;  // of new tokens
};

// The twelve kinds in the order the groups and the add menu list them.
inline constexpr std::array<KindInfo, 12> KINDS{{
    {TokenKind::Color, "Colors", "color", "--color-", "#1D1D1F"},
    {TokenKind::FontFamily, "Fonts", "font", "--font-", "system-ui, sans-serif"},
    {TokenKind::FontSize, "Font sizes", "font size", "--text-", "16px"},
    {TokenKind::FontWeight, "Font weights", "font weight", "--font-weight-", "500"},
    {TokenKind::LineHeight, "Line heights", "line height", "--leading-", "24px"},
    {TokenKind::LetterSpacing, "Letter spacing", "letter spacing", "--tracking-", "-0.01em"},
    {TokenKind::Spacing, "Spacing", "spacing", "--spacing-", "8px"},
    {TokenKind::Radius, "Radii", "radius", "--radius-", "8px"},
    {TokenKind::Shadow, "Shadows", "shadow", "--shadow-", "0 1px 3px #0000001A"},
    {TokenKind::Size, "Sizes", "size", "--container-", "640px"},
    {TokenKind::Opacity, "Opacity", "opacity", "--opacity-", "50%"},
    {TokenKind::Other, "Other", "token", "--", "0"},
}};

const KindInfo& info(TokenKind kind);
// The position of the kind in `KINDS`.
std::size_t kind_index(TokenKind kind);
// The name a token is shown by: the name past the kind's prefix ("--color-brand" → "brand"), or past
// its dashes.
std::string short_label(std::string_view name, TokenKind kind);

}  // namespace olvik::token_kinds
