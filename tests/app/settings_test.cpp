/*
 * Checks the settings record first as text, then as a live object. The SettingsFile tests pass
 * strings and records straight to settings::parse and settings::serialise, one of them against
 * Python on request. The SettingsGlobal tests use real files: the fixture points XDG_CONFIG_HOME
 * at a fresh folder, a test may place a file there, then calls install and update and compares the
 * bytes on disk with the record in memory. The environment and the global belong to the whole
 * process, so the fixture resets them for each test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/documents/save.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"
#include "support/qt_loop.h"

namespace olvik {
namespace {

namespace fs = std::filesystem;

// The text of a default record: two-space indent, no newline after the closing brace. Other
// expected files are made by replacing single values in a copy, so they inherit this layout and
// key order.
constexpr std::string_view kDefaultFile =
    "{\n"
    "  \"autosave\": true,\n"
    "  \"folder\": null,\n"
    "  \"fetch_from_web\": true,\n"
    "  \"local_first\": false,\n"
    "  \"auto_update\": true,\n"
    "  \"onboarded\": false\n"
    "}";

// A missing file reads as an empty string, just like an empty one, so tests that care about
// existence ask fs::exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content. The temporary stream closes at the end of its statement, so the
// text is in the file before this returns.
void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsFile, ReadingIsStrictAboutTheRecordAndLenientAboutTheRest) {
    struct Case {
        std::string_view text;
        bool valid;
        // Compared only when the text parses; rows that leave it out expect the default.
        bool autosave = true;
    };
    // A repeated key is refused even when it is unknown (two "theme"), but the same name at
    // different depths is no repeat, and the nested "autosave": 1 is not held to the type of the
    // record's own key. Keys are case-sensitive: "Autosave" counts as unknown, so autosave keeps
    // its default, true.
    for (const Case& c : {
             Case{"{}", true},
             Case{" \n\t{}\r\n ", true},
             Case{R"({"autosave": false, "theme": "dark"})", true, false},
             Case{R"({"x": {"autosave": 1, "x": [1, {"x": 2}]}, "x2": [], "autosave": false})", true, false},
             Case{R"({"folder": null})", true},
             Case{R"({"autosave": false, "autosave": false})", false},
             Case{R"({"theme": 1, "theme": 2})", false},
             Case{R"({} x)", false},
             Case{R"({}{})", false},
             Case{R"({"autosave": "false"})", false},
             Case{R"({"autosave": 0})", false},
             Case{R"({"folder": 3})", false},
             Case{R"({"folder": ["/tmp"]})", false},
             Case{R"({"autosave": {}})", false},
             Case{R"([])", false},
             Case{R"(true)", false},
             Case{"", false},
             Case{R"({"Autosave": false})", true},
             Case{R"({"autosave": false,})", false},
         }) {
        std::optional<Preferences> read = settings::parse(c.text);
        ASSERT_EQ(read.has_value(), c.valid) << c.text;
        if (read) EXPECT_EQ(read->autosave, c.autosave) << c.text;
    }
    std::optional<Preferences> folder = settings::parse(R"({"folder": "/home/a\"b", "onboarded": true})");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->folder, fs::path("/home/a\"b"));
    EXPECT_TRUE(folder->onboarded);
}

TEST(SettingsFile, TheDefaultFileByteForByte) {
    EXPECT_EQ(settings::serialise(Preferences{}), std::string(kDefaultFile));
    Preferences odd;
    // The byte 0xFF occurs nowhere in UTF-8, so this path has no JSON string form and serialise
    // must answer nullopt.
    odd.folder = fs::path(std::string("/home/\xff"));
    EXPECT_EQ(settings::serialise(odd), std::nullopt);
}

// The file's text against Python's json.dumps(record, indent=2, ensure_ascii=False), for every combination
// of the five switches and folders that need escaping.
TEST(SettingsFile, SameTextAsPythonsJsonDumps) {
    if (std::getenv("OLVIK_ORACLE") == nullptr) GTEST_SKIP() << "an oracle test: set OLVIK_ORACLE=1";
    nlohmann::json cases = nlohmann::json::array();
    std::vector<std::string> ours;
    const char* folders[] = {nullptr, "/home/me/Designs", "/tmp/\"quoted\" and \\back\\slashed",
                             "/tmp/tab\there\nnew\x01\x1f\x7f", "/home/Zoë/デザイン/🎨"};
    for (const char* folder : folders) {
        // Bits 0 to 4 are the switches and bit 5 decides whether the folder is set: 37 = 32 + 4 +
        // 1 gives autosave, local_first and a folder. Five folder entries make 320 cases; for the
        // null entry bit 5 changes nothing.
        for (int bits = 0; bits < 64; ++bits) {
            Preferences p;
            p.autosave = bits & 1;
            p.fetch_from_web = bits & 2;
            p.local_first = bits & 4;
            p.auto_update = bits & 8;
            p.onboarded = bits & 16;
            if (folder != nullptr && (bits & 32)) p.folder = fs::path(folder);
            ours.push_back(*settings::serialise(p));
            // The values follow the order of the script's keys list, since zip pairs them by
            // position. A new field must go to the same place in both.
            cases.push_back({p.autosave, p.folder ? nlohmann::json(p.folder->native()) : nlohmann::json(nullptr),
                             p.fetch_from_web, p.local_first, p.auto_update, p.onboarded});
        }
    }
    fs::path input = fs::temp_directory_path() / ("settings-oracle-" + std::to_string(getpid()) + ".json");
    write_file(input, cases.dump());
    // Each record ends in a NUL. JSON escapes control characters inside strings, so a NUL cannot
    // occur within a record, whereas newlines do because of the indent.
    std::string script =
        "import json,sys\n"
        "keys=['autosave','folder','fetch_from_web','local_first','auto_update','onboarded']\n"
        "for row in json.load(open(sys.argv[1])):\n"
        "    sys.stdout.write(json.dumps(dict(zip(keys,row)),indent=2,ensure_ascii=False)+'\\0')\n";
    // The shell does not interpret the quotes inside an expanded variable, so the script needs no
    // escaping. It must be set before popen, when the child takes its environment.
    std::string command = "python3 -c \"$OLVIK_SCRIPT\" " + input.native();
    setenv("OLVIK_SCRIPT", script.c_str(), 1);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // Waits for the child and takes its exit status, so a Python error shows here and not as a
    // mismatch further down.
    ASSERT_EQ(pclose(pipe), 0);
    fs::remove(input);
    std::vector<std::string> theirs;
    // For the output a, NUL, b, NUL the cuts fall at 1 and 3, giving a and b; the search from 4
    // finds nothing and ends the loop.
    for (std::size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos; start = end + 1) {
        theirs.push_back(output.substr(start, end - start));
    }
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "case " << i;
}

// Each test gets its own configuration folder.
class SettingsGlobal : public ::testing::Test {
protected:
    // The environment must name the new folder before a test calls install, and an earlier global
    // is removed so the test starts with none. The process id and test name keep simultaneous runs
    // apart. The config folder itself is not created, so the first save has to make it.
    void SetUp() override {
        testing::qt_application();
        home_ = fs::temp_directory_path() / ("settings-test-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        Globals::of_app().remove<Settings>();
    }
    void TearDown() override {
        Globals::of_app().remove<Settings>();
        fs::remove_all(home_);
    }
    fs::path file() const { return home_ / "config" / "olvik" / "settings.json"; }
    fs::path home_;
};

TEST_F(SettingsGlobal, NoFileThenTheFirstChangeWritesTheWholeRecord) {
    Settings::install();
    EXPECT_EQ(Settings::get(), Preferences{});
    EXPECT_FALSE(fs::exists(file())) << "start-up writes nothing";
    int told = 0;
    QObject observer;
    // Observers are told from the event loop and not inside update: told is still 0 right after
    // the change and reaches 1 once run_until lets the loop run.
    Globals::of_app().observe<Settings>(&observer, [&] {
        ++told;
        EXPECT_FALSE(Settings::get().autosave) << "observers see the changed record";
    });
    Settings::update([](Preferences& p) { p.autosave = false; });
    EXPECT_EQ(told, 0);
    testing::run_until([&] { return told > 0; }, std::chrono::milliseconds(500));
    EXPECT_EQ(told, 1);
    std::string expected(kDefaultFile);
    // 16 is the length of the replaced text: 10 for the quoted key, 2 for colon and space, 4 for
    // true.
    expected.replace(expected.find("\"autosave\": true"), 16, "\"autosave\": false");
    EXPECT_EQ(read_file(file()), expected);
    Settings::update([](Preferences& p) { p.autosave = true; });
    // No loop runs between this and the update, so the file must be complete when update returns.
    EXPECT_EQ(read_file(file()), kDefaultFile) << "two toggles give the earlier file back";
}

// A file that does not parse starts the program from the defaults, but what the user wrote survives the
// next change as settings.json.broken (an older copy replaced), and the reason is told once.
TEST_F(SettingsGlobal, ABrokenFileIsKeptBesideAndToldOnce) {
    struct Case {
        std::string_view text;
        std::string_view reason;
    };
    const Case cases[] = {
        {R"({"autosave": false, "autosave": false, "onboarded": true})", "\"autosave\" is given twice"},
        {R"({"autosave": "no", "folder": "/home/me/Designs"})", "\"autosave\" must be true or false"},
        {R"({"folder": ["/home/me/Designs"]})", "\"folder\" must be a path or null"},
        {R"(["/home/me/Designs"])", "the settings are not one JSON object"},
        {R"({"folder": "/home/me/Designs",)", "syntax error while parsing object key"},
    };
    // Gives the first round an older copy to replace; later rounds replace the copy of the round
    // before.
    write_file(file().native() + ".broken", "an older copy");
    for (const Case& c : cases) {
        write_file(file(), c.text);
        ::testing::internal::CaptureStderr();
        // From the second round on, install meets a global whose record has onboarded set. Plain
        // defaults afterwards show that nothing carries over, and in the first row also that
        // nothing is salvaged from the broken text, where onboarded is true.
        Settings::install();
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Settings::get(), Preferences{}) << c.text;
        EXPECT_EQ(told.rfind("could not read settings: " + file().native() + ": ", 0), 0u) << told;
        EXPECT_NE(told.find(c.reason), std::string::npos) << told;
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_EQ(read_file(file().native() + ".broken"), c.text);
        Settings::update([](Preferences& p) { p.onboarded = true; });
        EXPECT_TRUE(Settings::get().onboarded);
        EXPECT_EQ(read_file(file().native() + ".broken"), c.text) << "a change never touches the copy";
        EXPECT_NE(read_file(file()), c.text);
    }
    // A valid file is read quietly, and the copy of the broken one stays as it was.
    ::testing::internal::CaptureStderr();
    // The last round's update left a valid file with onboarded true, which this reads.
    Settings::install();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(Settings::get().onboarded);
}

// When the copy cannot be made, this run never writes over the only copy of what the user wrote.
TEST_F(SettingsGlobal, ABrokenFileThatCannotBeCopiedIsNeverOverwritten) {
    write_file(file(), R"({"autosave": 7})");
    fs::create_directories(file().native() + ".broken/held");  // a folder cannot be replaced by the copy
    ::testing::internal::CaptureStderr();
    Settings::install();
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("so changes are not saved"), std::string::npos) << told;
    Settings::update([](Preferences& p) { p.onboarded = true; });
    EXPECT_EQ(read_file(file()), R"({"autosave": 7})");
}

// A file that is there but cannot be read is never replaced by the defaults either.
TEST_F(SettingsGlobal, AFileThatCannotBeReadIsNeverOverwritten) {
    // 2 << 20 is 2,097,152 characters, twice the limit named in the message. The text is otherwise
    // valid JSON, so its size alone keeps it from being read.
    const std::string large = "{\"onboarded\": true, \"notes\": \"" + std::string(2 << 20, 'n') + "\"}";
    write_file(file(), large);
    ::testing::internal::CaptureStderr();
    Settings::install();
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "could not read settings: " + file().native() + " is larger than 1 MiB; changes are not saved\n");
    Settings::update([](Preferences& p) { p.autosave = false; });
    EXPECT_FALSE(Settings::get().autosave);
    EXPECT_EQ(read_file(file()), large);
}

TEST_F(SettingsGlobal, AHandEditedFileIsReadAsTheProgramKnowsIt) {

    write_file(file(), "  {\"onboarded\":true,\"theme\":{\"dark\":1}}  ");
    Settings::install();
    EXPECT_TRUE(Settings::get().onboarded);
    Settings::update([](Preferences& p) { p.local_first = true; });
    std::string expected(kDefaultFile);
    expected.replace(expected.find("\"local_first\": false"), 20, "\"local_first\": true");
    expected.replace(expected.find("\"onboarded\": false"), 18, "\"onboarded\": true");
    EXPECT_EQ(read_file(file()), expected) << "the unknown key is dropped, the layout is the program's";
}

TEST_F(SettingsGlobal, TheFolderIsUsedOnlyWhileItIsADirectory) {
    fs::path chosen = home_ / "Designs";
    Settings::install();
    Settings::update([&](Preferences& p) { p.folder = chosen; });
    // Before "::" only namespaces and types are looked up, so this "file" is the namespace
    // although the fixture has a method of that name. The steps below change only the disk, so
    // Settings::folder has to look there at each call.
    EXPECT_EQ(Settings::folder(), std::filesystem::path(file::default_dir().value()));
    fs::create_directories(chosen);
    EXPECT_EQ(Settings::folder(), chosen);
    fs::remove(chosen);
    write_file(chosen, "not a folder");
    EXPECT_EQ(Settings::folder(), std::filesystem::path(file::default_dir().value()));
    EXPECT_EQ(Settings::get().folder, chosen) << "the stored value stays";
}

TEST_F(SettingsGlobal, AFolderThatIsNotUtf8WritesNothing) {
    Settings::install();
    Settings::update([](Preferences& p) { p.onboarded = true; });
    std::string before = read_file(file());
    // 0xC3 opens a two-byte UTF-8 sequence that "(" cannot continue, so the record has no JSON
    // form. The file keeps the previous save while memory takes the new folder.
    Settings::update([](Preferences& p) { p.folder = fs::path(std::string("/tmp/\xc3(")); });
    EXPECT_EQ(read_file(file()), before);
    EXPECT_EQ(Settings::get().folder, fs::path(std::string("/tmp/\xc3(")));
}

TEST_F(SettingsGlobal, AWriteFailingHalfWayLeavesThePreviousFileWhole) {
    Settings::install();
    Settings::update([](Preferences& p) { p.onboarded = true; });
    std::string before = read_file(file());
    // Files may grow to 64 bytes: the next write stops partway.
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Only the soft limit drops; the hard limit stays, so the old value can be put back without
    // privileges.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit returns an
    // error instead. It is ignored before the limit drops and restored after the limit is lifted,
    // so the signal cannot strike in between.
    sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Settings::update([](Preferences& p) { p.folder = fs::path("/a/folder/long/enough/to/pass/sixty-four/bytes"); });
    // Lifted before the checks because the limit covers the whole process: a failure message going
    // to a redirected output file could hit it too.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file(file()), before);
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        EXPECT_EQ(entry.path().filename(), "settings.json") << "no temporary file is left behind";
    }
}

TEST_F(SettingsGlobal, WithoutAConfigurationFolderChangesStayInMemory) {
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied because the pointer from getenv may not survive unsetenv.
    std::string saved_home = home != nullptr ? home : "";
    unsetenv("HOME");
    Settings::install();
    Settings::update([](Preferences& p) { p.autosave = false; });
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
    EXPECT_FALSE(Settings::get().autosave);
    EXPECT_EQ(Globals::of_app().get<Settings>()->path, std::nullopt);
}

TEST_F(SettingsGlobal, WithoutAGlobalReadersSeeDefaultsAndAChangeInstallsOne) {
    EXPECT_EQ(Settings::get(), Preferences{});
    // Without install, update creates the global itself. It has no path although XDG_CONFIG_HOME
    // is set, so the change does not reach the disk.
    Settings::update([](Preferences& p) { p.fetch_from_web = false; });
    EXPECT_FALSE(Settings::fetch_from_web());
    EXPECT_FALSE(fs::exists(file())) << "a global installed by a change has no path";
}

}  // namespace
}  // namespace olvik
