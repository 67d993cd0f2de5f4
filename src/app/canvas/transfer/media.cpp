// Picture and drawing files added to the design from the canvas (dropped, or pasted as files): read and
// parsed in the background, then inserted as media items (file/insertion.h).

#include <string>
#include <utility>

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/canvas/canvas_view.h"
#include "app/documents/list.h"
#include "app/file/insertion.h"
#include "app/images/media_file.h"
#include "app/kit/window_root.h"

namespace olvik::canvas {
namespace {

using file::DropPoint;

// The files read in the background; the readable ones inserted, the failures one notice.
async::Task<async::Done> read_and_insert(EditorHandle editor, std::vector<std::string> paths,
                                         std::optional<DropPoint> at, std::shared_ptr<WindowSide> window) {
    // NOTE: awaited as a named local: GCC 12 destroys the captures of an awaited temporary twice.
    // A drawing's markup is parsed there too: a large one takes long.
    auto reading = async::background([paths = std::move(paths)] {
        std::vector<design_core::Result<file::ParsedMedia, std::string>> results;
        for (const std::string& path : paths) {
            auto item = media::read_file(path);
            if (item.ok()) {
                results.push_back(file::parse_media(std::move(item).value()));
            } else {
                results.push_back(design_core::err(std::move(item).error()));
            }
        }
        return results;
    });
    auto read = co_await reading;
    std::vector<file::ParsedMedia> items;
    std::string failures;
    for (auto& result : read) {
        if (result.ok()) {
            items.push_back(std::move(result.value()));
        } else {
            if (!failures.empty()) failures += '\n';
            failures += result.error();
        }
    }
    {
        Editor::Update update(*editor);
        file::insert_parsed_media(*editor, std::move(items), at);
    }
    if (!failures.empty() && window && window->alive())
        window->notify(NoticeKind::Error, std::move(failures));
    co_return async::Done{};
}

}  // namespace


void CanvasView::insert_media_files(std::vector<std::string> paths, std::optional<DropPoint> at) {
    read_and_insert(editor_, std::move(paths), at, documents::window_side(kit::root_of(this))).detach();
}

}  // namespace olvik::canvas
