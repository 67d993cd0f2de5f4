#include "app/file/disk.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
    auto ran = olvik_test::run({"/usr/bin/strace", "-f", "-e", "trace=openat,fsync,rename,renameat,renameat2",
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
