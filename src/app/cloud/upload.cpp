#include "app/cloud/upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/async/executor.h"
#include "app/cloud/cloud.h"
#include "app/cloud/index.h"
#include "app/cloud/sha256.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/documents/closing.h"
#include "app/documents/save.h"
#include "app/kit/window_side.h"
#include "app/program/globals.h"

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
    index.entries[name] = Entry{std::string(file.id()), file.revision(), std::string(file.sha256()), stamp};
    auto saved = index.save(folder);
    if (!saved) return err(std::move(saved).error());
    return outcome;
}

// What the file's hash settles with nothing sent: bytes unchanged since the entry (a new stamp kept), or,
// without an entry, exactly one listed design with these very bytes that no entry names (sealed files
// never match by chance): the index lost track of it, the cloud did not.
std::optional<Result<Uploaded>> settled_by_hash(Index& index, const fs::path& folder, const std::string& name,
                                                const std::optional<Stamp>& stamp, const std::string& sha256,
                                                const std::vector<RemoteFile>& listing) {
    const auto found = index.entries.find(name);
    if (found != index.entries.end()) {
        if (sha256 != found->second.sha256) return std::nullopt;
        if (stamp != found->second.stamp) {
            found->second.stamp = stamp;
            (void)index.save(folder);
        }
        return Result<Uploaded>(Uploaded{});
    }
    const RemoteFile* same = nullptr;
    int matches = 0;
    for (const RemoteFile& listed : listing) {
        if (listed.sha256() != sha256) continue;
        ++matches;
        same = &listed;
    }
    if (matches == 1 && !index.local_name(same->id()))
        return record(index, folder, name, *same, stamp, Uploaded{});
    return std::nullopt;
}

// Files larger than this go up as they are read, each piece hashed on its way, instead of being read and
// hashed whole first: the hash is known as the last piece is read, and when it settles the upload (see
// `settled_by_hash`) the request stops before that piece, so the service never receives it whole.
constexpr std::uint64_t kHashedFirst = std::uint64_t{8} << 20;

// Hashes the pieces handed to it on a thread of its own, so that hashing a large design overlaps its
// sending; each piece is copied into one of a few buffers, used again and again.
class PieceHasher {
  public:
    PieceHasher() : worker_([this] { run(); }) {}
    PieceHasher(const PieceHasher&) = delete;
    PieceHasher& operator=(const PieceHasher&) = delete;
    ~PieceHasher() { close(); }

    // Waits while every buffer is in use.
    void add(std::span<const std::uint8_t> piece) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return pending_.size() < kDepth; });
        std::vector<std::uint8_t> buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        buffer.assign(piece.begin(), piece.end());
        pending_.push_back(std::move(buffer));
        ready_.notify_one();
    }
    // The hash of every piece added, once the last is hashed.
    std::string finish() {
        close();
        return account::hex(hash_.finish());
    }

  private:
    static constexpr std::size_t kDepth = 4;

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            ready_.wait(lock, [this] { return !pending_.empty() || closed_; });
            if (pending_.empty()) return;
            std::vector<std::uint8_t> piece = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            hash_.update(piece);
            lock.lock();
            spare_.push_back(std::move(piece));
            room_.notify_one();
        }
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    Sha256 hash_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::vector<std::uint8_t>> pending_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool closed_ = false;
    std::thread worker_;  // last: it starts once everything it uses is made
};

// A mirror file read as its request goes out.
class StreamedFile {
  public:
    // `send_on(sha256)` decides, once the whole file is hashed, whether the request may complete.
    StreamedFile(int fd, std::uint64_t size, std::string path,
                 std::function<bool(const std::string&)> send_on)
        : fd_(fd), size_(size), path_(std::move(path)), send_on_(std::move(send_on)) {}
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;
    ~StreamedFile() { ::close(fd_); }

    net::BodySource source() {
        return {size_, [this](std::uint64_t at, std::span<std::uint8_t> into) { return read(at, into); }};
    }
    // Why the request stopped early: a read's failure, or none when the hash settled the upload.
    const std::optional<std::string>& failure() const { return failure_; }
    bool stopped() const { return stopped_; }

  private:
    std::optional<std::size_t> read(std::uint64_t at, std::span<std::uint8_t> into) {
        // From the start again (the request sent anew): hashed again, unless the hash has decided already.
        if (at == 0) {
            if (!decided_) hash_.emplace();
            next_ = 0;
        }
        if (at != next_) return fail(path_ + ": read out of order");
        std::size_t filled = 0;
        while (filled < into.size()) {
            const ssize_t got =
                ::pread(fd_, into.data() + filled, into.size() - filled, static_cast<off_t>(at + filled));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return fail(path_ + ": " + file::os_error(errno));
            if (got == 0) return fail(path_ + " got shorter while it was sent");
            filled += static_cast<std::size_t>(got);
        }
        next_ += filled;
        if (decided_) return filled;
        hash_->add(into.first(filled));
        if (next_ == size_) {
            decided_ = true;
            if (!send_on_(hash_->finish())) {
                stopped_ = true;
                return std::nullopt;
            }
        }
        return filled;
    }
    std::nullopt_t fail(std::string text) {
        failure_ = std::move(text);
        return std::nullopt;
    }

