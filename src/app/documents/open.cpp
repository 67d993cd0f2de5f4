#include "app/documents/open.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "app/async/executor.h"
#include "app/disk/paths.h"
#include "app/documents/recent.h"
#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "app/file/import.h"
#include "app/file/read.h"
#include "app/keys/installed.h"
#include "app/settings/settings.h"

namespace olvik::documents {
namespace {

std::optional<std::string> canonical(std::string_view path) {
    std::string text(path);
    if (text.find('\0') != std::string::npos) return std::nullopt;
    char* resolved = ::realpath(text.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Whether the path names nothing any more (a file that exists but cannot be read still counts).
bool gone(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

void could_not_open(DocumentsSide& side, const DocTab* in, const std::string& message) {
    side.notify(in, NoticeKind::Error, "Could not open: " + message);
}

// An opened design file: the bundle, the key that opened it and that key's keyring generation.
struct Opened {
    design_file::Bundle bundle;
    design_file::FileKey key;
    std::uint64_t generation = 0;
};

// The whole of one sealed design through unsealing, the unlock dialog and preparation; the page road
// is shorter and lives in `open_path`.
async::Task<async::Done> open_sealed(std::string path, std::shared_ptr<const std::vector<std::uint8_t>> sealed,
                                     std::optional<DocTab> candidate, std::shared_ptr<DocumentsSide> side) {
    std::optional<Opened> opened;
    // The passphrase copy goes into the job, which wipes it as soon as the container answers.
    if (std::optional<keys::KeyCopy> key = keys::current_key()) {
        const std::uint64_t generation = key->generation;
        auto secret = std::make_shared<design_file::SecretBytes>(std::move(key->passphrase));
        key.reset();
        auto unsealing = async::background([sealed, secret] {
            auto result = design_file::open_with_passphrase(*sealed, secret->text());
            secret->clear();
            return std::make_shared<decltype(result)>(std::move(result));
        });
        auto result = co_await unsealing;
        secret.reset();
        if (result->ok()) {
            opened = Opened{std::move(result->value().bundle), std::move(result->value().key), generation};
        } else if (result->error().kind() != design_file::Error::Kind::WrongKey) {
            could_not_open(*side, nullptr, result->error().display());
            co_return async::Done{};
        }
    }
    // The key in force does not open the file, or there is none: the user is asked for the file's, in the
    // window in front as it is (Home stays Home); the design's tab comes only once the file opens.
    if (!opened) {
        const std::optional<DocTab> host = candidate ? candidate : side->active();
        auto asked = side->ask_unlock(host ? &*host : nullptr, file::file_name(path), sealed);
        if (!asked) co_return async::Done{};
        auto answer = co_await *asked;
        if (!answer.ok() || !answer.value()) co_return async::Done{};
        UnlockedDesign& unlocked = *answer.value();
        const keys::Keyring* keyring = keys::installed_keyring();
        const std::uint64_t generation = unlocked.stored && keyring ? keyring->generation() : 0;
        opened = Opened{std::move(unlocked.bundle), std::move(unlocked.key), generation};
    }
    // The bundle prepared off the UI thread.
    auto bundle = std::make_shared<design_file::Bundle>(std::move(opened->bundle));
    auto preparing = async::background([bundle] {
        auto prepared = file::prepare_bundle(std::move(*bundle));
        return std::make_shared<decltype(prepared)>(std::move(prepared));
    });
    auto prepared = co_await preparing;
    // Another opening of the same file finished first: its tab wins, this key is wiped.
    if (auto open = side->open_doc_for(path)) {
        side->activate(*open);
        co_return async::Done{};
    }
    // The tab: the candidate when untouched, else a new one.
    std::optional<DocTab> tab = reuse_or_new(*side, candidate);
    if (!tab) co_return async::Done{};
    // A design that cannot be prepared says why in its tab.
    if (!prepared->ok()) {
        side->activate(*tab);
        could_not_open(*side, &*tab, prepared->error());
        co_return async::Done{};
    }
    // The design goes into the tab's editor with its key.
    file::apply_bundle(*tab->editor, path, std::move(prepared->value()), std::move(opened->key), opened->generation);
    // Its tab comes to the front.
    side->activate(*tab);
    // The file joins the recent files.
    Recents::add(path);
    co_return async::Done{};
}

async::Task<async::Done> open_each(std::vector<std::string> paths, std::shared_ptr<DocumentsSide> side) {
    for (std::string& path : paths) co_await open_path(std::move(path), side);
    co_return async::Done{};
}

async::Task<async::Done> open_chosen(std::shared_ptr<DocumentsSide> side) {
    // The files the user chooses.
    auto chosen = side->choose_files();
    auto paths = co_await chosen;
    if (!paths.ok()) co_return async::Done{};
    // One after the other, so that at most one unlock dialog shows at a time.
    co_await open_each(std::move(paths.value()), std::move(side));
    co_return async::Done{};
}

}  // namespace

bool same_document_file(std::string_view open_path, std::string_view asked) {
    if (file::same_path(open_path, asked)) return true;
    auto wanted = canonical(asked);
    if (!wanted) return false;
    auto held = canonical(open_path);
    return held && *held == *wanted;
}

bool untouched(const TabState& tab) {
    return !tab.has_path && !tab.has_name && !tab.has_layers && tab.revision == tab.saved_revision;
}

bool untouched(const Editor& editor) {
    return untouched(TabState{editor.path.has_value(), editor.name.has_value(), editor.document.nodes().size() != 0,
                              editor.document.version(), editor.saved_revision});
}

std::optional<DocTab> reuse_or_new(DocumentsSide& side, const std::optional<DocTab>& candidate) {
    if (candidate && candidate->editor && untouched(*candidate->editor)) return candidate;
    return side.new_document();
}

async::Task<async::Done> open_path(std::string path, std::shared_ptr<DocumentsSide> side) {
    // A file open already comes to the front.
    if (auto open = side->open_doc_for(path)) {
        side->activate(*open);
        co_return async::Done{};
    }
    // Fetching follows the setting.
    const bool fetch = Settings::fetch_from_web();
    // The file read off the UI thread.
    auto reading = async::background([path, fetch] { return std::make_shared<file::Result<file::Contents>>(file::read(path, fetch)); });
    auto read = co_await reading;
    // A file that cannot be read says why; a file that is gone leaves the recent files.
    if (!read->ok()) {
        if (gone(path)) Recents::remove(path);
        could_not_open(*side, nullptr, read->error());
        co_return async::Done{};
    }
    // The front tab is a candidate to reuse while it is untouched.
    std::optional<DocTab> candidate = side->active();
    if (candidate && !(candidate->editor && untouched(*candidate->editor))) candidate.reset();
    // A page becomes an unsaved design named after the file; it joins no recent list.
    if (auto* page = std::get_if<file::Contents::Html>(&read->value().value)) {
        auto text = std::make_shared<std::string>(std::move(page->text));
        std::optional<std::string> base = file::base_folder(path);
        auto importing = async::background([text, base, fetch] {
            return std::make_shared<file::FileImport>(file::import_page_document(*text, base, fetch));
        });
        auto imported = co_await importing;
        if (!imported->ok()) {
            could_not_open(*side, nullptr, imported->error());
            co_return async::Done{};
        }
        std::optional<DocTab> tab = reuse_or_new(*side, candidate);
        if (!tab) co_return async::Done{};
        file::import_html(*tab->editor, path, std::move(imported->value()));
        side->activate(*tab);
        co_return async::Done{};
    }
    // 7 to 15. A sealed design: unsealed, prepared and applied.
    auto& bytes = std::get<file::Contents::Sealed>(read->value().value).bytes;
    auto sealed = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    co_await open_sealed(std::move(path), std::move(sealed), std::move(candidate), std::move(side));
    co_return async::Done{};
}

void open_dialog(std::shared_ptr<DocumentsSide> side) { open_chosen(std::move(side)).detach(); }

}  // namespace olvik::documents
