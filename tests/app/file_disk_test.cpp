#include "app/disk/disk.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "design-file/support/process.h"
#include "support/scratch_dir.h"

namespace olvik::file {
namespace {

namespace fs = std::filesystem;

class FileDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::scratch_dir("disk");
        fs::permissions(dir_, fs::perms::all);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::all);
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void put(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
    std::string contents(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::span<const std::uint8_t> bytes(const std::string& text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    fs::path dir_;
};

std::string outcome(const Result<std::vector<std::uint8_t>>& read) {
    return read.ok() ? "read " + std::to_string(read.value().size()) : read.error();
}

TEST_F(FileDisk, ReadBoundedRows) {
    put("small", "hello");
    fs::resize_file(path("small"), 5);
    std::ofstream(path("exact")).close();
    fs::resize_file(path("exact"), 1 << 20);  // sparse
    std::ofstream(path("huge")).close();
    fs::resize_file(path("huge"), design_file_limit + 1);
    fs::create_directory(path("folder"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("small"), path("link"));
    struct Case {
        std::string path;
        std::uint64_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {path("small"), 5, "read 5"},
        {path("small"), 4, path("small") + " is larger than 0 MiB"},
        {path("exact"), 1 << 20, "read 1048576"},
        {path("exact"), (1 << 20) - 1, path("exact") + " is larger than 0 MiB"},
        {path("huge"), design_file_limit, path("huge") + " is larger than 512 MiB"},
        {path("folder"), 100, path("folder") + " is not a regular file"},
        {path("fifo"), 100, path("fifo") + " is not a regular file"},
        {path("missing"), 100, path("missing") + ": No such file or directory (os error 2)"},
        {path("link"), 100, "read 5"},
        {std::string("a\0b", 3), 100, std::string("a\0b", 3) + ": Invalid argument (os error 22)"},
        // The kernel reports size 0 for its files, which then grow past the limit while read.
        {"/proc/self/status", 100, "/proc/self/status is larger than 0 MiB"},
        {"/proc/self/status", 1 << 20, "read"},
    };
    for (const auto& c : cases) {
        std::string got = outcome(read_bounded(c.path, c.limit));
        if (c.expected == "read") EXPECT_EQ(got.rfind("read ", 0), 0u) << c.path;
        else EXPECT_EQ(got, c.expected) << c.path;
    }
}

TEST_F(FileDisk, WriteAtomicReplacesKeepingModeAndLinks) {
    put("design.olvik", "old");
    fs::permissions(path("design.olvik"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write_atomic(path("design.olvik"), bytes("new")).ok());
    EXPECT_EQ(contents("design.olvik"), "new");
    EXPECT_EQ(fs::status(path("design.olvik")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A link stays a link; the file it leads to gets the content, dangling or not.
    fs::create_directory(path("real"));
    put("real/target.olvik", "before");
    fs::create_symlink("real/target.olvik", path("link.olvik"));
    ASSERT_TRUE(write_atomic(path("link.olvik"), bytes("through the link")).ok());
    EXPECT_TRUE(fs::is_symlink(path("link.olvik")));
    EXPECT_EQ(contents("real/target.olvik"), "through the link");
    fs::create_symlink("real/later.olvik", path("dangling.olvik"));
    ASSERT_TRUE(write_atomic(path("dangling.olvik"), bytes("made")).ok());
    EXPECT_TRUE(fs::is_symlink(path("dangling.olvik")));
    EXPECT_EQ(contents("real/later.olvik"), "made");

    // A new file, an empty one, and no temporary files left.
    ASSERT_TRUE(write_atomic(path("fresh.json"), bytes("")).ok());
    EXPECT_EQ(contents("fresh.json"), "");
    EXPECT_EQ(listing(), (std::vector<std::string>{"dangling.olvik", "design.olvik", "fresh.json", "link.olvik", "real"}));
}

TEST_F(FileDisk, WriteAtomicSkipsPlantedTemporaryNames) {
    for (int counter = 0; counter < 300; ++counter)
        put(".olvik-save-" + std::to_string(getpid()) + "-" + std::to_string(counter) + ".tmp", "planted");
    put("target", "old");
    ASSERT_TRUE(write_atomic(path("target"), bytes("new")).ok());
    EXPECT_EQ(contents("target"), "new");
    EXPECT_EQ(listing().size(), 301u);
    EXPECT_EQ(contents(".olvik-save-" + std::to_string(getpid()) + "-0.tmp"), "planted");
}

// Saves killed between creating their temporary file and renaming it (here by the file-size limit's
// signal) leave the file behind; the next process's first save in that folder removes those of
// processes that are gone, and nothing else.
TEST_F(FileDisk, WriteAtomicRemovesTemporariesOfKilledSaves) {
    const std::string big(100000, 'x');
    for (int kill = 0; kill < 30; ++kill) {
        auto ran = olvik_test::run({"/usr/bin/prlimit", "--fsize=4096", OLVIK_PROBE, "file", "write", path("design.olvik")}, big);
        ASSERT_NE(ran.status, 0);
    }
    std::vector<std::string> stale = listing();
    ASSERT_EQ(stale.size(), 30u) << "every killed save left its temporary file";
    // A name of a process that is gone, taken from the first killed save.
    std::string gone = stale[0].substr(std::string(".olvik-save-").size());
    gone = gone.substr(0, gone.find('-'));
    struct Kept {
        std::string name;
        std::string why;
    };
    const Kept kept[] = {
        {".olvik-save-" + std::to_string(getpid()) + "-0.tmp", "a running process (this one) writes it"},
        {".olvik-save-1-0.tmp", "init runs"},
        {".olvik-save-" + gone + "-1.tmp.part", "not the writer's name"},
        {"olvik-save-" + gone + "-1.tmp", "not the writer's name"},
        {".olvik-save-" + gone + ".tmp", "no counter"},
        {".olvik-save-" + gone + "-x.tmp", "no counter"},
        {".olvik-save-0" + gone + "-1.tmp", "the writer never pads"},
        {".olvik-save--1.tmp", "no process id"},
    };
    for (const Kept& k : kept) put(k.name, "someone's");
    fs::create_directory(path(".olvik-save-" + gone + "-90.tmp"));
    fs::create_symlink(path("design.olvik"), path(".olvik-save-" + gone + "-91.tmp"));
    std::vector<std::string> expected;
    for (const Kept& k : kept) expected.push_back(k.name);
    expected.push_back(".olvik-save-" + gone + "-90.tmp");
    expected.push_back(".olvik-save-" + gone + "-91.tmp");
    if (getuid() == 0) {
        put(".olvik-save-" + gone + "-92.tmp", "another user's");
        ASSERT_EQ(chown(path(".olvik-save-" + gone + "-92.tmp").c_str(), 65534, 65534), 0);
        expected.push_back(".olvik-save-" + gone + "-92.tmp");
    }
    expected.push_back("design.olvik");
    std::sort(expected.begin(), expected.end());

    auto saved = olvik_test::run({OLVIK_PROBE, "file", "write", path("design.olvik")}, "saved");
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(contents("design.olvik"), "saved");
    EXPECT_EQ(listing(), expected);
}

// One buffer of the file's size: reading 100 MB raises the process's peak memory by about 100 MB, not by
// two or three times that.
TEST_F(FileDisk, ReadBoundedPeaksAtTheFilesSize) {
    const std::size_t size = 100'000'000;
    {
        std::ofstream out(path("big"), std::ios::binary);
        std::vector<char> block(1 << 20, 'z');
        for (std::size_t at = 0; at < size; at += block.size())
            out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - at)));
    }
    auto kib = [](const char* field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
        return 0ull;
    };
    // Linux resets the high-water mark to the present size when 5 is written here (proc(5)).
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto before = kib("VmRSS:");
    auto read = read_bounded(path("big"), media_limit);
    const auto peak = kib("VmHWM:");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->size(), size);
    EXPECT_EQ((*read)[size - 1], 'z');
    EXPECT_LT((peak - before) * 1024, 110'000'000ull) << "peak " << peak << " KiB from " << before << " KiB";
}

// As an unprivileged user, a folder that cannot be written keeps its old file and gets no temporary.
TEST_F(FileDisk, WriteAtomicIntoAReadOnlyFolder) {
    if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv to drop to nobody";
    put("kept.olvik", "old content");
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    auto ran = olvik_test::run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", OLVIK_PROBE,
                                "file", "write", path("kept.olvik")},
                               "new content");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, path("kept.olvik") + ": Permission denied (os error 13)\n");
    EXPECT_EQ(contents("kept.olvik"), "old content");
    EXPECT_EQ(listing(), (std::vector<std::string>{"kept.olvik"}));
}

