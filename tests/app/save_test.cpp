/*
 * Checks how a design reaches disk: the file name and folder it gets, the key that seals it, the
 * locks that order concurrent saves, and the delay before an autosave. Most saving tests build a
 * SaveWork from a snapshot, a path and either a reusable key or a passphrase, then pass it to
 * save_in_background, directly or on a background thread. A successful save hands its key back, so
 * the next one can skip the derivation. The tests touch process-wide state (the HTML writer,
 * environment variables, the keyring, the clock), so the order of setting up and putting back
 * matters.
 */
#include "app/documents/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/async/clock.h"
#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/disk/disk.h"
#include "app/program/globals.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

namespace olvik::documents {
namespace {

namespace fs = std::filesystem;

class SaveRoad : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qt_application();
        dir_ = testing::scratch_dir("save");
        // The writer captures this fixture, so TearDown has to uninstall it before the fixture
        // dies. It counts itself in on entry and out on exit, and overlap_ keeps the highest count
        // seen.
        file::set_stored_html_writer([this](const design_core::Document&, std::string_view, std::string_view title) {
            int now = ++writing_;
            overlap_ = std::max(overlap_.load(), now);
            // Holds each write open for a moment; without the pause two concurrent writes could
            // slip past each other and overlap_ would still read 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --writing_;
            return "<html><title>" + std::string(title) + "</title></html>";
        });
    }
    void TearDown() override {
        file::set_stored_html_writer({});
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static void run_until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    file::SaveSnapshot snapshot(std::uint64_t revision) {
        file::SaveSnapshot s;
        s.title = "Design";
        s.view_json = file::view_json({});
        s.pages_json = file::pages_json({"Page 1"});
        s.revision = revision;
        return s;
    }

    fs::path dir_;
    // Atomic because the writer also runs on background threads while the test thread reads the
    // result.
    std::atomic<int> writing_{0}, overlap_{0};
};

TEST_F(SaveRoad, NewDocumentNames) {
    // Takes the plain "Untitled" name, so blank titles have to move on to "Untitled 2".
    std::ofstream(path("Untitled.olvik")).close();
    struct Case {
        std::string title, name;
    };
    // Separators and control characters each become a hyphen, and white space is trimmed at both
    // ends, including the ideographic and no-break spaces. The control row passes its length, 12,
    // because the embedded NUL would otherwise end the string, and its literal is split so that
    // the "c" of "ctl" is not read as another hex digit.
    const Case cases[] = {{"a/b:c\\d", "a-b-c-d.olvik"},
                          {"   ", "Untitled 2.olvik"},
                          {"", "Untitled 2.olvik"},
                          {"\u3000Card\u00a0", "Card.olvik"},
                          {std::string("nul\0and\x01" "ctl\x7f", 12), "nul-and-ctl-.olvik"},
                          {"page", "page.olvik"}};
    // Two blank titles both get "Untitled 2.olvik": asking for a path creates nothing, so a name
    // stays free until a file is written there.
    for (const auto& c : cases) EXPECT_EQ(new_document_path(dir_.string(), c.title), path(c.name)) << c.title;
}

TEST_F(SaveRoad, LongTitlesGiveNamesTheFileSystemTakes) {
    std::string accented, cjk = "Plan ";
    for (int i = 0; i < 150; ++i) accented += "\u00e9";
    for (int i = 0; i < 300; ++i) cjk += "\u65e5";
    // Each title would be cut at an awkward byte. With 252 bytes for the name and 6 for ".olvik",
    // the stem has 246: that splits a two-byte character after "a" (245 is odd), splits a
    // three-byte one after "Plan " (241 = 80 * 3 + 1), and leaves two trailing spaces after the
    // 244 b's.
    const std::string titles[] = {std::string(300, 'a'), "a" + accented, cjk, std::string(244, 'b') + "   tail"};
    for (const std::string& title : titles) {
        // Each name twice: the second is the first's neighbour with a number.
        std::string names[2];
        for (int i = 0; i < 2; ++i) {
            const fs::path made = new_document_path(dir_.string(), title);
            // The assignment yields names[i] itself, so the reference stays valid and the array
            // keeps both names for the comparison after the loop.
            const std::string& name = names[i] = made.filename().string();
            EXPECT_LE(name.size(), 252u) << name;
            EXPECT_TRUE(name.ends_with(".olvik")) << name;
            // A cut at a character boundary: the name is the title's start, white space trimmed.
            const std::string stem = name.substr(0, name.rfind(i == 0 ? ".olvik" : " 2.olvik"));
            EXPECT_EQ(title.substr(0, stem.size()), stem);
            EXPECT_NE(stem.back(), ' ');
            // Creating the file shows the name is accepted, and also occupies it, which forces the
            // second pass to the numbered neighbour.
            std::ofstream file(made);
            EXPECT_TRUE(file.good()) << name;
        }
        EXPECT_NE(names[0], names[1]);
        EXPECT_TRUE(names[1].ends_with(" 2.olvik")) << names[1];
    }
}

TEST_F(SaveRoad, DefaultFolderIsNeverTheSharedTemporaryFolder) {
    std::string home = path("home"), data = path("data");
    fs::create_directories(home);
    const char* old_home = std::getenv("HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv.
    std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Leaves the folders under HOME to decide; that home has no Documents folder yet, so the first
    // answers fall back to the data folder.
    unsetenv("XDG_DOCUMENTS_DIR");
    // Asked only to name it (the settings page shows it): the folder it would be, nothing made.
    EXPECT_EQ(file::default_dir(false).value(), data + "/olvik/Designs");
    EXPECT_FALSE(fs::exists(data));
    // No documents folder: a private folder under the data folder.
    auto chosen = file::default_dir();
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_EQ(chosen.value(), data + "/olvik/Designs");
    struct stat info;
    ASSERT_EQ(stat(chosen.value().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must grant access to the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A documents folder: its Olvik folder, made when missing.
    fs::create_directories(home + "/Documents");
    EXPECT_EQ(file::default_dir(false).value(), home + "/Documents/Olvik");
    EXPECT_FALSE(fs::exists(home + "/Documents/Olvik"));
    EXPECT_EQ(file::default_dir().value(), home + "/Documents/Olvik");
    // An "Olvik" that is a file: the documents folder itself.
    fs::remove(home + "/Documents/Olvik");
    std::ofstream(home + "/Documents/Olvik").close();
    EXPECT_EQ(file::default_dir().value(), home + "/Documents");
    // No home and no data folder: no folder at all.
    fs::remove_all(home + "/Documents");
    setenv("HOME", "", 1);
    unsetenv("XDG_DATA_HOME");
    auto none = file::default_dir();
    // The outcome depends on the machine, so either is accepted: the exact error, or a folder
    // outside /tmp. Searching backwards from position 0 can only match at the start, which makes
    // it a prefix test.
    if (!none.ok()) EXPECT_EQ(none.error(), "no folder for new designs could be found");
    else EXPECT_EQ(none.value().rfind("/tmp", 0), std::string::npos) << none.value();
    setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(SaveRoad, OneDerivationOverManySavesAndANewSaltAfterTheKeyChanges) {
    auto keyring = keys::Keyring::install(std::make_shared<keys::MemoryStore>());
    ASSERT_TRUE(keyring->set("first document key").ok());
    std::optional<KeySlot> slot;
    // The counter covers the whole process and other tests derive keys too, so only the difference
    // is compared.
    std::uint64_t before = design_file::FileKey::derivations();
    std::vector<design_file::Salt> salts;
    for (int save = 0; save < 100; ++save) {
        // Saves 0 to 59 run under the first key and 60 to 99 under the second.
        if (save == 60) {
            ASSERT_TRUE(keyring->set("second document key").ok());
        }
        SaveWork work{std::nullopt, snapshot(static_cast<std::uint64_t>(save)), path("design.olvik"), keyring->current(), {}};
        // The slot is moved into the work only when its generation still fits the keyring.
        // Otherwise the save gets no reusable key and has to derive one from the passphrase passed
        // beside it.
        if (reuse_key(slot, keyring->generation())) work.reused = std::move(slot);
        auto done = save_in_background(std::move(work));
        ASSERT_TRUE(done.ok()) << done.error();
        EXPECT_EQ(done->revision, static_cast<std::uint64_t>(save));
        // The key comes back with the result and refills the slot that was moved from; skipping
        // this would break reuse on the next round.
        slot = std::move(done->key);
        std::ifstream in(path("design.olvik"), std::ios::binary);
        std::vector<std::uint8_t> header(61);
        in.read(reinterpret_cast<char*>(header.data()), 61);
        design_file::Salt salt;
        // The salt is the 16 bytes at offsets 20 to 35 of the file's header.
        std::copy(header.begin() + 20, header.begin() + 36, salt.begin());
        salts.push_back(salt);
    }
    // One derivation for the first 60 saves and one for the 40 after the change.
    EXPECT_EQ(design_file::FileKey::derivations() - before, 2u);
    EXPECT_EQ(slot->generation, 3u);
    // A reused key keeps its salt, so the salt changes exactly where the key does.
    EXPECT_EQ(salts[0], salts[59]);
    EXPECT_NE(salts[59], salts[60]);
    EXPECT_EQ(salts[60], salts[99]);
    // The file opens with the passphrase in force.
    std::ifstream in(path("design.olvik"), std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(design_file::open_with_passphrase(bytes, "second document key").ok());
}

// The reuse rule row by row: an empty slot is never reused, a key of generation 0 is reused
// whatever the keyring says, and another key only when its generation equals the keyring's current
// one.
TEST_F(SaveRoad, KeyReuseRows) {
    auto key = [](std::uint64_t generation) {
        return std::optional<KeySlot>(KeySlot{design_file::FileKey::derive("k", {}, {8, 1, 1}).value(), generation});
    };
    EXPECT_FALSE(reuse_key(std::nullopt, 1));
    EXPECT_TRUE(reuse_key(key(0), std::nullopt));
    EXPECT_TRUE(reuse_key(key(0), 5));
    EXPECT_TRUE(reuse_key(key(2), 2));
    EXPECT_FALSE(reuse_key(key(2), 3));
    EXPECT_FALSE(reuse_key(key(2), std::nullopt));
    // Neither a reusable key nor a passphrase, so the save must report an error rather than write.
    SaveWork work{std::nullopt, snapshot(1), path("x.olvik"), std::nullopt, {}};
    EXPECT_EQ(save_in_background(std::move(work)).error(), "no key is set up");
}

// One save of one design through both locks, the document's first: the background part holds the
// document lock's guard and hands it back.
async::Task<int> save_through_queue(std::shared_ptr<async::AsyncMutex> document, std::shared_ptr<async::AsyncMutex> queue,
                                    SaveWork work, std::vector<int>& finished, int id) {
    // The document's lock comes first so that a save waiting for its own design does not hold the
    // queue. In the reverse order, one design being renamed would stall the saves of all the
    // others.
    auto document_lock = co_await document->lock();
    auto queue_lock = co_await queue->lock();
    work.document_lock = std::move(document_lock);
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries' captures twice.
    auto shared = std::make_shared<SaveWork>(std::move(work));
    auto job = async::background([shared] { return save_in_background(std::move(*shared)); });
    auto done = co_await job;
    EXPECT_TRUE(done.ok());
    // Recorded while queue_lock is still held, so the ids stand in the order in which the saves
    // went through the queue.
    finished.push_back(id);
    co_return id;
}

// Ten designs saving at once go through the queue one at a time; a save waits for a holder of its
// document's lock (a rename).
TEST_F(SaveRoad, TheQueueWritesOneAtATime) {
    auto queue = SaveQueue::get();
    // Repeated calls must return the same mutex, or saves started from different places would not
    // exclude each other.
    EXPECT_EQ(SaveQueue::get(), queue);
    auto key = design_file::FileKey::derive("queue key", {}, {8, 1, 1});
    std::vector<std::shared_ptr<async::AsyncMutex>> documents;
    for (int i = 0; i < 10; ++i) documents.push_back(std::make_shared<async::AsyncMutex>());
    std::vector<int> finished;
    std::optional<async::AsyncMutex::Guard> rename;
    // The lock and the output are parameters rather than captures: a coroutine keeps its
    // parameters in its own frame, while captures stay in the lambda object.
    auto take_rename = [](std::shared_ptr<async::AsyncMutex> lock, std::optional<async::AsyncMutex::Guard>& out) -> async::Task<int> {
        out = co_await lock->lock();
        co_return 0;
    };
    auto renaming = take_rename(documents[0], rename);
    // Runs to completion before any save starts, so design 0's lock is already taken when its save
    // asks for it.
    testing::run_task(renaming);
    std::vector<async::Task<int>> saves;
    for (int i = 0; i < 10; ++i) {
        // Generation 0 with a copy of the one derived key, so these saves need neither a keyring
        // nor a passphrase.
        SaveWork work{KeySlot{key->copy(), 0}, snapshot(static_cast<std::uint64_t>(i)),
                      path("design-" + std::to_string(i) + ".olvik"), std::nullopt, {}};
        saves.push_back(save_through_queue(documents[i], queue, std::move(work), finished, i));
        saves.back().start();
    }
    // Nine is the most that can finish here, since design 0 was started first but still waits for
    // the rename.
    testing::run_until([&] { return finished.size() == 9; });
    EXPECT_EQ(finished.size(), 9u);
    EXPECT_EQ(std::find(finished.begin(), finished.end(), 0), finished.end()) << "design 0 waits for its lock";
    // Dropping the guard releases design 0's lock and lets the last save through.
    rename.reset();
    testing::run_until([&] { return finished.size() == 10; });
    ASSERT_EQ(finished.size(), 10u);
    EXPECT_EQ(finished.back(), 0);
    // Exactly 1 says both that the writer ran and that no two writes were ever under way together.
    EXPECT_EQ(overlap_.load(), 1);
}

// A save that fails drops the document lock's guard on the background thread; the design's next
// taker of the lock, already waiting, is resumed on the UI thread.
TEST_F(SaveRoad, AFailedSaveGivesTheDocumentLockBackOnTheUiThread) {
    auto document = std::make_shared<async::AsyncMutex>();
    auto key = design_file::FileKey::derive("failing key", {}, {8, 1, 1});
    // The parent folder does not exist, which is what makes this save fail.
    SaveWork work{KeySlot{key->copy(), 0}, snapshot(1), path("no-such-folder/design.olvik"), std::nullopt, {}};
    std::optional<std::string> failure;
    // Empty until the waiter has run, so "not resumed yet" differs from "resumed on the wrong
    // thread".
    std::optional<bool> waiter_on_ui_thread;
    auto save = [](std::shared_ptr<async::AsyncMutex> lock, SaveWork work,
                   std::optional<std::string>& failure) -> async::Task<int> {
        auto document_lock = co_await lock->lock();
        work.document_lock = std::move(document_lock);
        auto shared = std::make_shared<SaveWork>(std::move(work));
        auto job = async::background([shared] { return save_in_background(std::move(*shared)); });
        auto done = co_await job;
        if (!done.ok()) failure = done.error();
        co_return 0;
    };
    auto rename = [](std::shared_ptr<async::AsyncMutex> lock, std::optional<bool>& on_ui_thread) -> async::Task<int> {
        auto document_lock = co_await lock->lock();
        // The application object belongs to the thread that created it, which is the UI thread
        // here.
        on_ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
        co_return 0;
    };
    auto saving = save(document, std::move(work), failure);
    // The save starts first so that it asks for the lock first; the rename then has to wait for
    // the guard that the failed save drops.
    saving.start();
    auto renaming = rename(document, waiter_on_ui_thread);
    renaming.start();
    testing::run_until([&] { return failure && waiter_on_ui_thread; });
    ASSERT_TRUE(failure.has_value()) << "a file in a missing folder is not written";
    EXPECT_NE(failure->find("no-such-folder"), std::string::npos) << *failure;
    ASSERT_TRUE(waiter_on_ui_thread.has_value()) << "the lock came back";
    EXPECT_TRUE(*waiter_on_ui_thread);
}

TEST_F(SaveRoad, AutosaveFollowsTheLastEditAfterTheDelay) {
    using std::chrono::milliseconds;
    auto clock = std::make_shared<async::FakeClock>();
    // Installed before the slot is made, so the delay runs on simulated time and the test never
    // really waits.
    async::install_clock(clock);
    bool enabled = true;
    std::vector<async::Instant> fired;
    // Both callbacks capture by reference, so flipping enabled later takes effect at the slot's
    // next check.
    AutosaveSlot slot([&] { return enabled; }, [&] { fired.push_back(clock->now()); });
    // Edits a second apart never let it fire; it fires once, 1.5 s after the last.
    for (int edit = 0; edit < 4; ++edit) {
        slot.changed();
        clock->advance(milliseconds(1000));
    }
    EXPECT_TRUE(fired.empty());
    const async::Instant last_edit = clock->now() - milliseconds(1000);
    clock->advance(milliseconds(499));
    EXPECT_TRUE(fired.empty());
    clock->advance(milliseconds(1));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0] - last_edit, milliseconds(1500));
    // The slot fires once for a run of edits and does not repeat until something changes again.
    clock->advance(milliseconds(5000));
    EXPECT_EQ(fired.size(), 1u);
    // With autosave off a change leaves a waiting save alone (the save job declines it) and starts none.
    slot.changed();
    enabled = false;
    // The earlier change is still waiting and fires 1500 ms later although autosave is now off;
    // the slot checks the setting when a change arrives, not when the delay ends.
    slot.changed();
    EXPECT_TRUE(slot.pending());
    fired.clear();
    clock->advance(milliseconds(1500));
    EXPECT_EQ(fired.size(), 1u);
    // Nothing is waiting any more, so with autosave off this change leaves the slot idle.
    slot.changed();
    EXPECT_FALSE(slot.pending());
    // The installed clock is shared by the process, so the fake is taken out before other tests
    // run.
    async::install_clock(nullptr);
}

}  // namespace
}  // namespace olvik::documents
