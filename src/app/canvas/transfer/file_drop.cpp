#include "app/canvas/transfer/file_drop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/canvas/canvas_view.h"
#include "app/canvas/picking.h"
#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/file/import.h"
#include "app/kit/window_root.h"
#include "images/media.h"

namespace olvik::canvas {
namespace {

// The item carries at least one file of this machine.
bool has_local_files(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

bool is_design_path(std::string_view path) {
    return file::is_olvik_path(path);
}

void CanvasView::drop_files(const std::vector<std::string>& paths, design_core::Point at) {
    Editor& e = *editor_;
    // Pictures apart from the rest, each in order.
    std::vector<std::string> pictures, rest;
    for (const std::string& path : paths) (media::is_media_path(path) ? pictures : rest).push_back(path);
    // Pictures into the frame under the point, or as top-level layers there.
    if (!pictures.empty()) insert_media_files(std::move(pictures), file::DropPoint{at, frame_at(e, at)});
    // Designs open, each in its own task; pages and components are imported; the rest is ignored.
    std::vector<std::string> importable;
    for (std::string& path : rest) {
        if (file::is_importable_path(path)) {
            importable.push_back(std::move(path));
        } else if (is_design_path(path)) {
            std::shared_ptr<DocumentsSide> side =
                documents_side_ ? documents_side_ : documents::documents_side();
            documents::open_path(std::move(path), std::move(side)).detach();
        }
    }
    // The imports at the same point.
    if (!importable.empty())
        file::import_files(editor_, std::move(importable), at, documents::window_side(kit::root_of(this)));
}

void CanvasView::dragEnterEvent(QDragEnterEvent* event) {
    if (!has_local_files(event->mimeData())) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event) {
    if (!has_local_files(event->mimeData())) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CanvasView::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    if (paths.empty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The canvas point under the pointer, by the camera of the page.
    const Camera& camera = editor_->camera;
    const QPointF view = event->position();
    drop_files(paths, design_core::Point{float((view.x() - camera.pan_x) / camera.zoom),
                                         float((view.y() - camera.pan_y) / camera.zoom)});
}

}  // namespace olvik::canvas
