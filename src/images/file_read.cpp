/*
 * Reads a regular file into memory without exceeding the caller's byte limit, and turns arbitrary
 * bytes into valid UTF-8 text. The limit is enforced twice, first against the size reported for
 * the open descriptor and again while reading, because the file can change in between. Name
 * display works on strings alone: the last path component is cut out and then rebuilt one checked
 * sequence at a time.
 */
#include "images/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace olvik::file {

namespace {

std::string system_error(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// The length of the valid UTF-8 sequence at `at` (RFC 3629 §4), or 0.
std::size_t utf8_sequence(std::string_view b, std::size_t at) {
    const auto c = static_cast<unsigned char>(b[at]);
    auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        if (at + i >= b.size()) return false;
        const auto d = static_cast<unsigned char>(b[at + i]);
        return d >= low && d <= high;
    };
    // A lead byte from 0x80 to 0xC1 matches none of the branches and gives 0: it is a stray
    // continuation byte or could only start an overlong form.
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return continuation(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // The narrower second-byte ranges refuse overlong forms after 0xE0 and surrogates after
        // 0xED.
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After 0xF0 the raised minimum refuses overlong forms; after 0xF4 the lowered maximum
        // stops at U+10FFFF.
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8_sequence(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Advancing one byte gives each undecodable byte its own U+FFFD: a cut-off E2 82
            // yields two.
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

design_core::Result<std::vector<std::uint8_t>, std::string> read_bounded(const std::string& path,
                                                                         std::uint64_t limit) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the type check below then
    // refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return design_core::err(system_error(path, errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return design_core::err(system_error(path, error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return design_core::err(path + " is not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return design_core::err(path + " is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    // A file that grows while it is read is cut at the limit and reported as too large.
    for (;;) {
        if (got == bytes.size()) {
            // With the buffer full at the limit, one extra byte tells a file of exactly that size
            // from a longer one.
            if (bytes.size() >= limit) {
                std::uint8_t probe;
                if (::read(fd, &probe, 1) > 0) {
                    ::close(fd);
                    return design_core::err(path + " is larger than " +
                                            std::to_string(limit / (1024 * 1024)) + " MiB");
                }
                break;
            }
            // Growth is capped: with a limit of 100000, a full buffer of 50000 becomes 100000, not
            // 115536.
            bytes.resize(std::min<std::uint64_t>(limit, bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return design_core::err(system_error(path, error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::string file_name(const std::string& path) {
    std::string_view view = path;
    while (view.size() > 1 && view.ends_with('/')) view.remove_suffix(1);
    const std::size_t slash = view.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? view : view.substr(slash + 1);
    // For "/" the component is empty, so the whole path is shown.
    if (last.empty() || last == "." || last == "..") return lossy_utf8(path);
    return lossy_utf8(last);
}

}  // namespace olvik::file
