/*
 * Tests the list of recent documents, the phrases for a file's age and the way a document is moved
 * to the trash. The list is a Recents object held in the application's globals: load fills it from
 * a JSON file, the static add and remove change it, and flush brings the file up to date. Tests
 * that read the file back therefore flush first, while those about the list itself read it from
 * memory. Deletion is driven through a fake window that records notices and prompts, with the
 * trash step passed in as a function.
 */
#include "app/documents/recent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/kit/window_side.h"
#include "app/program/globals.h"
#include "design-file/support/process.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

namespace olvik {
namespace {

namespace fs = std::filesystem;

// Keeps the list's file in a scratch folder. Nothing is installed until a test calls install(), so
// a test can first write the file that should be loaded.
class RecentFiles : public ::testing::Test {
protected:
    // The cloud path test is process-wide, so it is cleared here as well as in TearDown; a
    // leftover one would filter paths in later tests.
    void SetUp() override {
        testing::qt_application();
        dir_ = testing::scratch_dir("recent");
        file_ = (dir_ / "config" / "olvik" / "recent.json").string();
        set_cloud_paths({});
    }
    // Does nothing if no list is installed, so TearDown can call it for tests that skipped
    // install().
    static void flush() {
        if (const auto* recents = Globals::of_app().get<Recents>()) recents->flush();
    }
    // Flushing comes first, while the list and its folder still exist, so that no pending write is
    // left when both are removed.
    void TearDown() override {
        flush();
        Globals::of_app().remove<Recents>();
        set_cloud_paths({});
        fs::remove_all(dir_);
    }
    void install() { Globals::of_app().set(Recents::load(file_)); }
    // Needs install() to have run, because the pointer from the globals is dereferenced unchecked.
    const Recents& recents() const { return *Globals::of_app().get<Recents>(); }
    // Flushes, then reads the raw bytes, so that indentation and the missing final newline can be
    // compared exactly. A file that does not exist reads as an empty string.
    std::string stored() {
        flush();
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Creates a real file of one byte, for the tests in which the document has to exist.
    std::string make(const std::string& name) {
        std::string path = (dir_ / name).string();
        std::ofstream(path) << "x";
        return path;
    }
    fs::path dir_;
    std::string file_;
};

TEST_F(RecentFiles, AddMovesToTheFrontKeepsTwelveAndWritesOnlyChanges) {
    install();
    Recents::add("/d/a.olvik");
    Recents::add("/d/b.olvik");
    // The newest path comes first, with an indent of two spaces and no newline at the end.
    EXPECT_EQ(stored(), "[\n  \"/d/b.olvik\",\n  \"/d/a.olvik\"\n]");
    // generation counts real changes to the list, so an add that leaves the list as it was must
    // not raise it.
    std::uint64_t generation = recents().generation;
    Recents::add("/d/b.olvik");  // already first
    EXPECT_EQ(recents().generation, generation);
    Recents::add("/d/./a.olvik");  // the same file as a path: it replaces the entry
    EXPECT_EQ(recents().paths, (std::vector<std::string>{"/d/./a.olvik", "/d/b.olvik"}));
    // Thirteen adds on top of the two entries make fifteen; the twelve newest stay, which are 12
    // down to 1, so 0 and both older entries drop off.
    for (int i = 0; i < 13; ++i) Recents::add("/d/" + std::to_string(i) + ".olvik");
    EXPECT_EQ(recents().paths.size(), 12u);
    EXPECT_EQ(recents().paths.front(), "/d/12.olvik");
    EXPECT_EQ(recents().paths.back(), "/d/1.olvik");
    flush();
    auto reloaded = Recents::load(file_);
    EXPECT_EQ(reloaded.paths, recents().paths);
    Recents::remove("/d/not-listed.olvik");
    // One step for the respelled a.olvik and thirteen for the loop. Removing a path that is not
    // listed adds none.
    EXPECT_EQ(recents().generation, generation + 1 + 13);
}

TEST_F(RecentFiles, LoadingIsLenient) {
    fs::create_directories(fs::path(file_).parent_path());
    struct Case {
        std::string text;
        std::size_t loaded;
    };
    std::string thirteen = "[";
    for (int i = 0; i < 13; ++i) thirteen += std::string(i ? "," : "") + "\"/p/" + std::to_string(i) + "\"";
    thirteen += "]";
    // One element that is not a string discards the whole array, so [1, "/a"] loads nothing
    // instead of one path. Text after the closing bracket does the same. Thirteen paths load as
    // thirteen, because the limit of twelve is applied on add and not on load.
    const Case cases[] = {{"", 0},          {"{}", 0},       {"[1, \"/a\"]", 0},  {"[\"/a\", \"/b\"]", 2},
                          {"not json", 0}, {thirteen, 13}, {"[\"/a\"] trailing", 0}};
    for (const auto& c : cases) {
        std::ofstream(file_, std::ios::binary) << c.text;
        EXPECT_EQ(Recents::load(file_).paths.size(), c.loaded) << c.text;
    }
    install();  // the thirteen-path file is loaded whole; the next add cuts it to twelve
    std::ofstream(file_, std::ios::binary) << thirteen;
    install();
    EXPECT_EQ(recents().paths.size(), 13u);
    // Thirteen loaded paths and the new one make fourteen, which this add cuts to twelve.
    Recents::add("/p/new");
    EXPECT_EQ(recents().paths.size(), 12u);
}

TEST_F(RecentFiles, CloudPathsNeverJoin) {
    fs::create_directories(fs::path(file_).parent_path());
    std::ofstream(file_) << "[\"/cloud/org/x.olvik\", \"/d/a.olvik\"]";
    // The predicate has to be set before install(), since a cloud path already in the file is
    // dropped while loading.
    set_cloud_paths([](std::string_view path) { return path.rfind("/cloud/", 0) == 0; });
    install();
    EXPECT_EQ(recents().paths, (std::vector<std::string>{"/d/a.olvik"}));
    Recents::add("/cloud/org/y.olvik");
    EXPECT_EQ(recents().paths, (std::vector<std::string>{"/d/a.olvik"}));
    // Neither the path dropped at load nor the refused add counts as a change.
    EXPECT_EQ(recents().generation, 0u);
}

TEST_F(RecentFiles, ListLeavesOutMissingFiles) {
    install();
    std::string kept = make("kept.olvik");
    Recents::add(kept);
    Recents::add((dir_ / "gone.olvik").string());
    EXPECT_EQ(Recents::list(), (std::vector<std::string>{kept}));
    // list() hides the missing file without forgetting it: both paths stay stored, so a file that
    // comes back can be listed again.
    EXPECT_EQ(recents().paths.size(), 2u);
}

// A path that is not UTF-8 is left out of the file; the others are written.
TEST_F(RecentFiles, PathsThatAreNotUtf8StayOutOfTheFile) {
    install();
    Recents::add("/d/ok.olvik");
    // The byte 0xFF does not occur in valid UTF-8, so this path cannot be written as JSON text. It
    // still stays in the list in memory.
    Recents::add("/d/\xFF.olvik");
    EXPECT_EQ(stored(), "[\n  \"/d/ok.olvik\"\n]");
    EXPECT_EQ(recents().paths.size(), 2u);
}

TEST_F(RecentFiles, ManyQuickChangesEndWithTheLastList) {
    install();
    // Writes requested in quick succession must not finish out of order. The last index is 999,
    // and 999 % 40 is 39, so the final list runs from 39.olvik down to 28.olvik.
    for (int i = 0; i < 1000; ++i) Recents::add("/d/" + std::to_string(i % 40) + ".olvik");
    auto last = recents().paths;
    EXPECT_EQ(Recents::load(file_).paths.size(), 0u + (stored().empty() ? 0 : 12));
    EXPECT_EQ(Recents::load(file_).paths, last);
    // Only the finished file may remain in the folder, with no temporary file left from any write.
    for (const auto& entry : fs::directory_iterator(fs::path(file_).parent_path()))
        EXPECT_EQ(entry.path().filename(), "recent.json");
}

TEST(RecentAge, Phrases) {
    // The rows sit on both sides of each change of unit, and counts are rounded down. A month is
    // 30 days: 2592000 seconds is the first month, 40 days still reads as 1, and 365 days gives
    // 12.
    const std::pair<std::uint64_t, const char*> rows[] = {
        {0, "Edited just now"},           {59, "Edited just now"},         {60, "Edited 1 min ago"},
        {3599, "Edited 59 min ago"},      {3600, "Edited 1 h ago"},        {86399, "Edited 23 h ago"},
        {86400, "Edited yesterday"},      {172799, "Edited yesterday"},    {172800, "Edited 2 days ago"},
        {2591999, "Edited 29 days ago"},  {2592000, "Edited 1 months ago"}, {3456000, "Edited 1 months ago"},
        {31536000, "Edited 12 months ago"},
    };
    for (auto [seconds, text] : rows) EXPECT_EQ(age_phrase(seconds), text) << seconds;
}

TEST_F(RecentFiles, EditedAgoOfAFutureFileIsNothing) {
    std::string path = make("future.olvik");
    EXPECT_EQ(edited_ago(path), "Edited just now");
    // Two hours ahead gives a negative age, which must yield no phrase instead of wrapping round
    // to a huge unsigned number of seconds.
    auto future = fs::file_time_type::clock::now() + std::chrono::hours(2);
    fs::last_write_time(path, future);
    EXPECT_EQ(edited_ago(path), std::nullopt);
    EXPECT_EQ(edited_ago((dir_ / "missing").string()), std::nullopt);
}

// A window with tabs as records: notifications and prompts are kept, the prompt answered as told.
class FakeWindow : public WindowSide {
public:
    bool alive() const override { return open; }
    void notify(NoticeKind kind, std::string text) override { notices.emplace_back(kind, std::move(text)); }
    void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                std::function<void(std::optional<int>)> answered) override {
        // The prompt is recorded before the callback runs, and the callback runs before this
        // returns, so a test can check the outcome as soon as delete_with comes back.
        prompts.push_back({level, message, detail, answers});
        answered(answer);
    }
    // Compares the text exactly, so a test must list the same spelling that it passes to
    // delete_with.
    bool is_open(std::string_view path) const override {
        return std::find(open_files.begin(), open_files.end(), path) != open_files.end();
    }
    void redraw_all() override { ++redraws; }

