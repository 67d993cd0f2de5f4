#pragma once
// The changes that the theme panel, the agent's token tools and the inspector's shader section hand to
// `Editor::edit_theme`, `edit_theme_merged` and `edit_shaders`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor.h"

namespace olvik {

namespace theme_changes {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each (name, value) set in the mode, in order; the first error stops the change.
Editor::ThemeChange set_tokens_in_mode(std::string mode, Pairs values);
// Every rename first, then each (name, value): a blank value removes the token, any other sets it.
Editor::ThemeChange set_tokens(Pairs renames, Pairs values);
Editor::ThemeChange rename_token(std::string old_name, std::string new_name);
Editor::ThemeChange remove_token(std::string name);
Editor::ThemeChange set_token(std::string name, std::string value);

}  // namespace theme_changes

namespace shader_changes {

using Change = std::function<void(ShaderSpec&)>;

// Appends the colour of hue (n × 40) mod 360 to "colors", n the colours already there.
Change add_color();
Change remove_color(std::size_t index);
Change replace_color(std::size_t index, std::string color);
// The catalog preset (with the shader's sample picture, as the picker adds it) replaces the fill; a
// non-empty "image" carries over when the new shader takes one.
Change switch_preset(const ShaderFills& fills, std::size_t shader, std::size_t preset);
// Copies every value of preset number `preset` of the fill's own shader into the fill; nothing past the
// end of its list.
Change apply_preset(std::size_t preset);
// The number, or null when it is not finite.
Change set_number(std::string name, double value);
Change set_value(std::string name, ::shaders::Json value);

}  // namespace shader_changes

}  // namespace olvik
