#pragma once
// The shader picker: a dialog of every catalog shader as a card with a live preview, rendered by the
// document's shader store, in two sections ("Gradients and patterns", then "Image effects"); a click puts
// the shader's default preset into the selected fill, as a layer covering the selected frame, or as a new
// frame in the middle of the view. UI thread only.

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/editor/editor.h"
#include "images/shader_store.h"
#include "shaders/catalog.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::shader_picker {

// The preview's size in pixels: twice the card's 156 × 104 frame.
inline constexpr std::uint32_t preview_width = 312;
inline constexpr std::uint32_t preview_height = 208;

// Opens the picker in `window` for `editor`.
void open(EditorHandle editor, kit::WindowRoot* window);

// Adds preset `preset` of shader `id` to the design as one undo step (none when nothing changed).
void insert(Editor& editor, std::string_view id, std::size_t preset);

// The preset's spec; an image shader's sample picture as its "image" (a data URL). None for an unknown id.
std::optional<ShaderSpec> preset_spec(std::string_view id, std::size_t preset);

// Replaces the node's fill attributes by those of `spec`, keeping the others in order; no undo step.
void set_spec(Editor& editor, design_core::NodeId node, const ShaderSpec& spec);

// The card's preview: the store's still picture (id, 0); asks the store for it when it has none.
images::SharedImage preview(images::ShaderStore& store, const ::shaders::Shader& shader);

}  // namespace olvik::shader_picker
