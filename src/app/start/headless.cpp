#include "app/start/headless.h"

#include <chrono>

#include "app/async/executor.h"
#include "app/async/timer.h"
#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/export/editor_render.h"
#include "app/file/import.h"
#include "app/file/read.h"
#include "app/keys/installed.h"

namespace olvik::start {

using design_core::Unit;

Result<HeadlessDesign> read_headless(std::string_view path, const design_file::SecretBytes* passphrase) {
    auto loaded = file::load_blocking(path, passphrase);
    if (!loaded.ok()) {
        // The caller names the path; the reader's message may start with it too.
        std::string message = std::move(loaded).error();
        const std::string named = file::display(path) + ": ";
        if (message.rfind(named, 0) == 0) message.erase(0, named.size());
        return design_core::err(std::move(message));
    }
    if (auto* page = std::get_if<file::Contents::Html>(&loaded.value())) {
        auto imported = file::import_page_document(page->text, file::base_folder(path), true);
        if (!imported.ok()) return design_core::err(std::move(imported).error());
        return HeadlessDesign{std::move(imported.value())};
    }
    return HeadlessDesign{std::move(std::get<file::LoadedDesign>(loaded.value()))};
}

void apply_headless(Editor& editor, std::string_view path, HeadlessDesign design) {
    Editor::Update update(editor);
    if (auto* page = std::get_if<file::PageImport>(&design)) {
        file::import_html(editor, path, std::move(*page));
        return;
    }
    // A design opened with the passphrase in force: its key belongs to the keyring's generation.
    auto& design_file = std::get<file::LoadedDesign>(design);
    file::apply_bundle(editor, path, std::move(design_file.prepared), std::move(design_file.key),
                       keys::installed_keyring() ? keys::installed_keyring()->generation() : 0);
}

async::Task<Result<Unit>> headless_load(EditorHandle editor, std::string path,
                                        std::optional<design_file::SecretBytes> passphrase) {
    auto secret = std::make_shared<std::optional<design_file::SecretBytes>>(std::move(passphrase));
    // NOTE: the job is a named local: GCC 12 destroys init-captures of a lambda made inside a co_await
    // expression twice.
    auto reading = async::background([path, secret] {
        auto read =
            std::make_shared<Result<HeadlessDesign>>(read_headless(path, *secret ? &**secret : nullptr));
        secret->reset();
        return read;
    });
    std::shared_ptr<Result<HeadlessDesign>> read = co_await reading;
    secret.reset();
    if (!read->ok()) co_return design_core::err(std::move(*read).error());
    apply_headless(*editor, path, std::move(read->value()));
    co_return Unit{};
}

async::Task<Result<Unit>> render(EditorHandle editor, mcp_host::RenderCli run, Pending pending) {
    // The design's pictures are asked for, and held in the store until the render has drawn them.
    const auto holds = editor->load_export_images();
    if (!pending) pending = [e = editor.get()] { return exports::images_pending(*e); };
    // Pictures that answer at once are in after the first pause; one that never answers is given up
    // after 300 ms and 200 looks 50 ms apart.
    co_await async::sleep_for(std::chrono::milliseconds(300));
    for (int look = 0; look < 200 && pending(); ++look) co_await async::sleep_for(std::chrono::milliseconds(50));
    // The render goes on with the pictures that have arrived; the export does not wait for the rest.
    editor->exports_wait_for_images = false;
    co_return co_await mcp_host::render_cli(std::move(editor), std::move(run));
}

async::Task<async::Done> open_path(std::string path) {
    auto opening = documents::open_path(std::move(path), documents::documents_side());
    co_await std::move(opening);
    co_return async::Done{};
}

async::Task<async::Done> open_designs(std::vector<std::string> paths, OpenOne open) {
    for (std::string& path : paths) {
        auto opening = open(std::move(path));
        co_await std::move(opening);
    }
    co_return async::Done{};
}

}  // namespace olvik::start
