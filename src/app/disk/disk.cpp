#include "app/disk/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include <QStandardPaths>

#include "app/disk/paths.h"

namespace olvik::file {
namespace {

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `path` and its missing parents with `mode`; true when it is a folder afterwards.
bool make_folders(const std::string& path, mode_t mode) {
    if (is_folder(path)) return true;
    const std::string above = parent(path);
    if (!above.empty() && above != path && !make_folders(above, mode)) return false;
    return ::mkdir(path.c_str(), mode) == 0 || is_folder(path);
}


std::string standard_folder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}


// Counts every temporary name tried by this process.
std::atomic<std::uint64_t> save_id{0};

// Symbolic links followed at most this many times, as the kernel's own limit (MAXSYMLINKS).
constexpr int max_links = 40;

std::string failure(std::string_view path, int number) { return display(path) + ": " + os_error(number); }

bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string too_large(std::string_view path, std::uint64_t limit) {
    return display(path) + " is larger than " + std::to_string(limit / 1048576) + " MiB";
}

// The file a path names once its own symbolic links are followed, dangling ones too; folders on the
// way are left as they are, since renaming happens inside the last one.
Result<std::string> link_target(std::string path) {
    for (int i = 0; i < max_links; ++i) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return failure(path, errno);
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target.front() != '/') {
            std::string folder = parent(path);
            if (!folder.empty()) target = (folder == "/" ? "/" : folder + "/") + target;
        }
        path = std::move(target);
    }
    return failure(path, ELOOP);
}

// The process id in a temporary name that `write_atomic` makes, ".olvik-save-{pid}-{counter}.tmp"; nothing
// for any other name.
std::optional<pid_t> temporary_owner(std::string_view name) {
    constexpr std::string_view head = ".olvik-save-", tail = ".tmp";
    if (!name.starts_with(head) || !name.ends_with(tail)) return std::nullopt;
    name = name.substr(head.size(), name.size() - head.size() - tail.size());
    auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto decimal = [](std::string_view digits) {
        if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string_view pid = name.substr(0, dash);
    if (!decimal(pid) || !decimal(name.substr(dash + 1)) || pid.size() > 9) return std::nullopt;
    pid_t value = 0;
    std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (value <= 0) return std::nullopt;
    return value;
}

// Each save killed between creating its temporary file and renaming it leaves the file behind. Once per
// folder and process, the first successful save there removes such files: regular files of this user,
// named as `write_atomic` names them, whose process is no longer running.
// `folder_fd` is the folder opened for reading; it is closed.
void remove_stale_temporaries(const std::string& folder, int folder_fd) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(folder).second) {
            ::close(folder_fd);
            return;
        }
    }
    DIR* dir = ::fdopendir(folder_fd);
    if (dir == nullptr) {
        ::close(folder_fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::optional<pid_t> owner = temporary_owner(entry->d_name);
        if (!owner || *owner == ::getpid()) continue;
        // EPERM: the process runs, as another user.
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

int retry_fsync(int fd) {
    int status;
    do status = fsync(fd);
    while (status != 0 && errno == EINTR);
    return status;
}

}  // namespace

std::string os_error(int number) {
    const char* text = strerrordesc_np(number);
    return std::string(text != nullptr ? text : "Unknown error") + " (os error " + std::to_string(number) + ")";
}

Result<std::vector<std::uint8_t>> read_bounded(std::string_view path, std::uint64_t limit) {
    if (holds_nul(path)) return design_core::err(display(path) + ": " + os_error(EINVAL));
    std::string name(path);
    struct stat info;
    if (stat(name.c_str(), &info) != 0) return design_core::err(failure(path, errno));
    if (!S_ISREG(info.st_mode)) return design_core::err(display(path) + " is not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > limit) return design_core::err(too_large(path, limit));
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return design_core::err(failure(path, errno));
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return design_core::err(display(path) + " is not a regular file");
    }
    if (static_cast<std::uint64_t>(opened.st_size) > limit) {
        ::close(fd);
        return design_core::err(too_large(path, limit));
    }
    // One buffer of the size the file has; a small probe past it finds the end, or what it grew by.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened.st_size));
    std::size_t filled = 0;
    std::uint8_t probe[16384];
    while (true) {
        bool probing = filled == bytes.size();
        std::uint8_t* into = probing ? probe : bytes.data() + filled;
        std::size_t room = probing ? static_cast<std::size_t>(std::min<std::uint64_t>(sizeof probe, limit + 1 - filled))
                                   : bytes.size() - filled;
        ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            int number = errno;
            ::close(fd);
            return design_core::err(failure(path, number));
        }
        if (got == 0) break;
        if (probing) bytes.insert(bytes.end(), probe, probe + got);
        filled += static_cast<std::size_t>(got);
        if (filled > limit) break;
    }
    ::close(fd);
    if (filled > limit) return design_core::err(too_large(path, limit));
    bytes.resize(filled);
    return bytes;
}

Result<Unit> write_atomic(std::string_view path, std::span<const std::uint8_t> bytes) {
    if (holds_nul(path)) return design_core::err(display(path) + ": " + os_error(EINVAL));
    auto resolved = link_target(std::string(path));
    if (!resolved.ok()) return design_core::err(resolved.error());
    const std::string& target = resolved.value();
    std::string folder = parent(target);
    std::string prefix = folder.empty() ? "" : folder == "/" ? "/" : folder + "/";

    // The new file keeps the old one's permissions; a new file gets 0666 under the mask.
    struct stat existing;
    bool had_file = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    std::string temporary;
    int fd = -1;
    while (fd < 0) {
        temporary = prefix + ".olvik-save-" + std::to_string(getpid()) + "-" + std::to_string(save_id.fetch_add(1)) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return design_core::err(failure(path, errno));
    }
    auto abandon = [&](int number) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return design_core::err(failure(path, number));
    };
    if (had_file && fchmod(fd, existing.st_mode & 07777) != 0) return abandon(errno);

    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return abandon(errno);
        if (put == 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return design_core::err(display(path) + ": failed to write whole buffer");
        }
        written += static_cast<std::size_t>(put);
    }
    if (retry_fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        int number = errno;
        ::unlink(temporary.c_str());
        return design_core::err(failure(path, number));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int number = errno;
        ::unlink(temporary.c_str());
        return design_core::err(failure(path, number));
    }
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || retry_fsync(dir) != 0) {
        int number = errno;
        if (dir >= 0) ::close(dir);
        return design_core::err(display(path) + " was written, but syncing its directory failed: " + os_error(number));
    }
    remove_stale_temporaries(folder, dir);
    return Unit{};
}

Result<std::string> default_dir(bool make) {
    std::string documents = standard_folder(QStandardPaths::DocumentsLocation);
    if (!documents.empty() && is_folder(documents)) {
        std::string candidate = documents + "/Olvik";
        if (is_folder(candidate) || !make) return candidate;
        if (make_folders(candidate, 0777)) return candidate;
        return documents;
    }
    // No documents folder: a private folder of the program's data, never the shared temporary folder
    // (cleaned at boot, and any user may have made an "Olvik" there).
    std::string data = standard_folder(QStandardPaths::GenericDataLocation);
    if (data.empty() || data.front() != '/') return design_core::err(std::string("no folder for new designs could be found"));
    std::string olvik = data + "/olvik";
    if (!make) return olvik + "/Designs";
    if (!make_folders(data, 0700) || !make_folders(olvik, 0700) || !make_folders(olvik + "/Designs", 0700))
        return design_core::err(std::string("no folder for new designs could be found"));
    return olvik + "/Designs";
}

}  // namespace olvik::file
