#pragma once
// The cloud designs of the signed-in organisation: the `Cloud` global (the last listing, the last failure,
// the cloud lock), kept in step with the account, refreshed at start, on a change of organisation and
// after every change sent to the cloud; and the two things Home does with a listed design: open it and
// delete it.
//
// Every job that changes the mirror folder or its "cloud.json" (an open's download, an upload, a rename, a
// delete) holds the cloud lock, so no two of them ever interleave. The listing holds none. All changes of
// the global happen on the UI thread; requests, reads and writes on the background pool.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/async/clock.h"
#include "app/async/mutex.h"
#include "app/cloud/api.h"

namespace olvik {
class DocumentsSide;
class WindowSide;
}  // namespace olvik

namespace olvik::cloud {

// What Home's rows reach of the mirror; the real one (`mirror_storage`) goes through the cloud service,
// tests put their own in its place. Every call returns at once and reports its own failures.
class CloudStorage {
  public:
    virtual ~CloudStorage() = default;
    // The mirror file of design `id` as the mirror's index names it; nothing when it has none.
    virtual std::optional<std::string> mirror_file(const std::string& id) const = 0;
    // Makes the local copy current (downloading when needed) and opens it in a tab of `documents`.
    virtual void open(const RemoteFile& file, std::shared_ptr<DocumentsSide> documents) = 0;
    // Deletes the design in the cloud, then its index entry and mirror file, and lists again.
    virtual void remove(const RemoteFile& file, std::shared_ptr<WindowSide> window) = 0;
};

std::shared_ptr<CloudStorage> mirror_storage();

// The application global of the cloud mirror.
struct Cloud {
    // The last successful listing, in the service's order.
    std::vector<RemoteFile> files;
    // The failure of the last listing or upload; cleared by the next success of either.
    std::optional<std::string> error;
    // The organisation this state belongs to.
    std::optional<std::string> organization;
    // The cloud lock: made once, kept through every reset, so a job of the previous organisation still
    // excludes the next one's.
    std::shared_ptr<async::AsyncMutex> lock;
    // A listing has succeeded for this organisation.
    bool loaded = false;
    std::shared_ptr<CloudStorage> storage;
    // The open designs, whose tabs follow a mirror file that takes a new name (the documents list; tests
    // put their own in its place).
    std::shared_ptr<DocumentsSide> documents;
    // A mirror file whose latest changes are not in the cloud: its last upload failed.
    struct Waiting {
        std::string name;               // its file name in the mirror folder
        std::optional<std::string> id;  // the cloud design it updates; none before its first upload
        std::string sentence;           // why, in plain words, as its notice shows it
        std::shared_ptr<WindowSide> window;  // the window its notice shows in; none when no window has it
    };
    // The designs waiting for an upload, the latest failure last.
    std::vector<Waiting> waiting;
    // The refresh that follows a failed upload: its timer (0: none due) and the wait before the next one
    // (0: the first, `kFirstRetry`).
    async::TimerId retry = 0;
    std::chrono::milliseconds next_wait{0};

    // Whether the cloud design `id` has changes here that are not uploaded yet.
    bool waits(const std::string& id) const;

    // Start-up, after the account: installs the global, follows the account and refreshes.
    static void init();
};

// Lists the cloud designs, then sends every changed mirror file, one after another. Returns at once;
// nothing while signed out.
void refresh();

// After a failed upload the refresh runs again by itself: 30 s later, the wait doubling with each failure
// up to 10 min, back to 30 s after an upload that reached the service, none after signing out.
inline constexpr std::chrono::milliseconds kFirstRetry{30'000};
inline constexpr std::chrono::milliseconds kLongestRetry{600'000};
// Schedules that refresh unless one is due already.
void retry_later();
// An upload reached the service: the next failure waits `kFirstRetry` again; with nothing waiting, the
// due refresh is dropped.
void retry_reset();
// "Try Again": the refresh at once (a due one is dropped; a failure schedules the next).
void retry_now();

// Opens a cloud design: brings its tab to the front when its mirror file is open, else starts the
// storage's open. Nothing while signed out (no mirror folder) or without the `Cloud` global.
void open(const RemoteFile& file, std::shared_ptr<DocumentsSide> documents);

// Deletes a cloud design after asking in `window`; refused while the design is open.
void delete_design(const RemoteFile& file, std::shared_ptr<WindowSide> window);

// A failed open or delete as the person is told it: `words` follow "Could not open: " or "Could not
// delete: ", in plain words by cause (the service can't be reached, it refused in its own words, the
// session has ended, or the file system's words); `detail` is the technical text for the error stream.
struct Failure {
    std::string words;
    std::string detail;
    bool operator==(const Failure&) const = default;
};
template <typename T>
using Failed = design_core::Result<T, Failure>;

// The open's blocking halves, under the cloud lock: `fetch` decides whether the local copy serves (its path,
// `downloaded` empty) or downloads the design next to its target; `settle` moves the download into place and
// records it in the index.
struct Fetched {
    std::filesystem::path target;
    // The downloaded bytes' temporary file; none when the local copy is opened as it is.
    std::optional<std::filesystem::path> downloaded;
    std::string sha256;
};
Failed<Fetched> fetch(const RemoteFile& remote, const std::filesystem::path& folder, std::string_view token);
Result<std::filesystem::path> settle(const RemoteFile& remote, const std::filesystem::path& folder,
                                     const Fetched& fetched);

// The delete's blocking job, under the cloud lock: the cloud design, then its index entry and `local`.
Failed<design_core::Unit> delete_blocking(const RemoteFile& remote, const std::filesystem::path& folder,
                                          const std::optional<std::filesystem::path>& local, std::string_view token);

}  // namespace olvik::cloud
