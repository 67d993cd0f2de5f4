#include "app/cloud/cloud.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/async/executor.h"
#include "app/cloud/index.h"
#include "app/cloud/upload.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/documents/save.h"
#include "app/kit/window_side.h"
#include "app/program/globals.h"

namespace olvik::cloud {
namespace {

using design_core::err;
namespace fs = std::filesystem;

const char* const kCloseFirst = "Close this design before deleting it.";

const Cloud* signed_in_cloud() {
    if (!dir()) return nullptr;
    const Cloud* cloud = Globals::of_app().get<Cloud>();
    return cloud != nullptr && cloud->storage ? cloud : nullptr;
}

// The mirror file of cloud design `id` in `folder`, as the index names it.
std::optional<fs::path> local_file(const fs::path& folder, const std::string& id) {
    const std::optional<std::string> name = Index::load(folder).local_name(id);
    if (!name) return std::nullopt;
    return folder / *name;
}

// The design files of the mirror folder in the order the folder lists them; unreadable entries skipped.
std::vector<fs::path> design_files(const fs::path& folder) {
    std::vector<fs::path> paths;
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && file::is_olvik_path(it->path().string())) paths.push_back(it->path());
    }
    return paths;
}

// A failed listing as Home says it: the service's own message as it is, else plain words; the
// transport's text goes to the error stream.
std::string listing_failure(const Fault& fault) {
    std::fprintf(stderr, "cloud: listing failed: %s\n", fault.text.c_str());
    switch (fault.kind) {
        case Fault::Kind::Unreachable:
            return "Olvik Cloud can't be reached right now.";
        case Fault::Kind::Unreadable:
            return "Olvik Cloud gave a list of designs Olvik can't read.";
        case Fault::Kind::Refused:
            break;
    }
    return fault.text;
}

std::string quoted(const std::string& title) { return "\u201c" + title + "\u201d"; }

// What a request of an open or a delete of `title` ran into, in plain words; `doing` completes "Sign in
// again to …" (an open, a delete), `not_done` follows "Olvik Cloud can't be reached right now, so …",
// `refused` starts the sentence the service's own message ends.
Failure request_failure(const Fault& fault, const std::string& title, const std::string& doing,
                        const std::string& not_done, const std::string& refused) {
    if (fault.kind == Fault::Kind::Unreachable)
        return Failure{"Olvik Cloud can't be reached right now, so " + quoted(title) + " " + not_done + ".", fault.text};
    if (fault.signed_out())
        return Failure{"Your Olvik Cloud session has ended. Sign in again to " + doing + " " + quoted(title) + ".",
                       "HTTP 401: " + fault.text};
    const std::string detail = fault.status == 0 ? fault.text : "HTTP " + std::to_string(fault.status) + ": " + fault.text;
    return Failure{refused + " " + quoted(title) + ". It said: " + quoted(fault.text), detail};
}

// A failure of the file system: its words are the same for the person and the error stream.
Failure disk_failure(std::string text) { return Failure{text, std::move(text)}; }

// The window of the design open on `path`, where its upload's notice shows; none when it is not open.
std::shared_ptr<WindowSide> window_of(const fs::path& path) {
    const std::optional<documents::OpenDoc> doc = documents::open_doc_for(path.string());
    return doc ? documents::window_side(doc->window) : nullptr;
}

async::Task<async::Done> refresh_task(Signed session, std::optional<std::string> organization) {
    auto listing = async::background([token = session.token] { return list(token->text()); });
    Faulted<std::vector<RemoteFile>> listed = co_await listing;
    Cloud* cloud = Globals::of_app().get_mut<Cloud>();
    // Another organisation by now: this listing is not theirs.
    if (cloud == nullptr || cloud->organization != organization) co_return async::Done{};
    if (listed) {
        cloud->files = std::move(*listed);
        cloud->loaded = true;
        // What still waits for an upload keeps its sentence.
        cloud->error = cloud->waiting.empty() ? std::nullopt : std::optional(cloud->waiting.back().sentence);
    } else {
        cloud->error = listing_failure(listed.error());
    }
    Globals::of_app().notify<Cloud>();

    auto scanning = async::background([folder = session.folder] { return design_files(folder); });
    const std::vector<fs::path> paths = co_await scanning;
    for (const fs::path& path : paths) {
        auto uploading = upload(path, session.folder, session.token, session.lock, window_of(path), Told::Pass);
        UploadResult<Uploaded> outcome = co_await std::move(uploading);
        // The rest waits for the next refresh.
        if (!outcome) break;
    }
    co_return async::Done{};
}

