#pragma once
// The window side of texture retirement: every canvas registers the sink through which its window releases
// textures, and `retire_in_windows` hands retirement handles to every registered sink at the end of the
// current event-loop turn (the editor's release and a tab's removal use it). UI thread only.

#include <functional>
#include <vector>

#include "images/render_image.h"

namespace olvik::images {

using TextureSink = std::function<void(const std::vector<SharedImage>& handles)>;

// Registers a sink; the returned number unregisters it.
int register_texture_sink(TextureSink sink);
void unregister_texture_sink(int id);

void retire_in_windows(std::vector<SharedImage> handles);

}  // namespace olvik::images
