// The checks on files agents name and the writer that never leaves a partial file, over a temporary home.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/disk/disk.h"
#include "app/mcp_tools/output.h"
#include "scratch_dir.h"

namespace olvik::mcp_tools {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class Output : public ::testing::Test {
  protected:
    void SetUp() override {
        root = testing::scratch_dir("mcp-output");
        home = root / "home";
        for (const char* folder : {"Documents", "Desktop", "Pictures", "Desktopx"}) fs::create_directories(home / folder);
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "elsewhere");
        saved_home = getenv_or("HOME");
        saved_tmp = getenv_or("TMPDIR");
        saved_config = getenv_or("XDG_CONFIG_HOME");
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "no-config").c_str(), 1);
    }
    void TearDown() override {
        restore("HOME", saved_home);
        restore("TMPDIR", saved_tmp);
        restore("XDG_CONFIG_HOME", saved_config);
        fs::remove_all(root);
    }
    static std::optional<std::string> getenv_or(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::string at(const fs::path& path) const { return path.string(); }
    std::size_t entries(const fs::path& folder) const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
        return n;
    }

    fs::path root, home;
    std::optional<std::string> saved_home, saved_tmp, saved_config;
};

TEST_F(Output, PathTable) {
    fs::create_symlink("/etc", home / "Desktop" / "out");
    std::ofstream(home / "Desktop" / "target.png") << "x";
    fs::create_symlink(home / "Desktop" / "target.png", home / "Desktop" / "link.png");
    const std::vector<std::string> png{"png"}, jpg{"jpg", "jpeg"};
    const std::string desktop = at(home / "Desktop");
    const std::string outside = " is outside the folders agents may write to (Documents, Desktop, Downloads, Pictures, "
                                "the temp folder, or the document's folder)";
    struct Case {
        std::string path;
        std::vector<std::string> extensions;
        std::string error;  // empty: accepted as written
    } cases[] = {
        {"~/Desktop/a.png", png, "path must be absolute"},
        {"Desktop/a.png", png, "path must be absolute"},
        {"", png, "path must be absolute"},
        {desktop + "/A.PNG", png, ""},
        {desktop + "/a.jpeg", png, "path must end in .png"},
        {desktop + "/a.png", jpg, "path must end in .jpg, .jpeg"},
        {desktop + "/a.jpeg", jpg, ""},
        {desktop + "/.png", png, "path must end in .png"},
        {desktop + "/a.png/..", png, "path must end in .png"},
        {desktop + "/a", {"olvik"}, "path must end in .olvik"},
        {desktop + "/new-folder/a.png", png,
         desktop + "/new-folder: " + file::os_error(ENOENT)},
        {at(home / "Downloads" / "a.png"), png, at(home / "Downloads") + ": " + file::os_error(ENOENT)},
        {"/etc/a.png", png, "/etc" + outside},
        {at(home / "Desktopx" / "a.png"), png, at(home / "Desktopx") + outside},
        {desktop + "/out/a.png", png, desktop + "/out" + outside},
        {desktop + "/link.png", png, desktop + "/link.png is a symlink; write to its target instead"},
        {at(home / "Documents" / "a.png"), png, ""},
        {at(home / "Pictures" / "." / "a.png"), png, ""},
        {at(root / "tmp" / "a.png"), png, ""},
        {desktop + std::string("/a\0b.png", 8), png, desktop + std::string("/a\0b.png", 8) +
                                                         ": file name contained an unexpected NUL byte"},
    };
    for (const Case& c : cases) {
        auto checked = output_path(c.path, c.extensions, std::nullopt);
        if (c.error.empty()) {
            ASSERT_TRUE(checked.ok()) << c.path << ": " << checked.error();
            EXPECT_EQ(checked.value(), c.path);
        } else {
            ASSERT_FALSE(checked.ok()) << c.path;
            EXPECT_EQ(checked.error(), c.error);
        }
    }
}

TEST_F(Output, TheDocumentsOwnFolderCountsOnlyForItsDocument) {
    const std::string beside = at(root / "elsewhere" / "a.olvik");
    const std::string design = at(root / "elsewhere" / "design.olvik");
    EXPECT_FALSE(output_path(beside, {"olvik"}, std::nullopt).ok());
    EXPECT_TRUE(output_path(beside, {"olvik"}, design).ok());
    const auto roots = output_roots(design);
    ASSERT_EQ(roots.size(), 5u);  // no Downloads folder
    EXPECT_EQ(roots.back(), fs::canonical(root / "elsewhere").string());
    EXPECT_EQ(roots.front(), fs::canonical(home / "Documents").string());
}

TEST_F(Output, WritesReplaceOnlyWithOverwrite) {
    const fs::path file = home / "Desktop" / "a.png";
    ASSERT_TRUE(write_output(at(file), bytes_of("first"), false).ok());
    EXPECT_EQ(contents(file), "first");
    auto again = write_output(at(file), bytes_of("second"), false);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), at(file) + ": " + file::os_error(EEXIST));
    EXPECT_EQ(contents(file), "first");
    ASSERT_TRUE(write_output(at(file), bytes_of("second"), true).ok());
    EXPECT_EQ(contents(file), "second");
    EXPECT_EQ(entries(home / "Desktop"), 1u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666 & ~mask));

    auto nul = write_output(at(home / "Desktop") + std::string("/b\0.png", 7), bytes_of("x"), true);
    ASSERT_FALSE(nul.ok());
    EXPECT_NE(nul.error().find("file name contained an unexpected NUL byte"), std::string::npos);
    auto missing = write_output(at(home / "Desktop" / "none" / "a.png"), bytes_of("x"), true);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(entries(home / "Desktop"), 1u);
}

TEST_F(Output, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path file = home / "Desktop" / "big.png";
    std::ofstream(file) << "the old picture";
    // Files of this process may grow to 4 KiB for the moment: the write fails midway with EFBIG.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string large(64 * 1024, 'x');
    auto written = write_output(at(file), bytes_of(large), true);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), file::os_error(EFBIG));
    EXPECT_EQ(contents(file), "the old picture");
    EXPECT_EQ(entries(home / "Desktop"), 1u);
}

TEST_F(Output, ALinkPlantedAfterTheCheckIsNeverFollowed) {
    const fs::path victim = root / "elsewhere" / "victim.txt";
    std::ofstream(victim) << "keep me";
    const fs::path destination = home / "Desktop" / "a.png";
    ASSERT_TRUE(output_path(at(destination), {"png"}, std::nullopt).ok());
    fs::create_symlink(victim, destination);  // planted between the check and the write
    auto refused = write_output(at(destination), bytes_of("picture"), false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), at(destination) + ": " + file::os_error(EEXIST));
    ASSERT_TRUE(write_output(at(destination), bytes_of("picture"), true).ok());
    EXPECT_EQ(contents(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(destination));
    EXPECT_EQ(contents(destination), "picture");
}

TEST(AbsolutePath, OnlyALeadingSlash) {
    EXPECT_TRUE(absolute_path("/a").ok());
    for (const char* path : {"", "a", "~/a", "file:///a", "$HOME/a", " /a"}) {
        auto checked = absolute_path(path);
        ASSERT_FALSE(checked.ok()) << path;
        EXPECT_EQ(checked.error(), "path must be absolute");
    }
}

}  // namespace
}  // namespace olvik::mcp_tools
