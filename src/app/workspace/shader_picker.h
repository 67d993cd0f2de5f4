#pragma once
// The shader picker dialog of one editor, opened from the tool bar's Shaders button.
//
// FIXME: a stand-in: opening it says in an error notice that the picker is not built yet.

#include "app/editor/editor.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::shader_picker {

// Opens the picker in `window` for `editor`.
void open(EditorHandle editor, kit::WindowRoot* window);

}  // namespace olvik::shader_picker
