#include "app/workspace/shader_picker.h"

#include "app/kit/window_root.h"

namespace olvik::shader_picker {

void open(EditorHandle, kit::WindowRoot* window) {
    if (window == nullptr) return;
    kit::notify(window, {NoticeKind::Error, "The shader picker is not built yet"});
}

}  // namespace olvik::shader_picker
