#include "app/canvas/media.h"

#include "app/canvas/canvas_view.h"

namespace olvik::canvas {

std::vector<MediaCall>& media_calls() {
    static std::vector<MediaCall> calls;
    return calls;
}

void insert_media(Editor&, std::vector<media::Media> items, std::optional<DropPoint> at) {
    media_calls().push_back(MediaCall{{}, std::move(items), at});
}

void CanvasView::insert_media_files(std::vector<std::string> paths, std::optional<DropPoint> at) {
    media_calls().push_back(MediaCall{std::move(paths), {}, at});
}

}  // namespace olvik::canvas
