#include "app/export/editor_render.h"

#include <algorithm>
#include <variant>

#include "app/async/task_target.h"
#include "app/effects/image_readiness.h"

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
    // The export guards keep the design's pictures from being let go until the render ends.
    const auto guards = editor->load_export_images();
    Editor* e = editor.get();
    // The same readiness the painter hashes with, so that the images prepared here are the ones it finds.
    effects::StoreReadiness readiness(e->images);
    RenderSource source{effects::EffectContext(e->document, *e->layout, e->effects, &readiness),
                        [e] { return e->image_generation; }, [e] { return e->exports_wait_for_images && images_pending(*e); }, &e->images};
    source.design.fonts = &process_text_system();
    source.design.shaders = &e->images.shaders;
    source.design.reach = async::reach_of(editor, e->window.data());
    // From here on the editor is held weakly; every use of it is behind the reach.
    editor.reset();
    co_return co_await render(std::move(source), layer, scale, alone);
}

}  // namespace olvik::exports