void follow_account() {
    Cloud* cloud = Globals::of_app().get_mut<Cloud>();
    if (cloud == nullptr) return;
    std::optional<std::string> now = organization();
    if (now == cloud->organization) return;
    // Signed out or another organisation: no retry for the designs of the last one.
    async::clock().cancel(cloud->retry);
    std::shared_ptr<async::AsyncMutex> lock = cloud->lock;
    std::shared_ptr<CloudStorage> storage = cloud->storage;
    Cloud next;
    next.organization = std::move(now);
    next.lock = std::move(lock);
    next.storage = std::move(storage);
    next.documents = cloud->documents;
    Globals::of_app().set(std::move(next));
    refresh();
}

async::Task<async::Done> open_task(RemoteFile remote, Signed session, std::shared_ptr<DocumentsSide> documents) {
    async::AsyncMutex::Guard guard = co_await session.lock->lock();
    auto fetching = async::background([remote, folder = session.folder, token = session.token] {
        return fetch(remote, folder, token->text());
    });
    Failed<Fetched> fetched = co_await fetching;
    if (!fetched) {
        guard = {};
        std::fprintf(stderr, "cloud: opening %s failed: %s\n", std::string(remote.id()).c_str(), fetched.error().detail.c_str());
        documents->notify(nullptr, NoticeKind::Error, "Could not open: " + fetched.error().words);
        co_return async::Done{};
    }
    const fs::path target = fetched->target;
    if (fetched->downloaded) {
        // A tab opened on the file while the download ran keeps it: the next save of that tab would
        // otherwise overwrite a cloud version it never saw.
        if (const std::optional<DocTab> tab = documents->open_doc_for(target.string())) {
            std::error_code ignored;
            fs::remove(*fetched->downloaded, ignored);
            guard = {};
            documents->activate(*tab);
            co_return async::Done{};
        }
        auto settling = async::background([remote, folder = session.folder, done = *fetched] {
            return settle(remote, folder, done);
        });
        Result<fs::path> settled = co_await settling;
        if (!settled) {
            guard = {};
            documents->notify(nullptr, NoticeKind::Error, "Could not open: " + settled.error());
            co_return async::Done{};
        }
    }
    guard = {};
    co_await documents::open_path(target.string(), documents);
    co_return async::Done{};
}

async::Task<async::Done> remove_task(RemoteFile remote, Signed session, std::shared_ptr<WindowSide> window) {
    async::AsyncMutex::Guard guard = co_await session.lock->lock();
    // Opened while the question showed or the lock was waited for: nothing is deleted.
    const std::optional<fs::path> local = local_file(session.folder, std::string(remote.id()));
    if (local && window->is_open(local->string())) {
        if (window->alive()) window->notify(NoticeKind::Error, kCloseFirst);
        co_return async::Done{};
    }
    auto deleting = async::background([remote, folder = session.folder, local, token = session.token] {
        return delete_blocking(remote, folder, local, token->text());
    });
    Failed<design_core::Unit> done = co_await deleting;
    guard = {};
    if (!done) {
        std::fprintf(stderr, "cloud: deleting %s failed: %s\n", std::string(remote.id()).c_str(), done.error().detail.c_str());
        if (window->alive()) window->notify(NoticeKind::Error, "Could not delete: " + done.error().words);
        co_return async::Done{};
    }
    refresh();
    co_return async::Done{};
}

