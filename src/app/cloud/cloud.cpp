#include "app/cloud/cloud.h"

#include "app/cloud/mirror.h"
#include "app/documents/window_side.h"
#include "app/kit/globals.h"

namespace olvik::cloud {
namespace {

const Cloud* signed_in_cloud() {
    if (!dir()) return nullptr;
    const Cloud* cloud = Globals::of_app().get<Cloud>();
    return cloud != nullptr && cloud->storage ? cloud : nullptr;
}

}  // namespace

void open(const RemoteFile& file, DocumentsSide& documents) {
    const Cloud* cloud = signed_in_cloud();
    if (cloud == nullptr) return;
    if (const std::optional<std::string> mirrored = cloud->storage->mirror_file(file.id)) {
        if (const std::optional<DocTab> tab = documents.open_doc_for(*mirrored)) return documents.activate(*tab);
    }
    cloud->storage->open(file);
}

void delete_design(const RemoteFile& file, std::shared_ptr<WindowSide> window) {
    const Cloud* cloud = signed_in_cloud();
    if (cloud == nullptr || window == nullptr) return;
    const std::string refused = "Close this design before deleting it.";
    const auto is_open = [id = file.id, &window]() {
        const Cloud* now = signed_in_cloud();
        if (now == nullptr) return false;
        const std::optional<std::string> mirrored = now->storage->mirror_file(id);
        return mirrored && window->is_open(*mirrored);
    };
    if (is_open()) return window->notify(NoticeKind::Error, refused);
    window->prompt(PromptLevel::Warning, "Delete \u201c" + file.name + "\u201d from Olvik Cloud?",
                   "This deletes the design from your workspace in Olvik Cloud. It can't be restored.",
                   {"Cancel", "Delete"}, [file, window, refused](std::optional<int> answer) {
                       if (answer != 1 || !window->alive()) return;
                       const Cloud* now = signed_in_cloud();
                       if (now == nullptr) return;
                       // The design may have been opened while the question showed.
                       const std::optional<std::string> mirrored = now->storage->mirror_file(file.id);
                       if (mirrored && window->is_open(*mirrored)) return window->notify(NoticeKind::Error, refused);
                       now->storage->remove(file);
                   });
}

}  // namespace olvik::cloud
