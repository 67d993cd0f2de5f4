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

// The blocking upload of `path` in `folder`. `listing` is the last listing: a file the index does not know
// whose content is exactly one listed design that no entry names is taken as that design, not sent again
// (after a lost "cloud.json" every file would otherwise go up a second time).
Result<Uploaded> upload_blocking(const std::filesystem::path& path, const std::filesystem::path& folder,
                                 std::string_view token, const std::vector<RemoteFile>& listing = {});

// `upload_blocking` under the cloud lock on the background pool; the outcome is recorded in the `Cloud`
// global's `error` ("Some designs aren't uploaded yet: {}" on failure, cleared on success).
async::Task<Result<Uploaded>> upload(std::filesystem::path path, std::filesystem::path folder, Token token,
                                     std::shared_ptr<async::AsyncMutex> lock);

// After a save: uploads the file when it lies directly in the mirror folder, then lists again; a conflict
// says in `window` what the copy is called. Returns at once.
void saved(const std::string& path, std::shared_ptr<WindowSide> window = nullptr);

// After a design file got a new name on disk: renames its cloud design after the new stem when the old
// file lay directly in the mirror folder; silent. Returns at once.
void renamed(const std::string& old_path, const std::string& new_path);

// The rename's and the delete's blocking jobs, under the cloud lock.
Result<design_core::Unit> rename_blocking(const std::filesystem::path& folder, const std::string& old_name,
                                          const std::string& new_name, const std::string& title,
                                          std::string_view token);
Result<design_core::Unit> delete_blocking(const RemoteFile& remote, const std::filesystem::path& folder,
                                          const std::optional<std::filesystem::path>& local, std::string_view token);

}  // namespace olvik::cloud