class MirrorStorage final : public CloudStorage {
  public:
    std::optional<std::string> mirror_file(const std::string& id) const override {
        const std::optional<std::string> folder = dir();
        if (!folder) return std::nullopt;
        const std::optional<fs::path> local = local_file(*folder, id);
        if (!local) return std::nullopt;
        return local->string();
    }
    void open(const RemoteFile& file, std::shared_ptr<DocumentsSide> documents) override {
        std::optional<Signed> session = signed_in();
        if (!session || !documents) return;
        open_task(file, std::move(*session), std::move(documents)).detach();
    }
    void remove(const RemoteFile& file, std::shared_ptr<WindowSide> window) override {
        std::optional<Signed> session = signed_in();
        if (!session || !window) return;
        remove_task(file, std::move(*session), std::move(window)).detach();
    }
};

// Writes `bytes` to `path`, created or truncated.
Result<design_core::Unit> write_whole(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return err(path.string() + ": " + file::os_error(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int failure = errno;
            ::close(fd);
            return err(path.string() + ": " + file::os_error(failure));
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) return err(path.string() + ": " + file::os_error(errno));
    return design_core::Unit{};
}

}  // namespace

std::shared_ptr<CloudStorage> mirror_storage() { return std::make_shared<MirrorStorage>(); }

void Cloud::init() {
    Cloud cloud;
    cloud.lock = std::make_shared<async::AsyncMutex>();
    cloud.storage = mirror_storage();
    cloud.documents = documents::documents_side();
    cloud.organization = cloud::organization();
    Globals::of_app().set(std::move(cloud));
    Globals::of_app().observe<account::Account>(QCoreApplication::instance(), follow_account);
    // Saves and renames on disk reach the mirror's designs: each save of a file directly in the mirror
    // folder uploads it, each rename there renames its cloud design. Subscribed once, however often the
    // cloud starts.
    static const bool observing = [] {
        documents::SaveObserver observer;
        observer.saved = [](const std::string& path, const documents::SaveWindow& window) { saved(path, window); };
        observer.renamed = [](const std::string& from, const std::string& to) { renamed(from, to); };
        documents::observe_saves(std::move(observer));
        return true;
    }();
    (void)observing;
    refresh();
}

void refresh() {
    std::optional<Signed> session = signed_in();
    if (!session) return;
    refresh_task(std::move(*session), organization()).detach();
}

bool Cloud::waits(const std::string& id) const {
    return std::any_of(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.id == id; });
}

void retry_later() {
    Cloud* cloud = Globals::of_app().get_mut<Cloud>();
    if (cloud == nullptr || async::clock().pending(cloud->retry)) return;
    const std::chrono::milliseconds wait =
        cloud->next_wait.count() == 0 ? kFirstRetry : std::min(cloud->next_wait, kLongestRetry);
    cloud->next_wait = std::min(wait * 2, kLongestRetry);
    // Only for the state that asked for it: a global replaced meanwhile (another organisation, signed
    // out) holds another timer or none.
    auto id = std::make_shared<async::TimerId>(0);
    *id = async::clock().after(wait, QCoreApplication::instance(), [id] {
        Cloud* now = Globals::of_app().get_mut<Cloud>();
        if (now == nullptr || now->retry != *id) return;
        now->retry = 0;
        refresh();
    });
    cloud->retry = *id;
}

void retry_reset() {
    Cloud* cloud = Globals::of_app().get_mut<Cloud>();
    if (cloud == nullptr) return;
    cloud->next_wait = std::chrono::milliseconds(0);
    if (cloud->waiting.empty()) {
        async::clock().cancel(cloud->retry);
        cloud->retry = 0;
    }
}

void retry_now() {
    if (Cloud* cloud = Globals::of_app().get_mut<Cloud>()) {
        async::clock().cancel(cloud->retry);
        cloud->retry = 0;
    }
    refresh();
}

