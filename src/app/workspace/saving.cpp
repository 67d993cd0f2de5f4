#include "app/workspace/saving.h"

#include "app/async/executor.h"
#include "app/documents/save.h"
#include "app/file/bundle.h"
#include "app/keys/installed.h"
#include "app/recent.h"

namespace olvik::workspace {

namespace {

// Everything the background part needs, copied now. FIXME: web fonts join once the editor's font
// records and the file's share a type.
file::SaveSnapshot snapshot_of(const Editor& editor) {
    file::SaveSnapshot snapshot;
    snapshot.document = editor.document.snapshot_for_save();
    snapshot.default_font = editor.default_family;
    snapshot.title = editor.title();
    file::ViewRecord view;
    view.zoom = editor.camera.zoom;
    view.pan_x = editor.camera.pan_x;
    view.pan_y = editor.camera.pan_y;
    view.page = editor.document.current_page();
    snapshot.view_json = file::view_json(view);
    std::vector<std::string> names;
    for (const design_core::Page& page : editor.document.pages()) names.push_back(page.name);
    snapshot.pages_json = file::pages_json(names);
    for (const auto& [source, bytes] : editor.images.sources) snapshot.images.emplace_back(source, bytes);
    snapshot.revision = editor.document.version();
    return snapshot;
}

async::Task<async::Done> save_job(EditorHandle editor, std::string path, async::OneshotSender<SaveOutcome> done) {
    const std::shared_ptr<async::AsyncMutex> saves = documents::SaveQueue::get();
    async::AsyncMutex::Guard queue = co_await saves->lock();
    async::AsyncMutex::Guard document = co_await editor->save_lock->lock();
    documents::SaveWork work{std::nullopt, snapshot_of(*editor), path, keys::current_key(), std::move(document)};
    if (editor->file_key) work.reused = documents::KeySlot{editor->file_key->copy(), 0};
    // NOTE: the job is a named local: GCC 12 destroys init-captures of a lambda made inside a co_await
    // expression twice.
    auto shared = std::make_shared<documents::SaveWork>(std::move(work));
    auto job = async::background([shared] { return documents::save_in_background(std::move(*shared)); });
    auto saved = co_await job;
    if (!saved.ok()) {
        std::move(done).send(design_core::err(saved.error()));
        co_return async::Done{};
    }
    {
        Editor::Update update(*editor);
        editor->path = std::filesystem::path(path);
        editor->name.reset();
        editor->saved_revision = saved.value().revision;
        editor->file_key = std::move(saved.value().key.key);
        for (auto& [source, bytes] : saved.value().images) editor->images.sources.insert_or_assign(source, bytes);
        editor->notify();
    }
    Recents::add(path);
    std::move(done).send(design_core::Unit{});
    co_return async::Done{};
}

}  // namespace

void submit_save(EditorHandle editor, std::string path, async::OneshotSender<SaveOutcome> done) {
    save_job(std::move(editor), std::move(path), std::move(done)).detach();
}

}  // namespace olvik::workspace
