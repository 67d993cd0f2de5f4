#include "app/export/editor_render.h"

#include <algorithm>
#include <variant>

namespace olvik::exports {

bool images_pending(const Editor& editor) {
    if (editor.images_in_flight > 0 || !editor.image_queue.empty()) return true;
    return std::any_of(editor.images.rasters.begin(), editor.images.rasters.end(), [](const auto& entry) {
        return std::holds_alternative<images::Loading>(entry.second.state);
    });
}

async::Task<design_core::Result<Rendered, std::string>> render(EditorHandle editor,
                                                               std::optional<design_core::NodeId> layer, float scale,
                                                               bool alone) {
    editor->ensure_layout();
    Editor* e = editor.get();
    RenderSource source{effects::EffectContext(e->document, *e->layout, e->effects),
                        [e] { return e->image_generation; }, [e] { return e->exports_wait_for_images && images_pending(*e); }, &e->images};
    source.design.fonts = &process_text_system();
    co_return co_await render(std::move(source), layer, scale, alone);
}

}  // namespace olvik::exports