    struct Prompt {
        PromptLevel level;
        std::string message, detail;
        std::vector<std::string> answers;
    };
    bool open = true;
    // An index into the prompt's answers: 0 is Cancel and 1 is Move to Trash. An empty value
    // stands for a prompt closed without a choice.
    std::optional<int> answer = 1;
    std::vector<std::string> open_files;
    std::vector<std::pair<NoticeKind, std::string>> notices;
    std::vector<Prompt> prompts;
    int redraws = 0;
};

TEST_F(RecentFiles, DeleteAsksThenTrashes) {
    install();
    std::string path = make("Trashed.olvik");
    Recents::add(path);
    auto window = std::make_shared<FakeWindow>();
    std::vector<std::string> trashed;
    // An empty result means success and a string is the error to show. This one only records the
    // path, so the file stays on disk, and the later steps rely on that.
    auto trash = [&](const std::string& p) -> std::optional<std::string> {
        trashed.push_back(p);
        return std::nullopt;
    };

    // An open document is refused with a notice before the question is asked.
    window->open_files = {path};
    delete_with(path, window, trash);
    EXPECT_TRUE(window->prompts.empty());
    ASSERT_EQ(window->notices.size(), 1u);
    EXPECT_EQ(window->notices[0].second, "Close this document before moving it to Trash.");

    window->open_files.clear();
    window->answer = 0;
    delete_with(path, window, trash);
    ASSERT_EQ(window->prompts.size(), 1u);
    EXPECT_EQ(window->prompts[0].message, "Move \u201cTrashed.olvik\u201d to Trash?");
    EXPECT_EQ(window->prompts[0].detail, "This deletes the file from its folder. You can restore it from the system Trash.");
    EXPECT_EQ(window->prompts[0].answers, (std::vector<std::string>{"Cancel", "Move to Trash"}));
    EXPECT_EQ(window->prompts[0].level, PromptLevel::Destructive);
    EXPECT_TRUE(trashed.empty());

    // After consent the path reaches the trash function once, the entry leaves the list and the
    // window is redrawn once. The cancelled attempt before it caused no redraw.
    window->answer = 1;
    delete_with(path, window, trash);
    EXPECT_EQ(trashed, (std::vector<std::string>{path}));
    EXPECT_TRUE(recents().paths.empty());
    EXPECT_EQ(window->redraws, 1);

    // The path now names a folder, so even with consent it is refused. Its entry stays in the
    // list, because nothing was moved.
    std::string folder = (dir_ / "now-a-folder.olvik").string();
    fs::create_directory(folder);
    Recents::add(folder);
    delete_with(folder, window, trash);
    EXPECT_EQ(window->notices.back().second, "Could not move to Trash: The recent document is no longer a file.");
    EXPECT_EQ(recents().paths.size(), 1u);
    // The text returned by the trash function is what the user reads after the prefix.
    auto no_trash = [](const std::string&) -> std::optional<std::string> { return "no trash here"; };
    delete_with(path, window, no_trash);
    EXPECT_EQ(window->notices.back().second, "Could not move to Trash: no trash here");
    // With the file gone, the system's own error appears instead of "no trash here", which shows
    // that the file is checked before the trash function is called.
    fs::remove(path);
    delete_with(path, window, no_trash);
    EXPECT_EQ(window->notices.back().second, "Could not move to Trash: No such file or directory");
}

// GIO moves a symbolic link itself to the trash, where trash-cli sees it; the target stays.
TEST_F(RecentFiles, TrashingALinkLeavesItsTarget) {
    if (access("/usr/bin/trash-list", X_OK) != 0) GTEST_SKIP() << "trash-cli is not installed";
    std::string home = (dir_ / "home").string();
    fs::create_directories(home);
    std::string target = make("target.olvik");
    std::string link = home + "/link.olvik";
    fs::create_symlink(target, link);
    std::string dangling = home + "/dangling.olvik";
    // A link to nothing must still be movable, so the move cannot depend on the target existing.
    fs::create_symlink(dir_ / "nothing.olvik", dangling);
    std::string data_home = home + "/.local/share";
    // Points the trash at the scratch folder, so the user's own trash is not touched.
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    EXPECT_EQ(move_to_trash(link), std::nullopt);
    EXPECT_EQ(move_to_trash(dangling), std::nullopt);
    unsetenv("XDG_DATA_HOME");
    // symlink_status looks at the link itself. Following it would find the target, which still
    // exists, and the check would fail although the link had gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::is_regular_file(target));
    // The variable has already been unset in this process, so it is handed to the child through
    // env.
    auto listed = olvik_test::run({"/usr/bin/env", "XDG_DATA_HOME=" + data_home, "/usr/bin/trash-list"});
    EXPECT_NE(listed.out.find(link), std::string::npos) << listed.out << listed.err;
    EXPECT_NE(listed.out.find(dangling), std::string::npos) << listed.out;
    EXPECT_TRUE(fs::is_symlink(data_home + "/Trash/files/link.olvik"));
}

// The list as Python's json.dumps(paths, indent=2, ensure_ascii=False) writes it, byte for byte.
TEST(FilePathsOracle, RecentJsonMatchesPython) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    // Covers quotes, backslashes, control characters and text beyond ASCII. U+2028 and the emoji
    // must be written as they are, since ensure_ascii is off.
    const std::vector<std::string> paths = {"/home/u/plain.olvik", "/a \"quoted\" \\ back\\slash",
                                            "/tab\there/new\nline/cr\r", std::string("/nul\0and\x01\x1f\x7f", 15),
                                            "/caf\xC3\xA9/\xE2\x80\xA8/\xF0\x9F\x8E\xA8.olvik", "/b\bf\f"};
    // The empty list is its own case: Python writes it as [] with no line breaks, even with an
    // indent.
    for (const auto& list : {std::vector<std::string>{}, paths}) {
        std::string input;
        for (const auto& p : list) {
            // The bytes are read as unsigned, because a negative char would be widened to a
            // negative int and printed as ffffff.. by %02x. Hex keeps newlines within a path from
            // splitting the input, which is read one path per line.
            for (unsigned char c : p) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", c);
                input += hex;
            }
            input += "\n";
        }
        // The script writes encoded bytes to stdout.buffer, so Python's own output encoding has no
        // say in the comparison.
        auto ran = olvik_test::run(
            {"/usr/bin/python3", "-c",
             "import sys, json\n"
             "paths = [bytes.fromhex(l).decode('utf-8') for l in sys.stdin.read().splitlines()]\n"
             "sys.stdout.buffer.write(json.dumps(paths, indent=2, ensure_ascii=False).encode('utf-8'))\n"},
            input);
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(Recents::to_json(list), ran.out);
    }
}

}  // namespace
}  // namespace olvik