void open(const RemoteFile& file, std::shared_ptr<DocumentsSide> documents) {
    const Cloud* cloud = signed_in_cloud();
    if (cloud == nullptr || !documents) return;
    if (const std::optional<std::string> mirrored = cloud->storage->mirror_file(std::string(file.id()))) {
        if (const std::optional<DocTab> tab = documents->open_doc_for(*mirrored)) return documents->activate(*tab);
    }
    cloud->storage->open(file, std::move(documents));
}

void delete_design(const RemoteFile& file, std::shared_ptr<WindowSide> window) {
    const Cloud* cloud = signed_in_cloud();
    if (cloud == nullptr || window == nullptr) return;
    const auto is_open = [id = std::string(file.id()), &window]() {
        const Cloud* now = signed_in_cloud();
        if (now == nullptr) return false;
        const std::optional<std::string> mirrored = now->storage->mirror_file(id);
        return mirrored && window->is_open(*mirrored);
    };
    if (is_open()) return window->notify(NoticeKind::Error, kCloseFirst);
    window->prompt(PromptLevel::Destructive, "Delete \u201c" + std::string(file.name()) + "\u201d?",
                   "This deletes the design from your workspace in Olvik Cloud. It can't be restored.",
                   {"Cancel", "Delete"}, [file, window](std::optional<int> answer) {
                       if (answer != 1 || !window->alive()) return;
                       const Cloud* now = signed_in_cloud();
                       if (now == nullptr) return;
                       now->storage->remove(file, window);
                   });
}

Failed<Fetched> fetch(const RemoteFile& remote, const fs::path& folder, std::string_view token) {
    const Index index = Index::load(folder);
    const std::optional<std::string> name = index.local_name(remote.id());
    if (name) {
        const fs::path local = folder / *name;
        if (auto hash = sha256_file_hex(local)) {
            // Current, or holding edits the cloud has not had yet: opened as it is.
            if (*hash == remote.sha256() || *hash != index.entries.at(*name).sha256) return Fetched{local, std::nullopt, *hash};
        }
    }
    auto bytes = download(token, remote.id());
    if (!bytes) return err(request_failure(bytes.error(), std::string(remote.name()), "open", "can't be downloaded", "Olvik Cloud didn't send"));
    const fs::path target = name ? folder / *name : fs::path(documents::new_document_path(folder.string(), remote.name()));
    fs::path temporary = target;
    temporary.replace_extension(".download");
    auto written = write_whole(temporary, *bytes);
    if (!written) return err(disk_failure(std::move(written).error()));
    return Fetched{target, temporary, sha256_hex(*bytes)};
}

Result<fs::path> settle(const RemoteFile& remote, const fs::path& folder, const Fetched& fetched) {
    if (fetched.downloaded) {
        std::error_code failed;
        fs::rename(*fetched.downloaded, fetched.target, failed);
        if (failed) return err(fetched.target.string() + ": " + file::os_error(failed.value()));
    }
    // A download unlike its listed hash is a newer revision than the listing knew.
    const std::int32_t revision =
        fetched.sha256 == remote.sha256() || remote.revision() == INT32_MAX ? remote.revision() : remote.revision() + 1;
    Index index = Index::load(folder);
    index.forget(remote.id());
    index.entries[file::display(fetched.target.filename().string())] =
        Entry{std::string(remote.id()), revision, fetched.sha256, stamp_of(fetched.target)};
    auto saved = index.save(folder);
    if (!saved) return err(std::move(saved).error());
    return fetched.target;
}

Failed<design_core::Unit> delete_blocking(const RemoteFile& remote, const fs::path& folder,
                                          const std::optional<fs::path>& local, std::string_view token) {
    auto deleted = delete_file(token, remote.id());
    if (!deleted) return err(request_failure(deleted.error(), std::string(remote.name()), "delete", "was not deleted", "Olvik Cloud didn't delete"));
    Index index = Index::load(folder);
    index.forget(remote.id());
    auto saved = index.save(folder);
    if (!saved) return err(disk_failure(std::move(saved).error()));
    if (local) {
        std::error_code ignored;
        fs::remove(*local, ignored);
    }
    return design_core::Unit{};
}

}  // namespace olvik::cloud
