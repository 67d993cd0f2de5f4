#include "app/clipboard/linux_html.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/async/executor.h"
#include "design-core/base/check.h"
#include "design-core/css/value.h"
#include "design-core/html/encoding.h"

extern char** environ;

namespace olvik::clipboard {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the waiting thread sleeps between two looks at the pipe and the program.
constexpr int kPollStepMs = 5;

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Spawn settings: the null device on standard input and error, the pipe's write end on standard output,
// nothing else inherited, default signal handling, an empty signal mask, a process group of its own.
class SpawnSetup {
  public:
    explicit SpawnSetup(int output) {
        ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (!ok_) return;
        attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
        ok_ = attributes_ok_ &&
              ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              ::posix_spawn_file_actions_adddup2(&actions_, output, 1) == 0 &&
              ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
              ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
        if (!ok_) return;
        sigset_t none;
        sigset_t defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        ok_ = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                           POSIX_SPAWN_SETSIGDEF) == 0 &&
              ::posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
              ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0;
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool attributes_ok_ = false;
    bool ok_ = false;
};

// Kills the program's whole group and reaps the program (unless it was reaped already).
void kill_group(pid_t pid, bool reaped) {
    ::kill(-pid, SIGKILL);
    if (reaped) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A tool's output as it comes in, in blocks of `kBlock` bytes: nothing is copied to grow, and a refused
// flood costs no more than the limit.
class Output {
  public:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    // Reads what the pipe holds now. False when the output passed the limit or reading failed.
    bool drain(int fd, bool& ended) {
        while (true) {
            if (blocks_.empty() || blocks_.back().used == kBlock) {
                blocks_.push_back(Block{std::make_unique_for_overwrite<std::uint8_t[]>(kBlock), 0});
            }
            Block& block = blocks_.back();
            const ssize_t got = ::read(fd, block.data.get() + block.used, kBlock - block.used);
            if (got > 0) {
                block.used += static_cast<std::size_t>(got);
                size_ += static_cast<std::size_t>(got);
                if (size_ > kOutputLimit) return false;
                continue;
            }
            if (got == 0) {
                ended = true;
                return true;
            }
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    // The whole output in one piece, each block freed once copied.
    Bytes take() {
        Bytes whole;
        whole.reserve(size_);
        for (Block& block : blocks_) {
            whole.insert(whole.end(), block.data.get(), block.data.get() + block.used);
            block.data.reset();
        }
        blocks_.clear();
        return whole;
    }

  private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t used;
    };
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

// Whether a list of types (one a line) holds the exact type "text/html", white space around it aside.
bool offers_html(const Bytes& list) {
    const std::string text = design_core::html::decode(list, "UTF-8");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
        while (!line.empty() && space(line.front())) line.remove_prefix(1);
        while (!line.empty() && space(line.back())) line.remove_suffix(1);
        if (line == "text/html") return true;
        start = end + 1;
    }
    return false;
}

std::optional<std::string> markup_of(const std::optional<Bytes>& output) {
    if (!output) return std::nullopt;
    return linux_markup(*output);
}

std::optional<std::string> read_through_xclip() {
    if (std::getenv("DISPLAY") == nullptr) return std::nullopt;
    const std::optional<Bytes> types = run("xclip", {"-selection", "clipboard", "-target", "TARGETS", "-out"});
    if (!types || !offers_html(*types)) return std::nullopt;
    return markup_of(run("xclip", {"-selection", "clipboard", "-target", "text/html", "-out"}));
}

}  // namespace

std::optional<Bytes> run(const std::string& program, const std::vector<std::string>& arguments,
                         std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    if (::fcntl(reading.get(), F_SETFL, O_NONBLOCK) != 0) return std::nullopt;

    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    {
        const SpawnSetup setup(writing.get());
        if (!setup.ok()) return std::nullopt;
        if (::posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ) != 0) {
            return std::nullopt;
        }
    }
    writing.reset();
    // Where the kernel offers none, the steps alone notice the exit.
    Descriptor exit_watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    Output output;
    bool ended = false;
    bool exited = false;
    int status = 0;
    while (true) {
        if (!output.drain(reading.get(), ended)) {
            kill_group(pid, exited);
            return std::nullopt;
        }
        if (!exited) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) exited = true;
            if (done < 0 && errno != EINTR) {
                kill_group(pid, true);
                return std::nullopt;
            }
        }
        if (ended && exited) break;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            // A program still running, or one whose children still hold its output open.
            kill_group(pid, exited);
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        const int step = static_cast<int>(std::clamp<long long>(left, 1, kPollStepMs));
        // Woken by output, by the end of the output and, through the process descriptor, by the exit.
        pollfd watch[2] = {{ended ? -1 : reading.get(), POLLIN, 0}, {exited ? -1 : exit_watch.get(), POLLIN, 0}};
        ::poll(watch, 2, step);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output.take();
}

std::optional<std::string> linux_markup(std::span<const std::uint8_t> bytes) {
    std::string text;
    const auto starts = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        std::span<const std::uint8_t> units = bytes.subspan(2);
        units = units.first(units.size() - units.size() % 2);
        text = design_core::html::decode(units, bytes[0] == 0xFF ? "UTF-16LE" : "UTF-16BE");
    } else if (starts({0xEF, 0xBB, 0xBF})) {
        text = design_core::html::decode(bytes.subspan(3), "UTF-8");
    } else {
        text = design_core::html::decode(bytes, "UTF-8");
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (design_core::trim_ws(text).empty()) return std::nullopt;
    return text;
}

std::optional<std::string> read_html() {
    OLVIK_CHECK(!async::on_ui_thread(), "the clipboard's HTML is read off the UI thread");
    if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
        const std::optional<Bytes> types = run("wl-paste", {"--list-types"});
        if (types) {
            if (!offers_html(*types)) return std::nullopt;
            return markup_of(run("wl-paste", {"--no-newline", "--type", "text/html"}));
        }
    }
    return read_through_xclip();
}

}  // namespace olvik::clipboard
