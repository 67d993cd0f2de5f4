#pragma once
// Local changes of mirrored designs on their way to the cloud: the upload of one mirror file (after every
// save and in each refresh), and what a save and a rename on disk start. A design changed elsewhere is
// never overwritten: the local version goes up as a copy beside it, named "{title} (this computer)".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/mutex.h"
#include "app/async/task.h"
#include "app/cloud/api.h"
#include "design-file/secret.h"

namespace olvik {
class WindowSide;
}

namespace olvik::cloud {

using Token = std::shared_ptr<const design_file::SecretBytes>;

// The session and the mirror a cloud job works with; none while signed out, without a mirror folder or
// before `Cloud::init`.
struct Signed {
    Token token;
    std::filesystem::path folder;
    std::shared_ptr<async::AsyncMutex> lock;
};
std::optional<Signed> signed_in();

struct Uploaded {
    enum class Kind {
        Unchanged,  // nothing sent: no file name, or unchanged since the last synchronisation
        Sent,       // created in the cloud, or its cloud file updated
        Conflict,   // changed elsewhere: stored as a new cloud file `copy_name`, which the file now mirrors
    };
    Kind kind = Kind::Unchanged;
    std::string copy_name;
    bool operator==(const Uploaded&) const = default;
};

// Why an upload failed: a sentence for the person naming the design, in plain words by cause, and the
// technical `detail` (addresses, the transport's words) for the error stream. `id` is the cloud design
// the file mirrors, none before its first upload.
struct UploadFailure {
    enum class Cause {
        Unreachable,  // the service could not be reached
        Refused,      // it answered with a refusal (its message) or with what is no file record
        SignedOut,    // the session has ended
        Disk,         // the file could not be read, or the index not written
    };
    Cause cause = Cause::Disk;
    std::string sentence;
    std::string detail;
    std::optional<std::string> id;
};
template <typename T>
using UploadResult = design_core::Result<T, UploadFailure>;

// The blocking upload of `path` in `folder`. `listing` is the last listing: a file the index does not know
// whose content is exactly one listed design that no entry names is taken as that design, not sent again
// (after a lost "cloud.json" every file would otherwise go up a second time).
UploadResult<Uploaded> upload_blocking(const std::filesystem::path& path, const std::filesystem::path& folder,
                                       std::string_view token, const std::vector<RemoteFile>& listing = {});

// How an upload tells a failure: `Save` after a save of the design (the notice shows again), `Pass` in a
// refresh (the notice shows when the failure is new or its cause changed).
enum class Told { Save, Pass };

// `upload_blocking` under the cloud lock on the background pool. A failure goes to the error stream in
// full; its sentence becomes the `Cloud` global's `error`, the design waits (`Cloud::waiting`) and a
// warning notice with "Try Again" shows in `window`; a retry follows later (`retry_later`). A success
// takes the design off the waiting list and withdraws its notice.
async::Task<UploadResult<Uploaded>> upload(std::filesystem::path path, std::filesystem::path folder, Token token,
                                           std::shared_ptr<async::AsyncMutex> lock,
                                           std::shared_ptr<WindowSide> window = nullptr, Told told = Told::Pass);

// After a save: uploads the file when it lies directly in the mirror folder, then lists again; a conflict
// says in `window` what the copy is called. Returns at once.
void saved(const std::string& path, std::shared_ptr<WindowSide> window = nullptr);

// After a design file got a new name on disk: renames its cloud design after the new stem when the old
// file lay directly in the mirror folder; silent. Returns at once.
void renamed(const std::string& old_path, const std::string& new_path);

// The rename's blocking job, under the cloud lock.
Result<design_core::Unit> rename_blocking(const std::filesystem::path& folder, const std::string& old_name,
                                          const std::string& new_name, const std::string& title,
                                          std::string_view token);

}  // namespace olvik::cloud
