#pragma once
// Shorthand declarations into longhand ones, and logical property names into physical ones, for the
// import's cascade, which stores longhands only. The grammars are lenient: each token is classified by a
// few cheap tests in a fixed order and copied into its longhand as written; values are not validated.
// Nothing here keeps state or fails other than by answering with nothing.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace design_core::import {

// (longhand name, value) pairs in the shorthand's fixed order. The names are constants that live for the
// rest of the program.
using Expansion = std::vector<std::pair<std::string_view, std::string>>;

// The longhands of a shorthand declaration; nothing when the name is no shorthand the import knows or the
// value does not fit its grammar (the caller then keeps the declaration as written). A produced list is
// never empty. CSS-wide keywords and var() references are tokens like any other here.
std::optional<Expansion> expand(std::string_view property, std::string_view value);

// The longhand names `expand` yields for the shorthand, in its order; empty for any other name.
std::vector<std::string_view> longhands_of(std::string_view property);

// The physical property of a logical or legacy longhand name under a horizontal, left-to-right writing
// mode (css-logical-1 §4): block is vertical, inline horizontal, start is top or left.
std::optional<std::string_view> physical(std::string_view name);

// css-fonts-4 §2.8 `font`: font-style, font-variant, font-weight, font-size, line-height, font-family.
// Nothing without a size, without a line height after a "/", or without a family (so system fonts).
std::optional<Expansion> expand_font(std::string_view value);

// css-backgrounds-3 §3.10 `background`: background-color, -image, -position, -size, -repeat and -clip,
// each layer's value joined with ", ". Attachment and origin are dropped. Nothing when a layer other
// than the last holds a colour.
std::optional<Expansion> expand_background(std::string_view value);

// The width, style and colour of a border or outline value; "medium", "none" and "currentcolor" where
// the value gives none. The style is lower-cased, the others are kept as written.
struct BorderParts {
    std::string width = "medium";
    std::string style = "none";
    std::string color = "currentcolor";
};
BorderParts border_parts(std::string_view value);

// One to four tokens over the sides top, right, bottom and left (css-box-4 §2); nothing for none or more.
std::optional<std::array<std::string_view, 4>> four(std::span<const std::string_view> tokens);

}  // namespace design_core::import