// The system calls come in the order that makes a crash leave the old or the new file.
TEST_F(FileDisk, WriteAtomicSyncsBeforeAndAfterTheRename) {
    if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    // LeakSanitizer cannot run under ptrace: in a sanitizer build the traced program leaves leaks to the
    // other tests (the variable means nothing to a plain build).
    auto ran = olvik_test::run({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/strace", "-f", "-e",
                                "trace=openat,fsync,rename,renameat,renameat2",
                                "-o", path("trace"), OLVIK_PROBE, "file", "write", path("out.json")},
                               "{}");
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::ifstream trace(path("trace"));
    std::vector<std::string> steps;
    for (std::string line; std::getline(trace, line);) {
        if (line.find("O_EXCL") != std::string::npos && line.find(".olvik-save-") != std::string::npos) steps.push_back("create");
        else if (line.find("fsync(") != std::string::npos) steps.push_back("fsync");
        else if (line.find("rename") != std::string::npos && line.find("out.json") != std::string::npos) steps.push_back("rename");
        else if (line.find("O_DIRECTORY") != std::string::npos && line.find(dir_.string()) != std::string::npos) steps.push_back("folder");
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"create", "fsync", "rename", "folder", "fsync"}));
}

TEST(FileDiskErrors, EnglishWithTheNumber) {
    EXPECT_EQ(os_error(2), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace olvik::file
