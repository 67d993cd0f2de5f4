#include "app/mcp_tools/output.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/disk/user_dirs.h"

namespace olvik::mcp_tools {

namespace {

using design_core::Unit;

constexpr const char* nul_in_name = "file name contained an unexpected NUL byte";

bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The real path, or the system's error text.
Result<std::string> canonical(std::string_view path) {
    if (holds_nul(path)) return design_core::err(std::string(nul_in_name));
    const std::string text(path);
    char* resolved = ::realpath(text.c_str(), nullptr);
    if (resolved == nullptr) return design_core::err(file::os_error(errno));
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Is `folder` (canonical) `root` or inside it, comparing whole components?
bool inside(std::string_view folder, std::string_view root) {
    if (root == "/") return true;
    if (folder.substr(0, root.size()) != root) return false;
    return folder.size() == root.size() || folder[root.size()] == '/';
}

// The last component as written, a trailing "/" not counting as one; empty when it is "." or "..".
std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    return name;
}

// The parent folder as written: everything before the last component; nothing for "/" alone.
std::optional<std::string> parent_as_written(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/") return std::nullopt;
    if (slash == 0) return std::string("/");
    return std::string(path.substr(0, slash));
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A name no other file in the folder has yet: ".{name}.{16 hex digits}.tmp".
std::string temporary_name(std::string_view folder, std::string_view name) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != sizeof random) random = std::uint64_t(::getpid()) ^ std::uint64_t(::time(nullptr));
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random));
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    return out + "." + std::string(name) + "." + digits + ".tmp";
}

Result<Unit> write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return design_core::err(file::os_error(errno));
        if (n == 0) return design_core::err(std::string("failed to write whole buffer"));
        done += std::size_t(n);
    }
    return Unit{};
}

// Moves the temporary file to `path` without replacing anything there: an atomic no-replace rename, or
// a hard link and unlink where the file system has no such rename.
int place_without_replacing(const std::string& temporary, const std::string& path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (::link(temporary.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
}

}  // namespace

Result<std::string> absolute_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return design_core::err(std::string("path must be absolute"));
    return std::string(path);
}

std::vector<std::string> output_roots(const std::optional<std::string>& document_file) {
    std::vector<std::optional<std::string>> folders;
    folders.push_back(paths::documents());
    const std::string home = environment("HOME");
    for (const char* name : {"Desktop", "Downloads", "Pictures"}) {
        folders.push_back(home.empty() ? std::nullopt : std::optional<std::string>(home + "/" + name));
    }
    const std::string temporary = environment("TMPDIR");
    folders.push_back(temporary.empty() ? std::string("/tmp") : temporary);
    if (document_file) {
        if (auto folder = parent_as_written(*document_file)) folders.push_back(*folder);
    }
    std::vector<std::string> roots;
    for (const auto& folder : folders) {
        if (!folder || folder->empty()) continue;
        if (auto resolved = canonical(*folder); resolved.ok()) roots.push_back(std::move(resolved).value());
    }
    return roots;
}

Result<std::string> output_path(std::string_view path, const std::vector<std::string>& extensions,
                                const std::optional<std::string>& document_file) {
    // Only an absolute path.
    auto absolute = absolute_path(path);
    if (!absolute.ok()) return absolute;
    // A leading dot starts no extension.
    const std::string_view name = last_component(path);
    const std::size_t dot = name.rfind('.');
    const std::string extension =
        dot == std::string_view::npos || dot == 0 ? std::string() : file::ascii_lower(name.substr(dot + 1));
    bool accepted = file::display(extension) == extension && !extension.empty();
    if (accepted) accepted = std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    if (!accepted) {
        std::string listed;
        for (const std::string& e : extensions) listed += (listed.empty() ? "" : ", .") + e;
        return design_core::err("path must end in ." + listed);
    }
    // The folder the path names.
    const std::optional<std::string> parent = parent_as_written(path);
    if (!parent) return design_core::err(std::string("path has no folder"));
    // NOTE: a NUL byte is refused here, before any system call sees the path.
    if (holds_nul(path)) return design_core::err(file::display(path) + ": " + nul_in_name);
    auto folder = canonical(*parent);
    if (!folder.ok()) return design_core::err(*parent + ": " + folder.error());
    // The folder, links resolved, lies inside one that agents may write to.
    bool admitted = false;
    for (const std::string& root : output_roots(document_file)) {
        if (inside(folder.value(), root)) {
            admitted = true;
            break;
        }
    }
    if (!admitted) {
        return design_core::err(*parent +
                                " is outside the folders agents may write to (Documents, Desktop, Downloads, "
                                "Pictures, the temp folder, or the document's folder)");
    }
    // The file itself is no link.
    struct stat info {};
    const std::string text(path);
    if (::lstat(text.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return design_core::err(text + " is a symlink; write to its target instead");
    }
    // The path as the agent wrote it.
    return text;
}

Result<Unit> write_output(std::string_view path, std::span<const std::uint8_t> bytes, bool overwrite) {
    const std::string target(path);
    if (holds_nul(path)) return design_core::err(file::display(path) + ": " + nul_in_name);
    const std::string_view name = last_component(path);
    const std::optional<std::string> folder = parent_as_written(path);
    if (name.empty() || !folder) return design_core::err(target + ": " + file::os_error(EISDIR));
    // Without `overwrite` an existing destination is refused before anything is written; the rename
    // below refuses it again if one appears meanwhile.
    struct stat info {};
    if (!overwrite && ::lstat(target.c_str(), &info) == 0) return design_core::err(target + ": " + file::os_error(EEXIST));

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = temporary_name(*folder, name);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return design_core::err(target + ": " + file::os_error(errno));
    Result<Unit> written = write_all(fd, bytes);
    if (::close(fd) != 0 && written.ok()) written = design_core::err(file::os_error(errno));
    if (!written.ok()) {
        ::unlink(temporary.c_str());
        return written;
    }
    // A link planted at the destination is replaced, never followed: rename works on names.
    const int failed = overwrite ? (::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno)
                                 : place_without_replacing(temporary, target);
    if (failed != 0) {
        ::unlink(temporary.c_str());
        return design_core::err(target + ": " + file::os_error(failed));
    }
    return Unit{};
}

}  // namespace olvik::mcp_tools
