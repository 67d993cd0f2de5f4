#include "app/images/texture_sinks.h"

#include <map>

#include "app/async/executor.h"
#include "design-core/base/check.h"

namespace olvik::images {

namespace {

std::map<int, TextureSink>& sinks() {
    static std::map<int, TextureSink> registered;
    return registered;
}

int next_sink_id = 0;

}  // namespace

int register_texture_sink(TextureSink sink) {
    OLVIK_CHECK(async::on_ui_thread(), "texture sinks live on the UI thread");
    sinks().emplace(++next_sink_id, std::move(sink));
    return next_sink_id;
}

void unregister_texture_sink(int id) {
    sinks().erase(id);
}

void retire_in_windows(std::vector<SharedImage> handles) {
    if (handles.empty()) return;
    async::post_to_ui([handles = std::move(handles)] {
        // A sink registered or removed during the hand-over sees this turn's list as it was.
        const auto current = sinks();
        for (const auto& [id, sink] : current) sink(handles);
    });
}

}  // namespace olvik::images
