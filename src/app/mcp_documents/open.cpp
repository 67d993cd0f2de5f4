#include "app/mcp_documents/open.h"

#include <stdlib.h>

#include <cerrno>

#include "app/async/executor.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/documents/recent.h"
#include "app/file/read.h"
#include "app/keys/installed.h"
#include "app/mcp_tools/output.h"
#include "app/settings/settings.h"
#include "design-file/container.h"

namespace olvik::mcp_documents {

namespace {

using mcp_tools::ToolResult;
using Resolved = design_core::Result<std::string, std::string>;

Resolved canonical(const std::string& path) {
    if (path.find('\0') != std::string::npos) return design_core::err(std::string("file name contained an unexpected NUL byte"));
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return design_core::err(file::os_error(errno));
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Design files, pages and the React component sources, by extension in any letter case.
bool openable(std::string_view path) {
    if (file::is_olvik_path(path)) return true;
    const std::string extension = file::ascii_lower(file::extension(path));
    return extension == "html" || extension == "htm" || extension == "jsx" || extension == "tsx";
}

}  // namespace

nlohmann::ordered_json info(const documents::OpenDoc& doc) {
    const Editor& editor = *doc.editor;
    const std::optional<documents::OpenDoc> active = documents::Documents::active();
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["document"] = "d" + std::to_string(doc.id);
    object["title"] = editor.title();
    object["path"] = editor.path ? nlohmann::ordered_json(file::display(editor.path->string())) : nlohmann::ordered_json(nullptr);
    object["revision"] = editor.document.version();
    object["saved_revision"] = editor.saved_revision;
    object["dirty"] = editor.document.version() != editor.saved_revision;
    object["active"] = active && active->id == doc.id;
    object["artboards"] = editor.document.roots().size();
    object["layers"] = editor.document.nodes().size();
    return object;
}

design_core::Result<Loaded, std::string> load(const std::string& path, bool fetch,
                                              std::optional<design_file::SecretBytes> passphrase) {
    auto contents = file::read(path, fetch);
    if (!contents.ok()) return design_core::err(contents.error());
    if (auto* page = std::get_if<file::Contents::Html>(&contents.value().value)) {
        auto imported = file::import_page_document(page->text, file::base_folder(path), fetch);
        if (!imported.ok()) return design_core::err(std::move(imported).error());
        return Loaded{std::move(imported.value())};
    }
    const auto& sealed = std::get<file::Contents::Sealed>(contents.value().value);
    if (!passphrase) return design_core::err(std::string("Set up your document key in Olvik before opening encrypted files."));
    auto opened = design_file::open_with_passphrase(sealed.bytes, passphrase->text());
    passphrase.reset();  // wiped as soon as the key is derived
    if (!opened.ok()) return design_core::err(opened.error().display());
    auto prepared = file::prepare_bundle(std::move(opened.value().bundle));
    if (!prepared.ok()) return design_core::err(prepared.error());
    return Loaded{Loaded::Bundle{std::make_unique<file::PreparedBundle>(std::move(prepared.value())),
                                 std::move(opened.value().key)}};
}

async::Task<ToolResult> open(nlohmann::ordered_json arguments) {
    // The path, which must be given and absolute.
    const auto path = arguments.is_object() ? arguments.find("path") : arguments.end();
    if (path == arguments.end() || !path->is_string()) co_return design_core::err(std::string("path is required"));
    auto absolute = mcp_tools::absolute_path(path->get_ref<const std::string&>());
    if (!absolute.ok()) co_return design_core::err(absolute.error());
    // The file, links resolved, off the UI thread.
    // NOTE: background jobs are named locals: GCC 12 destroys init-captures of a lambda made inside a
    // co_await expression twice.
    const std::string asked = absolute.value();
    auto resolving = async::background([asked] { return canonical(asked); });
    Resolved resolved = co_await resolving;
    if (!resolved.ok()) co_return design_core::err(resolved.error());
    const std::string file = resolved.value();
    // Only designs, pages and components open.
    if (!openable(file)) {
        co_return design_core::err(std::string("open .olvik designs, HTML pages (.html, .htm) or React components (.jsx, .tsx)"));
    }
    // A design open already comes to the front.
    if (auto open_doc = documents::open_doc_for(file)) {
        documents::activate_doc(*open_doc);
        auto shown = documents::steps_done();
        co_await std::move(shown);
        co_return mcp_tools::structured(info(*open_doc));
    }
    // The passphrase copy moves into the job and is wiped there.
    std::optional<keys::KeyCopy> key = keys::current_key();
    const std::uint64_t generation = key ? key->generation : 0;
    auto secret = std::make_shared<std::optional<design_file::SecretBytes>>();
    if (key) secret->emplace(std::move(key->passphrase));
    key.reset();
    const bool fetch = Settings::fetch_from_web();
    auto loading = async::background([file, fetch, secret] { return load(file, fetch, std::exchange(*secret, std::nullopt)); });
    auto loaded = co_await loading;
    secret.reset();
    if (!loaded.ok()) co_return design_core::err(loaded.error());
    // NOTE: another call may have opened the same design while this one loaded; its tab is brought to
    // the front instead of a second tab that would save over it.
    if (auto open_doc = documents::open_doc_for(file)) {
        documents::activate_doc(*open_doc);
        auto shown = documents::steps_done();
        co_await std::move(shown);
        co_return mcp_tools::structured(info(*open_doc));
    }
    // A new tab.
    std::optional<documents::OpenDoc> doc = documents::new_document();
    if (!doc) co_return design_core::err(std::string("could not create document tab"));
    // The page imported, or the design applied, into the tab's editor.
    {
        Editor::Update update(*doc->editor);
        if (auto* page = std::get_if<file::PageImport>(&loaded.value().value)) {
            file::import_html(*doc->editor, file, std::move(*page));
        } else {
            auto& bundle = std::get<Loaded::Bundle>(loaded.value().value);
            file::apply_bundle(*doc->editor, file, std::move(*bundle.prepared), std::move(bundle.key), generation);
        }
    }
    // The file joins the recent files; its tab comes to the front.
    Recents::add(file);
    documents::activate_doc(*doc);
    auto shown = documents::steps_done();
    co_await std::move(shown);
    co_return mcp_tools::structured(info(*doc));
}

}  // namespace olvik::mcp_documents