    int fd_;
    std::uint64_t size_;
    std::string path_;
    std::function<bool(const std::string&)> send_on_;
    std::optional<PieceHasher> hash_;
    std::uint64_t next_ = 0;
    bool decided_ = false;
    bool stopped_ = false;
    std::optional<std::string> failure_;
};

// The mirror file opened for reading with its size; a folder, a device or a file over the largest design
// is refused as reading it whole would be.
Result<std::pair<int, std::uint64_t>> open_design(const fs::path& path) {
    const std::string shown = file::display(path.string());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return err(shown + ": " + file::os_error(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return err(shown + " is not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > largest_design) {
        ::close(fd);
        return err(shown + " is larger than " + std::to_string(largest_design / 1048576) + " MiB");
    }
    return std::pair{fd, size};
}

}  // namespace

namespace {

std::string quoted(const std::string& title) { return "\u201c" + title + "\u201d"; }

// `text` ending as a sentence ends.
std::string as_sentence(std::string text) {
    if (!text.empty() && std::string_view(".!?\u201d").find(text.back()) == std::string_view::npos) text += '.';
    return text;
}

// The file system's words of a failed read, without the path they start with.
std::string file_words(const std::string& text, const std::string& shown) {
    if (text.starts_with(shown + ": ")) return text.substr(shown.size() + 2);
    if (text.starts_with(shown + " ")) return "the file" + text.substr(shown.size());
    return text;
}

UploadFailure on_disk(const std::string& title, const std::string& words, std::string detail,
                      const std::optional<std::string>& id) {
    return UploadFailure{UploadFailure::Cause::Disk,
                         "The latest changes to " + quoted(title) + " can't be uploaded: " + as_sentence(words),
                         std::move(detail), id};
}

UploadFailure from_fault(const Fault& fault, const std::string& title, const std::optional<std::string>& id) {
    const std::string changes = "the latest changes to " + quoted(title);
    if (fault.kind == Fault::Kind::Unreachable) {
        return UploadFailure{UploadFailure::Cause::Unreachable,
                             "Olvik Cloud can't be reached, so " + changes +
                                 " are only on this computer. Olvik will try again.",
                             fault.text, id};
    }
    if (fault.signed_out()) {
        return UploadFailure{UploadFailure::Cause::SignedOut,
                             "Your Olvik Cloud session has ended, so " + changes +
                                 " are only on this computer. Sign in again to upload them.",
                             fault.text, id};
    }
    if (fault.kind == Fault::Kind::Unreadable) {
        return UploadFailure{UploadFailure::Cause::Refused,
                             "Olvik Cloud gave an answer Olvik can't read, so " + changes +
                                 " are only on this computer. Olvik will try again.",
                             fault.text, id};
    }
    return UploadFailure{UploadFailure::Cause::Refused,
                         "Olvik Cloud didn't take " + changes + ", so they are only on this computer. It said: " +
                             quoted(fault.text),
                         fault.status == 0 ? fault.text : "HTTP " + std::to_string(fault.status) + ": " + fault.text,
                         id};
}

}  // namespace

UploadResult<Uploaded> upload_blocking(const fs::path& path, const fs::path& folder, std::string_view token,
                                       const std::vector<RemoteFile>& listing) {
    if (!path.has_filename()) return Uploaded{};
    const std::string name = file::display(path.filename().string());
    const std::string stem = file::display(path.stem().string());
    const std::string title = stem.empty() ? name : stem;
    const std::string shown = file::display(path.string());
    const std::optional<Stamp> stamp = stamp_of(path);
    Index index = Index::load(folder);
    const auto found = index.entries.find(name);
    const std::optional<Entry> entry =
        found == index.entries.end() ? std::nullopt : std::optional<Entry>(found->second);
    const std::optional<std::string> id = entry ? std::optional(entry->id) : std::nullopt;
    if (entry && stamp && entry->stamp && *stamp == *entry->stamp) return Uploaded{};

    const auto unread = [&](const std::string& text) { return on_disk(title, file_words(text, shown), text, id); };
    const auto recorded = [&](Result<Uploaded> done) -> UploadResult<Uploaded> {
        if (!done) return err(on_disk(title, done.error(), done.error(), id));
        return std::move(*done);
    };
    auto opened = open_design(path);
    if (!opened) return err(unread(opened.error()));
    const auto [fd, size] = *opened;
    std::optional<Result<Uploaded>> settled;
    const auto settle = [&](const std::string& sha256) {
        settled = settled_by_hash(index, folder, name, stamp, sha256, listing);
        return !settled.has_value();
    };
    // Small files are read and hashed whole before anything goes out; larger ones as they are sent, unless
    // they have their last upload's size: most likely the same bytes saved again, which send nothing.
    std::optional<Bytes> bytes;
    std::optional<StreamedFile> streamed;
    const bool same_size = entry && entry->stamp && entry->stamp->size == size;
    if (size <= kHashedFirst || same_size) {
        ::close(fd);
        auto read = file::read_bounded(path.string(), largest_design + 1);
        if (!read) return err(unread(read.error()));
        bytes = std::move(*read);
        if (!settle(sha256_hex(*bytes))) return recorded(std::move(*settled));
    } else {
        streamed.emplace(fd, size, shown, settle);
    }
    // A request the stream stopped ends as the hash settled it, or with the read's failure.
    const auto stopped = [&]() -> std::optional<UploadResult<Uploaded>> {
        if (!streamed) return std::nullopt;
        if (streamed->stopped() && settled) return recorded(std::move(*settled));
        if (streamed->failure()) return UploadResult<Uploaded>(err(unread(*streamed->failure())));
        return std::nullopt;
    };
    const auto create_as = [&](std::string_view as) {
        return streamed ? create(token, as, streamed->source()) : create(token, as, *bytes);
    };
    const auto sent_as = [&](Faulted<RemoteFile> made, Uploaded outcome) -> UploadResult<Uploaded> {
        if (auto early = stopped()) return std::move(*early);
        if (!made) return err(from_fault(made.error(), title, id));
        return recorded(record(index, folder, name, *made, stamp, std::move(outcome)));
    };

    if (!entry) return sent_as(create_as(title), Uploaded{Uploaded::Kind::Sent, {}});

    auto updated = streamed ? update(token, entry->id, entry->revision, streamed->source())
                            : update(token, entry->id, entry->revision, *bytes);
    if (auto early = stopped()) return std::move(*early);
    if (!updated) return err(from_fault(updated.error(), title, id));
    if (const auto* file = std::get_if<RemoteFile>(&*updated))
        return recorded(record(index, folder, name, *file, stamp, Uploaded{Uploaded::Kind::Sent, {}}));
    // Deleted elsewhere: made again under its title, silently.
    if (std::get<Refused>(*updated) == Refused::Gone) return sent_as(create_as(title), Uploaded{Uploaded::Kind::Sent, {}});
    // Changed elsewhere: that version stays as it is, this one goes up beside it.
    const std::string copy_name = title + " (this computer)";
    return sent_as(create_as(copy_name), Uploaded{Uploaded::Kind::Conflict, copy_name});
}

namespace {

// The index entry of `old_name` under `new_name`, saved.
Result<Entry> move_entry(const fs::path& folder, const std::string& old_name, const std::string& new_name) {
    Index index = Index::load(folder);
    auto found = index.entries.find(old_name);
    if (found == index.entries.end()) return err(std::string("not uploaded yet"));
    Entry entry = std::move(found->second);
    index.entries.erase(found);
    index.entries[new_name] = entry;
    auto saved = index.save(folder);
    if (!saved) return err(std::move(saved).error());
    return entry;
}

// After a conflict the file mirrors the copy, so it takes the copy's name, with " 2" and on only where
// that name is taken (the cloud copy renamed to match): the version changed elsewhere, opened later, comes
// down under its own name. The open tab and the recent list follow. Under the cloud lock; the name the
// copy has in the end.
async::Task<std::string> follow_copy(fs::path path, fs::path folder, Token token, std::string copy_name) {
    const Cloud* cloud = Globals::of_app().get<Cloud>();
    std::shared_ptr<DocumentsSide> documents = cloud != nullptr ? cloud->documents : nullptr;
    const std::string to = documents::new_document_path(folder.string(), copy_name);
    auto moving = documents::move_design_file(std::move(documents), path.string(), to);
    const std::optional<std::string> failure = co_await std::move(moving);
    if (failure) {
        std::fprintf(stderr, "cloud: %s keeps its name: %s\n", file::display(path.string()).c_str(), failure->c_str());
        co_return copy_name;
    }
    const std::string old_name = file::display(path.filename().string());
    const std::string new_name = file::display(fs::path(to).filename().string());
    const std::string title = file::display(fs::path(to).stem().string());
    auto job = async::background([=]() -> Result<design_core::Unit> {
        auto moved = move_entry(folder, old_name, new_name);
        if (!moved) return err(std::move(moved).error());
        if (title == copy_name) return design_core::Unit{};
        return rename(token->text(), moved->id, title);
    });
    const Result<design_core::Unit> done = co_await job;
    if (!done) std::fprintf(stderr, "cloud: the index does not follow %s: %s\n", new_name.c_str(), done.error().c_str());
    co_return title;
}

// The notice of a waiting design, offering the refresh at once.
void show_waiting(const Cloud::Waiting& waiting) {
    if (!waiting.window || !waiting.window->alive()) return;
    waiting.window->notify_with(NoticeKind::Warning, waiting.sentence, NoticeAction{"Try Again", [] { retry_now(); }});
}

// A failed upload of mirror file `name`: it waits, its notice shows (again after a save, else when the
// failure is new or its cause changed), and Home shows the sentence.
void upload_failed(Cloud& cloud, const std::string& name, const UploadFailure& failure,
                   std::shared_ptr<WindowSide> window, Told told) {
    auto at = std::find_if(cloud.waiting.begin(), cloud.waiting.end(),
                           [&](const Cloud::Waiting& w) { return w.name == name; });
    bool show = told == Told::Save;
    if (at == cloud.waiting.end()) {
        show = true;
        cloud.waiting.push_back({name, failure.id, failure.sentence, std::move(window)});
    } else {
        Cloud::Waiting waiting = std::move(*at);
        cloud.waiting.erase(at);
        if (waiting.window && (waiting.sentence != failure.sentence || (window && window != waiting.window)))
            waiting.window->withdraw(waiting.sentence);
        if (waiting.sentence != failure.sentence) {
            waiting.sentence = failure.sentence;
            show = true;
        }
        if (window && window != waiting.window) {
            waiting.window = std::move(window);
            show = true;
        }
        if (failure.id) waiting.id = failure.id;
        cloud.waiting.push_back(std::move(waiting));
    }
    if (show) show_waiting(cloud.waiting.back());
    cloud.error = failure.sentence;
}

// A mirror file whose upload ended well: it waits no more and its notice goes.
void upload_done(Cloud& cloud, const std::string& name) {
    auto at = std::find_if(cloud.waiting.begin(), cloud.waiting.end(),
                           [&](const Cloud::Waiting& w) { return w.name == name; });
    if (at != cloud.waiting.end()) {
        if (at->window) at->window->withdraw(at->sentence);
        cloud.waiting.erase(at);
    }
    // What still waits keeps its sentence on Home.
    cloud.error = cloud.waiting.empty() ? std::nullopt : std::optional(cloud.waiting.back().sentence);
}

}  // namespace

async::Task<UploadResult<Uploaded>> upload(fs::path path, fs::path folder, Token token,
                                           std::shared_ptr<async::AsyncMutex> lock,
                                           std::shared_ptr<WindowSide> window, Told told) {
    async::AsyncMutex::Guard guard = co_await lock->lock();
    std::vector<RemoteFile> listing;
    if (const Cloud* cloud = Globals::of_app().get<Cloud>()) listing = cloud->files;
    auto job = async::background([path, folder, token, listing = std::move(listing)] {
        return upload_blocking(path, folder, token->text(), listing);
    });
    UploadResult<Uploaded> outcome = co_await job;
    if (outcome && outcome->kind == Uploaded::Kind::Conflict) {
        auto following = follow_copy(path, folder, token, outcome->copy_name);
        outcome->copy_name = co_await std::move(following);
    }
    const std::string name = file::display(path.filename().string());
    if (!outcome) {
        std::fprintf(stderr, "cloud: upload of %s failed: %s\n", file::display(path.string()).c_str(),
                     outcome.error().detail.c_str());
    }
    if (Cloud* cloud = Globals::of_app().get_mut<Cloud>()) {
        if (outcome) {
            upload_done(*cloud, name);
        } else {
            upload_failed(*cloud, name, outcome.error(), std::move(window), told);
        }
        Globals::of_app().notify<Cloud>();
        if (!outcome) {
            retry_later();
        } else if (outcome->kind != Uploaded::Kind::Unchanged) {
            retry_reset();
        }
    }
    co_return outcome;
}

namespace {

async::Task<async::Done> after_save(fs::path path, Signed session, std::shared_ptr<WindowSide> window) {
    auto uploading = upload(std::move(path), session.folder, session.token, session.lock, window, Told::Save);
    UploadResult<Uploaded> outcome = co_await std::move(uploading);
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
    auto moved = move_entry(folder, old_name, new_name);
    if (!moved) return err(std::move(moved).error());
    return rename(token, moved->id, title);
}

}  // namespace olvik::cloud
