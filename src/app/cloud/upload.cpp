#include "app/cloud/upload.h"

#include <utility>

#include "app/account/account.h"
#include "app/async/executor.h"
#include "app/cloud/cloud.h"
#include "app/cloud/index.h"
#include "app/cloud/mirror.h"
#include "app/documents/window_side.h"
#include "app/file/disk.h"
#include "app/file/paths.h"
#include "app/kit/globals.h"

namespace olvik::cloud {
namespace {

using design_core::err;
namespace fs = std::filesystem;

}  // namespace

std::optional<Signed> signed_in() {
    const account::Account* account = account::current();
    const Cloud* cloud = Globals::of_app().get<Cloud>();
    if (account == nullptr || !account->token || cloud == nullptr || !cloud->lock) return std::nullopt;
    const std::optional<std::string> folder = dir();
    if (!folder) return std::nullopt;
    return Signed{account->token, fs::path(*folder), cloud->lock};
}

namespace {

// Whether `path` lies directly in `folder`, compared component by component.
bool directly_in(const std::string& path, const fs::path& folder) {
    return file::same_path(file::parent(path), folder.string());
}

// The entry of `name` as the service's record of it says, with the stamp taken before the file was read.
Result<Uploaded> record(Index& index, const fs::path& folder, const std::string& name, const RemoteFile& file,
                        const std::optional<Stamp>& stamp, Uploaded outcome) {
    index.entries[name] = Entry{file.id, file.revision, file.sha256, stamp};
    auto saved = index.save(folder);
    if (!saved) return err(std::move(saved).error());
    return outcome;
}

}  // namespace

Result<Uploaded> upload_blocking(const fs::path& path, const fs::path& folder, std::string_view token,
                                 const std::vector<RemoteFile>& listing) {
    if (!path.has_filename()) return Uploaded{};
    const std::string name = file::display(path.filename().string());
    const std::optional<Stamp> stamp = stamp_of(path);
    Index index = Index::load(folder);
    const auto found = index.entries.find(name);
    const Entry* entry = found == index.entries.end() ? nullptr : &found->second;
    if (entry != nullptr && stamp && entry->stamp && *stamp == *entry->stamp) return Uploaded{};

    auto bytes = file::read_bounded(path.string(), largest_design + 1);
    if (!bytes) return err(std::move(bytes).error());
    const std::string sha256 = sha256_hex(*bytes);
    if (entry != nullptr && sha256 == entry->sha256) {
        if (stamp != entry->stamp) {
            found->second.stamp = stamp;
            (void)index.save(folder);
        }
        return Uploaded{};
    }
    const std::string stem = file::display(path.stem().string());
    const std::string title = stem.empty() ? name : stem;

    if (entry == nullptr) {
        // Exactly one listed design with these very bytes (sealed files never match by chance) that no
        // entry names: the index lost track of it, the cloud did not.
        const RemoteFile* same = nullptr;
        int matches = 0;
        for (const RemoteFile& listed : listing) {
            if (listed.sha256 != sha256) continue;
            ++matches;
            same = &listed;
        }
        if (matches == 1 && !index.local_name(same->id)) return record(index, folder, name, *same, stamp, Uploaded{});
        auto made = create(token, title, *bytes);
        if (!made) return err(std::move(made).error());
        return record(index, folder, name, *made, stamp, Uploaded{Uploaded::Kind::Sent, {}});
    }

    auto updated = update(token, entry->id, entry->revision, *bytes);
    if (!updated) return err(std::move(updated).error());
    if (const auto* file = std::get_if<RemoteFile>(&*updated))
        return record(index, folder, name, *file, stamp, Uploaded{Uploaded::Kind::Sent, {}});
    if (std::get<Refused>(*updated) == Refused::Gone) {
        // Deleted elsewhere: made again under its title, silently.
        auto made = create(token, title, *bytes);
        if (!made) return err(std::move(made).error());
        return record(index, folder, name, *made, stamp, Uploaded{Uploaded::Kind::Sent, {}});
    }
    // Changed elsewhere: that version stays as it is, this one goes up beside it.
    const std::string copy_name = title + " (this computer)";
    auto made = create(token, copy_name, *bytes);
    if (!made) return err(std::move(made).error());
    return record(index, folder, name, *made, stamp, Uploaded{Uploaded::Kind::Conflict, copy_name});
}

async::Task<Result<Uploaded>> upload(fs::path path, fs::path folder, Token token,
                                     std::shared_ptr<async::AsyncMutex> lock) {
    async::AsyncMutex::Guard guard = co_await lock->lock();
    std::vector<RemoteFile> listing;
    if (const Cloud* cloud = Globals::of_app().get<Cloud>()) listing = cloud->files;
    auto job = async::background([path, folder, token, listing = std::move(listing)] {
        return upload_blocking(path, folder, token->text(), listing);
    });
    Result<Uploaded> outcome = co_await job;
    if (Cloud* cloud = Globals::of_app().get_mut<Cloud>()) {
        cloud->error = outcome ? std::nullopt
                               : std::optional<std::string>("Some designs aren't uploaded yet: " + outcome.error());
        Globals::of_app().notify<Cloud>();
    }
    co_return outcome;
}

namespace {

async::Task<async::Done> after_save(fs::path path, Signed session, std::shared_ptr<WindowSide> window) {
    auto uploading = upload(std::move(path), session.folder, session.token, session.lock);
    Result<Uploaded> outcome = co_await std::move(uploading);
    if (!outcome || outcome->kind == Uploaded::Kind::Unchanged) co_return async::Done{};
    if (outcome->kind == Uploaded::Kind::Conflict && window && window->alive()) {
        window->notify(NoticeKind::Warning, "This design was also changed somewhere else, so your version was saved as \u201c" +
                                                outcome->copy_name + "\u201d.");
    }
    refresh();
    co_return async::Done{};
}

async::Task<async::Done> rename_task(Signed session, std::string old_name, std::string new_name, std::string title) {
    async::AsyncMutex::Guard guard = co_await session.lock->lock();
    auto job = async::background([session, old_name, new_name, title] {
        return rename_blocking(session.folder, old_name, new_name, title, session.token->text());
    });
    Result<design_core::Unit> done = co_await job;
    guard = {};
    if (done) refresh();
    co_return async::Done{};
}

}  // namespace

void saved(const std::string& path, std::shared_ptr<WindowSide> window) {
    std::optional<Signed> session = signed_in();
    if (!session || !directly_in(path, session->folder)) return;
    after_save(fs::path(path), std::move(*session), std::move(window)).detach();
}

void renamed(const std::string& old_path, const std::string& new_path) {
    std::optional<Signed> session = signed_in();
    if (!session || !directly_in(old_path, session->folder)) return;
    const fs::path from(old_path), to(new_path);
    if (!from.has_filename() || !to.has_filename() || !to.has_stem()) return;
    rename_task(std::move(*session), file::display(from.filename().string()), file::display(to.filename().string()),
                file::display(to.stem().string()))
        .detach();
}

Result<design_core::Unit> rename_blocking(const fs::path& folder, const std::string& old_name,
                                          const std::string& new_name, const std::string& title,
                                          std::string_view token) {
    Index index = Index::load(folder);
    auto found = index.entries.find(old_name);
    if (found == index.entries.end()) return err(std::string("not uploaded yet"));
    Entry entry = std::move(found->second);
    index.entries.erase(found);
    index.entries[new_name] = entry;
    auto saved = index.save(folder);
    if (!saved) return err(std::move(saved).error());
    return rename(token, entry.id, title);
}

Result<design_core::Unit> delete_blocking(const RemoteFile& remote, const fs::path& folder,
                                          const std::optional<fs::path>& local, std::string_view token) {
    auto deleted = delete_file(token, remote.id);
    if (!deleted) return err(std::move(deleted).error());
    Index index = Index::load(folder);
    index.forget(remote.id);
    auto saved = index.save(folder);
    if (!saved) return err(std::move(saved).error());
    if (local) {
        std::error_code ignored;
        fs::remove(*local, ignored);
    }
    return design_core::Unit{};
}

}  // namespace olvik::cloud
