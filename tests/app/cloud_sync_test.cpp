// The cloud mirror kept in step with the service: the Cloud global following the account, refreshes,
// opening from the listing, uploads after saves with conflicts kept as copies, renames and deletes, all
// on the Qt event loop against the stand-in service (tests/app/cloud/fake_cloud.py), whose log and
// state are the judge.
#include "app/cloud/cloud.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/account.h"
#include "app/account/mirror.h"
#include "app/async/clock.h"
#include "app/cloud/index.h"
#include "app/cloud/upload.h"
#include "app/program/globals.h"
#include "support/command_output.h"
#include "support/fake_documents.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace olvik::cloud {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kToken = "sync-session-1";

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class CloudSync : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        dir_ = testing::scratch_dir("cloud-sync");
        fs::create_directories(dir_ / "config");
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(start_service());
        setenv("OLVIK_API_URL", base().c_str(), 1);
        admin("/_admin/token", {{"token", kToken}, {"profile", {{"user", {{"email", "a@b.c"}}}}}});
        Globals::of_app().remove<account::Account>();
        Globals::of_app().remove<Cloud>();
        documents_ = std::make_shared<testing::FakeDocuments>();
        documents_->open_window();
    }
    void TearDown() override {
        // Whatever a test left running ends before the service goes.
        settle();
        Globals::of_app().remove<Cloud>();
        Globals::of_app().remove<account::Account>();
        stop_service();
        async::install_clock(nullptr);
        unsetenv("OLVIK_API_URL");
        fs::remove_all(dir_);
    }

    // The stand-in service on a port of its own the first time, on the same port after a stop; what it
    // holds outlives the stop.
    void start_service() {
        const std::string port_file = (dir_ / ("port-" + std::to_string(++starts_))).string();
        std::vector<std::string> words = {"/usr/bin/python3", OLVIK_TEST_DATA "/../cloud/fake_cloud.py", "--port-file",
                                          port_file, "--log", (dir_ / "log.jsonl").string(), "--max-seconds", "120",
                                          "--state", (dir_ / "service.json").string(), "--port", std::to_string(port_)};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&fake_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        ASSERT_TRUE(testing::run_until([&] { return fs::exists(port_file); })) << "the stand-in service did not start";
        std::ifstream(port_file) >> port_;
        ASSERT_GT(port_, 0);
    }
    void stop_service() {
        if (fake_ <= 0) return;
        ::kill(fake_, SIGTERM);
        ::waitpid(fake_, nullptr, 0);
        fake_ = 0;
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    json admin(const std::string& path, const json& body = json::object()) {
        write(dir_ / "admin.json", body.dump());
        const std::string out = testing::output_of("curl -s --noproxy '*' -X POST --data-binary @'" +
                                                   (dir_ / "admin.json").string() + "' " + base() + path);
        return out.empty() ? json() : json::parse(out);
    }
    json state() { return admin("/_admin/state"); }
    std::vector<json> logged() const {
        std::vector<json> lines;
        std::ifstream in(dir_ / "log.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    // "GET /files", "PUT /files/f1", "POST /files?name=…" in the order they came.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        for (const json& line : logged()) {
            std::string text = line["method"].get<std::string>() + " " + line["path"].get<std::string>();
            if (line.contains("query")) text += "?" + line["query"].get<std::string>();
            out.push_back(text);
        }
        return out;
    }

    void sign_in(const std::string& organization = "org-7", const std::string& email = "a@b.c") {
        account::Account account;
        account.token = std::make_shared<const design_file::SecretBytes>(std::string_view(kToken));
        account.profile = account::Profile{{email}, {organization, "Engines"}};
        Globals::of_app().set(std::move(account));
    }
    const Cloud& cloud() const { return *Globals::of_app().get<Cloud>(); }
    fs::path mirror() const { return dir_ / "config" / "olvik" / "Cloud" / "org-7"; }
    // Turns of the loop until nothing of the mirror's is running: the lock free and the service quiet for a
    // second (a loaded machine may take that long between a job's request and its next step).
    void settle() {
        std::size_t seen = static_cast<std::size_t>(-1);
        for (int quiet = 0; quiet < 50;) {
            testing::run_until([] { return false; }, 20ms);
            const Cloud* c = Globals::of_app().get<Cloud>();
            const std::size_t now = logged().size();
            quiet = (now == seen && (c == nullptr || !c->lock || !c->lock->is_locked())) ? quiet + 1 : 0;
            seen = now;
        }
    }
    // A signed-in mirror after its first refresh.
    void start_signed_in() {
        sign_in();
        Cloud::init();
        settle();
        ASSERT_TRUE(cloud().loaded);
    }
    RemoteFile listed(const std::string& id) const {
        for (const RemoteFile& f : cloud().files)
            if (f.id() == id) return f;
        ADD_FAILURE() << id << " is not listed";
        return {};
    }
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const auto& n : documents_->notices) out.push_back(n.text);
        return out;
    }

    fs::path dir_;
    pid_t fake_ = 0;
    int port_ = 0;
    int starts_ = 0;
    std::shared_ptr<testing::FakeDocuments> documents_;
};

TEST_F(CloudSync, TheGlobalFollowsTheAccountsOrganisation) {
    Cloud::init();
    settle();
    EXPECT_TRUE(requests().empty()) << "signed out: nothing sent";
    EXPECT_FALSE(fs::exists(dir_ / "config" / "olvik" / "Cloud"));
    EXPECT_EQ(cloud().organization, std::nullopt);

    admin("/_admin/file", {{"id", "f-a"}, {"name", "Poster"}, {"content", "poster v1"}});
    sign_in();
    settle();
    EXPECT_EQ(cloud().organization, "org-7");
    EXPECT_TRUE(cloud().loaded);
    ASSERT_EQ(cloud().files.size(), 1u);
    EXPECT_EQ(requests(), std::vector<std::string>{"GET /files"});

    // The same organisation again (a profile refresh): no reset, no listing.
    sign_in("org-7", "other@b.c");
    settle();
    EXPECT_EQ(requests().size(), 1u);

    // A failed listing keeps the files and says why; the next good one clears it.
    admin("/_admin/fault", {{"path", "/files"}, {"status", 500}, {"body", R"({"message": "Down for a moment."})"}});
    refresh();
    settle();
    EXPECT_EQ(cloud().error, "Down for a moment.");
    EXPECT_EQ(cloud().files.size(), 1u);
    refresh();
    settle();
    EXPECT_EQ(cloud().error, std::nullopt);

    // Another organisation: reset, listed again; signed out: reset, nothing sent.
    const auto lock = cloud().lock;
    sign_in("org-8");
    settle();
    EXPECT_EQ(cloud().organization, "org-8");
    EXPECT_EQ(cloud().lock, lock) << "the lock outlives the reset";
    EXPECT_EQ(requests().size(), 4u);
    Globals::of_app().remove<account::Account>();
    settle();
    EXPECT_EQ(cloud().organization, std::nullopt);
    EXPECT_TRUE(cloud().files.empty());
    EXPECT_FALSE(cloud().loaded);
    EXPECT_EQ(requests().size(), 4u);
}

TEST_F(CloudSync, OpeningMakesTheLocalCopyCurrentFirst) {
    admin("/_admin/file", {{"id", "f-a"}, {"name", "Poster"}, {"content", "poster v1"}});
    admin("/_admin/file", {{"id", "f-b"}, {"name", "Card"}, {"content", "card v1"}});
    start_signed_in();
    const fs::path poster = mirror() / "Poster.olvik";

    // Downloaded, recorded, handed to the documents list (the bytes are no design: it says so itself).
    open(listed("f-a"), documents_);
    settle();
    EXPECT_EQ(read(poster), "poster v1");
    Index index = Index::load(mirror());
    EXPECT_EQ(index.entries.at("Poster.olvik").id, "f-a");
    EXPECT_EQ(index.entries.at("Poster.olvik").revision, 1);
    EXPECT_EQ(index.entries.at("Poster.olvik").stamp, stamp_of(poster));
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].rfind("Could not open: ", 0), 0u) << notices()[0];
    EXPECT_NE(notices()[0].find("Poster.olvik"), std::string::npos) << "the opener read the mirror file";
    EXPECT_FALSE(fs::exists(mirror() / "Poster.download"));

    // Current: opened without a download. With unsent edits: opened as it is, though the cloud moved on.
    const std::size_t before = requests().size();
    open(listed("f-a"), documents_);
    settle();
    EXPECT_EQ(requests().size(), before);
    write(poster, "poster with local edits");
    const RemoteFile listed_a = listed("f-a");
    const RemoteFile newer(listed_a.id(), listed_a.name(), std::string(64, 'b'), 2, listed_a.updated_at());
    const std::size_t listed_again = requests().size();
    open(newer, documents_);
    settle();
    EXPECT_EQ(requests().size(), listed_again) << "no download over unsent edits";
    EXPECT_EQ(read(poster), "poster with local edits");

    // Open in a tab: that tab comes to the front, nothing is asked.
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    editor->path = poster;
    documents_->tabs.push_back({7, 1, editor});
    open(listed("f-a"), documents_);
    settle();
    EXPECT_EQ(documents_->log.back(), "activate d7");
    EXPECT_EQ(requests().size(), listed_again);
    documents_->tabs.clear();

    // A same-named file that is no mirror of it: the download takes " 2".
    write(mirror() / "Card.olvik", "someone else's card");
    open(listed("f-b"), documents_);
    settle();
    EXPECT_EQ(read(mirror() / "Card 2.olvik"), "card v1");
    EXPECT_EQ(read(mirror() / "Card.olvik"), "someone else's card");
    EXPECT_EQ(Index::load(mirror()).entries.at("Card 2.olvik").id, "f-b");

    // A download unlike its listed hash is the revision after the listed one.
    const RemoteFile listed_b = listed("f-b");
    const RemoteFile stale(listed_b.id(), listed_b.name(), std::string(64, '0'), listed_b.revision(), listed_b.updated_at());
    fs::remove(mirror() / "Card 2.olvik");
    open(stale, documents_);
    settle();
    EXPECT_EQ(Index::load(mirror()).entries.at("Card 2.olvik").revision, stale.revision() + 1);

    // An index that cannot be written: the open says so; the download stays.
    fs::remove(mirror() / "cloud.json");
    fs::create_directory(mirror() / "cloud.json");
    documents_->notices.clear();
    fs::remove(mirror() / "Card 2.olvik");
    open(stale, documents_);
    settle();
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].rfind("Could not open: ", 0), 0u);
    EXPECT_NE(notices()[0].find("cloud.json"), std::string::npos) << notices()[0];
}

// A tab opened on the mirror file while the open waits for the lock keeps its file.
TEST_F(CloudSync, ATabOpenedWhileTheOpenWaitedKeepsItsFile) {
    admin("/_admin/file", {{"id", "f-a"}, {"name", "Poster"}, {"content", "poster v1"}});
    start_signed_in();
    const fs::path poster = mirror() / "Poster.olvik";
    open(listed("f-a"), documents_);
    settle();
    admin("/_admin/file", {{"id", "f-a"}, {"content", "poster v2"}});
    refresh();
    settle();
    // Hold the lock, ask to open, open a tab on the file meanwhile, then let go.
    auto held = std::make_shared<async::AsyncMutex::Guard>();
    [](std::shared_ptr<async::AsyncMutex> lock, std::shared_ptr<async::AsyncMutex::Guard> out) -> async::Task<async::Done> {
        *out = co_await lock->lock();
        co_return async::Done{};
    }(cloud().lock, held).detach();
    ASSERT_TRUE(testing::run_until([&] { return static_cast<bool>(*held); }));
    open(listed("f-a"), documents_);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    editor->path = poster;
    documents_->tabs.push_back({9, 1, editor});
    *held = {};
    settle();
    EXPECT_EQ(read(poster), "poster v1") << "the open tab's file was not replaced";
    EXPECT_EQ(documents_->log.back(), "activate d9");
    EXPECT_FALSE(fs::exists(mirror() / "Poster.download"));
}

TEST_F(CloudSync, SavesReachTheCloudAndNeverOverwriteAnotherVersion) {
    admin("/_admin/file", {{"id", "f-a"}, {"name", "Poster"}, {"content", "poster v1"}});
    start_signed_in();
    const fs::path poster = mirror() / "Poster.olvik";
    open(listed("f-a"), documents_);
    settle();
    auto window = documents_->window(1);
    auto since = [&](std::size_t at) {
        const std::vector<std::string> all = requests();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    };

    // Same bytes, new time: nothing sent, the stamp kept.
    std::size_t at = requests().size();
    ASSERT_EQ(std::system(("touch -d '2031-01-01' '" + poster.string() + "'").c_str()), 0);
    saved(poster.string(), window);
    settle();
    EXPECT_TRUE(since(at).empty());
    EXPECT_EQ(Index::load(mirror()).entries.at("Poster.olvik").stamp, stamp_of(poster));

    // A change: updated with the revision it was based on, then listed again.
    at = requests().size();
    write(poster, "poster v2 from here");
    saved(poster.string(), window);
    settle();
    EXPECT_EQ(since(at), (std::vector<std::string>{"PUT /files/f-a", "GET /files"}));
    EXPECT_EQ(logged()[at]["if_match"], "\"1\"");
    EXPECT_EQ(Index::load(mirror()).entries.at("Poster.olvik").revision, 2);

    // Changed elsewhere too: the other version stays, this one goes up as a copy the file now mirrors, and
    // the file (its open tab with it) takes the copy's name.
    admin("/_admin/file", {{"id", "f-a"}, {"content", "poster v3 from elsewhere"}});
    Globals::of_app().get_mut<Cloud>()->documents = documents_;
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    editor->path = poster;
    documents_->tabs.push_back({7, 1, editor});
    at = requests().size();
    write(poster, "poster v3 from here");
    saved(poster.string(), window);
    settle();
    EXPECT_EQ(since(at), (std::vector<std::string>{"PUT /files/f-a", "POST /files?name=Poster%20%28this%20computer%29",
                                                   "GET /files"}));
    EXPECT_EQ(notices().back(),
              "This design was also changed somewhere else, so your version was saved as \u201cPoster (this computer)\u201d.");
    const json after = state();
    ASSERT_EQ(after["files"].size(), 2u);
    EXPECT_EQ(after["files"][0]["content"], "poster v3 from elsewhere");
    EXPECT_EQ(after["files"][0]["revision"], 3);
    const std::string copy = after["files"][1]["id"];
    const fs::path mine = mirror() / "Poster (this computer).olvik";
    EXPECT_FALSE(fs::exists(poster));
    EXPECT_EQ(read(mine), "poster v3 from here");
    EXPECT_EQ(Index::load(mirror()).entries.at("Poster (this computer).olvik").id, copy);
    EXPECT_FALSE(Index::load(mirror()).entries.contains("Poster.olvik"));
    EXPECT_EQ(editor->title(), "Poster (this computer)") << "the tab follows its file";
    EXPECT_EQ(cloud().files.size(), 2u);
    documents_->tabs.clear();

    // The version changed elsewhere opens under its own name, not "Poster 2".
    open(listed("f-a"), documents_);
    settle();
    EXPECT_EQ(read(poster), "poster v3 from elsewhere");
    EXPECT_EQ(Index::load(mirror()).entries.at("Poster.olvik").id, "f-a");
    EXPECT_FALSE(fs::exists(mirror() / "Poster 2.olvik"));
    EXPECT_EQ(read(mine), "poster v3 from here");

    // Deleted elsewhere: made again under its title, silently.
    admin("/_admin/delete", {{"id", copy}});
    const std::size_t notes = notices().size();
    at = requests().size();
    write(mine, "poster v4");
    saved(mine.string(), window);
    settle();
    EXPECT_EQ(since(at), (std::vector<std::string>{"PUT /files/" + copy, "POST /files?name=Poster%20%28this%20computer%29",
                                                   "GET /files"}));
    EXPECT_EQ(notices().size(), notes);

    // Outside the folder or in a subfolder of it: nothing. Two dots: titled by everything before the last.
    fs::create_directories(mirror() / "sub");
    write(mirror() / "sub" / "Inner.olvik", "x");
    write(dir_ / "Elsewhere.olvik", "x");
    at = requests().size();
    saved((mirror() / "sub" / "Inner.olvik").string(), window);
    saved((dir_ / "Elsewhere.olvik").string(), window);
    write(mirror() / "a.b.olvik", "dotted");
    saved((mirror() / "a.b.olvik").string(), window);
    settle();
    EXPECT_EQ(since(at), (std::vector<std::string>{"POST /files?name=a.b", "GET /files"}));
}

TEST_F(CloudSync, RefreshesSendChangedFilesAndStopAtTheFirstFailure) {
    start_signed_in();
    for (const char* name : {"One.olvik", "Two.olvik", "Three.olvik"}) write(mirror() / name, std::string("design ") + name);
    // The folder's own order; the second file grows past the largest design (sparse, nothing written).
    std::vector<fs::path> order;
    for (const auto& item : fs::directory_iterator(mirror()))
        if (item.path().extension() == ".olvik") order.push_back(item.path());
    ASSERT_EQ(order.size(), 3u);
    fs::resize_file(order[1], largest_design + 10);
    const std::size_t at = requests().size();
    refresh();
    settle();
    const std::vector<std::string> all = requests();
    const std::vector<std::string> sent(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "GET /files");
    EXPECT_EQ(sent[1], "POST /files?name=" + order[0].stem().string());
    EXPECT_EQ(cloud().error, "The latest changes to \u201c" + order[1].stem().string() +
                                 "\u201d can't be uploaded: the file is larger than 512 MiB.");

    // The file made small again: the next refresh sends the other two.
    fs::resize_file(order[1], 10);
    refresh();
    settle();
    EXPECT_EQ(state()["files"].size(), 3u);
    EXPECT_EQ(cloud().error, std::nullopt);

    // cloud.json lost: the unchanged files are found in the listing by their content, none sent again.
    fs::remove(mirror() / "cloud.json");
    write(mirror() / "cloud.json", "{not json");
    const std::size_t before = requests().size();
    refresh();
    settle();
    EXPECT_EQ(requests().size(), before + 1) << "only the listing";
    EXPECT_EQ(Index::load(mirror()).entries.size(), 3u);
    EXPECT_EQ(state()["files"].size(), 3u);
}

// Designs over 8 MiB go up as they are read, hashed on the way, unless they have their last upload's size:
// what the hash settles (a design the listing already holds) stops the request before its last piece, so
// the service never receives it; everything else arrives whole, a copy after a conflict too.
TEST_F(CloudSync, LargeDesignsGoUpAsTheyAreRead) {
    start_signed_in();
    auto window = documents_->window(1);
    const fs::path big = mirror() / "Big.olvik";
    std::string bytes((9u << 20) + 4321, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    const auto hash = [](const std::string& text) {
        return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    auto since = [&](std::size_t at) {
        const std::vector<std::string> all = requests();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    };

    std::size_t at = requests().size();
    write(big, bytes);
    saved(big.string(), window);
    settle();
    ASSERT_EQ(since(at), (std::vector<std::string>{"POST /files?name=Big", "GET /files"}));
    EXPECT_EQ(logged()[at]["body_sha256"], hash(bytes));
    EXPECT_EQ(logged()[at]["body_size"], bytes.size());

    // Same bytes, new time: of its last upload's size, so hashed before sending: nothing goes out.
    at = requests().size();
    ASSERT_EQ(std::system(("touch -d '2031-01-01' '" + big.string() + "'").c_str()), 0);
    saved(big.string(), window);
    settle();
    EXPECT_TRUE(since(at).empty());
    EXPECT_EQ(state()["cut_bytes"], 0);
    EXPECT_EQ(Index::load(mirror()).entries.at("Big.olvik").stamp, stamp_of(big));
    EXPECT_EQ(state()["files"].size(), 1u);
    EXPECT_EQ(cloud().error, std::nullopt);

    // A change in the last piece: updated whole.
    bytes.back() ^= 1;
    at = requests().size();
    write(big, bytes);
    saved(big.string(), window);
    settle();
    ASSERT_EQ(since(at), (std::vector<std::string>{"PUT /files/f1", "GET /files"}));
    EXPECT_EQ(logged()[at]["if_match"], "\"1\"");
    EXPECT_EQ(logged()[at]["body_sha256"], hash(bytes));

    // Changed elsewhere: the copy is read again from the start and arrives whole.
    admin("/_admin/file", {{"id", "f1"}, {"content", "big from elsewhere"}});
    bytes.front() ^= 1;
    at = requests().size();
    write(big, bytes);
    saved(big.string(), window);
    settle();
    ASSERT_EQ(since(at), (std::vector<std::string>{
                             "PUT /files/f1", "POST /files?name=Big%20%28this%20computer%29", "GET /files"}));
    EXPECT_EQ(logged()[at + 1]["body_sha256"], hash(bytes));
    const json after = state();
    ASSERT_EQ(after["files"].size(), 2u);
    EXPECT_EQ(after["files"][0]["content"], "big from elsewhere");
    EXPECT_EQ(after["files"][1]["sha256"], hash(bytes));
    const std::string copy = after["files"][1]["id"];

    // cloud.json lost: the file is found in the listing by its content, nothing sent whole.
    write(mirror() / "cloud.json", "{not json");
    at = requests().size();
    refresh();
    settle();
    EXPECT_EQ(since(at), (std::vector<std::string>{"GET /files"}));
    EXPECT_EQ(Index::load(mirror()).entries.at("Big (this computer).olvik").id, copy);
    EXPECT_EQ(state()["files"].size(), 2u);
}

// With the service stopped a save keeps its file as saved and says why in plain words, in the design's
// window and on Home; the refresh after the wait sends it once the service is back, with no new save;
// "Try Again" sends at once; signing out ends the retries.
TEST_F(CloudSync, AFailedUploadIsToldPlainlyAndTriedAgain) {
    auto clock = std::make_shared<async::FakeClock>();
    async::install_clock(clock);
    start_signed_in();
    auto window = documents_->window(1);
    const fs::path plan = mirror() / "Plan.olvik";
    write(plan, "plan v1");
    saved(plan.string(), window);
    settle();
    const std::string id = Index::load(mirror()).entries.at("Plan.olvik").id;
    const std::string sentence = "Olvik Cloud can't be reached, so the latest changes to \u201cPlan\u201d are only on this "
                                 "computer. Olvik will try again.";
    const auto hash = [](const std::string& text) {
        return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    // Down, then a save: the file as saved, the index untouched, one notice with its action.
    const auto fail_a_save = [&](const std::string& bytes) {
        const std::string index = read(mirror() / "cloud.json");
        stop_service();
        documents_->notices.clear();
        write(plan, bytes);
        saved(plan.string(), window);
        settle();
        EXPECT_EQ(read(plan), bytes);
        EXPECT_EQ(read(mirror() / "cloud.json"), index);
        ASSERT_EQ(documents_->showing().size(), 1u);
        EXPECT_EQ(documents_->showing()[0]->kind, NoticeKind::Warning);
        EXPECT_EQ(documents_->showing()[0]->text, sentence);
        EXPECT_EQ(documents_->showing()[0]->action, "Try Again");
        EXPECT_EQ(cloud().error, sentence) << "Home's line";
        EXPECT_TRUE(cloud().waits(id)) << "Home's row reads \"Not uploaded yet\"";
    };
    const auto sent = [&](const std::string& bytes) {
        EXPECT_EQ(state()["files"][0]["sha256"], hash(bytes));
        EXPECT_EQ(cloud().error, std::nullopt);
        EXPECT_FALSE(cloud().waits(id));
        EXPECT_TRUE(documents_->showing().empty()) << "the notice left";
        EXPECT_EQ(cloud().next_wait, 0ms) << "a success starts the waits again";
    };

    ASSERT_NO_FATAL_FAILURE(fail_a_save("plan v2, saved while the service was away"));
    EXPECT_EQ(cloud().next_wait, 60s);
    ASSERT_NO_FATAL_FAILURE(start_service());
    clock->advance(29s);
    settle();
    EXPECT_TRUE(cloud().waits(id)) << "not before its time";
    clock->advance(1s);
    settle();
    sent("plan v2, saved while the service was away");

    // Still away at the first retry: no second notice, the wait doubles; "Try Again" sends at once.
    ASSERT_NO_FATAL_FAILURE(fail_a_save("plan v3"));
    clock->advance(30s);
    settle();
    EXPECT_EQ(documents_->notices.size(), 1u);
    EXPECT_EQ(cloud().next_wait, 120s);
    EXPECT_TRUE(clock->pending(cloud().retry));
    ASSERT_NO_FATAL_FAILURE(start_service());
    const std::size_t at = requests().size();
    documents_->showing()[0]->act();
    settle();
    EXPECT_EQ(requests()[at], "GET /files");
    EXPECT_EQ(requests()[at + 1], "PUT /files/" + id);
    sent("plan v3");
    EXPECT_EQ(cloud().retry, 0u);

    // Signed out while a retry is due: it never runs.
    ASSERT_NO_FATAL_FAILURE(fail_a_save("plan v4"));
    const async::TimerId due = cloud().retry;
    EXPECT_TRUE(clock->pending(due));
    Globals::of_app().remove<account::Account>();
    settle();
    EXPECT_FALSE(clock->pending(due));
}

// The sentence by cause: the service's refusal in its own words, an ended session, an unreadable file.
TEST_F(CloudSync, EachFailureSaysItsCause) {
    start_signed_in();
    auto window = documents_->window(1);
    const fs::path plan = mirror() / "Plan.olvik";
    write(plan, "plan v1");
    saved(plan.string(), window);
    settle();
    const std::string id = Index::load(mirror()).entries.at("Plan.olvik").id;
    struct Case {
        const char* name;
        json fault;  // the service's answer to the update; null: the file is no file to read
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"refused", {{"status", 503}, {"body", R"({"message": "Down for a moment."})"}},
         "Olvik Cloud didn't take the latest changes to \u201cPlan\u201d, so they are only on this computer. It said: "
         "\u201cDown for a moment.\u201d"},
        {"refused without a message", {{"status", 500}, {"body", "<html>oops</html>"}},
         "Olvik Cloud didn't take the latest changes to \u201cPlan\u201d, so they are only on this computer. It said: "
         "\u201cOlvik answered 500.\u201d"},
        {"session ended", {{"status", 401}, {"body", R"({"message": "Sign in again."})"}},
         "Your Olvik Cloud session has ended, so the latest changes to \u201cPlan\u201d are only on this computer. Sign in "
         "again to upload them."},
        {"unreadable", nullptr,
         "The latest changes to \u201cPlan\u201d can't be uploaded: the file is not a regular file."},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        documents_->notices.clear();
        write(plan, "plan edit " + std::to_string(++round));
        if (c.fault.is_null()) {
            fs::remove(plan);
            fs::create_directory(plan);
        } else {
            json fault = c.fault;
            fault["path"] = "/files/" + id;
            admin("/_admin/fault", fault);
        }
        saved(plan.string(), window);
        settle();
        if (c.fault.is_null()) fs::remove(plan);
        ASSERT_EQ(documents_->showing().size(), 1u);
        EXPECT_EQ(documents_->showing()[0]->text, c.sentence);
        EXPECT_EQ(cloud().error, c.sentence);
        EXPECT_TRUE(cloud().waits(id));
    }
    // The next save that goes up takes the design off the list.
    write(plan, "plan sent");
    saved(plan.string(), window);
    settle();
    EXPECT_FALSE(cloud().waits(id));
    EXPECT_EQ(cloud().error, std::nullopt);
    EXPECT_TRUE(documents_->showing().empty());
}

// An open and a delete the service does not carry out say why in plain words by cause, with no address
// and no transport's words on screen (those go to the error stream), and change nothing here or there.
TEST_F(CloudSync, OpensAndDeletesSayWhyInPlainWords) {
    admin("/_admin/file", {{"id", "f-a"}, {"name", "Plan"}, {"content", "plan v1"}});
    admin("/_admin/file", {{"id", "f-b"}, {"name", "Card"}, {"content", "card v1"}});
    start_signed_in();
    open(listed("f-b"), documents_);
    settle();
    const std::string index = read(mirror() / "cloud.json");
    ASSERT_EQ(read(mirror() / "Card.olvik"), "card v1");
    documents_->prompt_answer = 1;
    struct Case {
        const char* name;
        json fault;  // the service's answer to both requests; null: the service is stopped
        std::string opened, deleted;
        std::string detail;  // on the error stream
    };
    const std::vector<Case> cases = {
        {"stopped", nullptr,
         "Could not open: Olvik Cloud can't be reached right now, so \u201cPlan\u201d can't be downloaded.",
         "Could not delete: Olvik Cloud can't be reached right now, so \u201cCard\u201d was not deleted.",
         "127.0.0.1"},
        {"refused", {{"status", 503}, {"body", R"({"message": "Down for a moment."})"}},
         "Could not open: Olvik Cloud didn't send \u201cPlan\u201d. It said: \u201cDown for a moment.\u201d",
         "Could not delete: Olvik Cloud didn't delete \u201cCard\u201d. It said: \u201cDown for a moment.\u201d",
         "HTTP 503: Down for a moment."},
        {"refused without a message", {{"status", 500}, {"body", "<html>oops</html>"}},
         "Could not open: Olvik Cloud didn't send \u201cPlan\u201d. It said: \u201cOlvik answered 500.\u201d",
         "Could not delete: Olvik Cloud didn't delete \u201cCard\u201d. It said: \u201cOlvik answered 500.\u201d",
         "HTTP 500: Olvik answered 500."},
        {"session ended", {{"status", 401}, {"body", R"({"message": "Sign in again."})"}},
         "Could not open: Your Olvik Cloud session has ended. Sign in again to open \u201cPlan\u201d.",
         "Could not delete: Your Olvik Cloud session has ended. Sign in again to delete \u201cCard\u201d.",
         "HTTP 401: Sign in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        documents_->notices.clear();
        if (c.fault.is_null()) {
            stop_service();
        } else {
            for (const char* id : {"f-a", "f-b"}) {
                json fault = c.fault;
                fault["path"] = std::string("/files/") + id;
                admin("/_admin/fault", fault);
            }
        }
        ::testing::internal::CaptureStderr();
        open(listed("f-a"), documents_);
        settle();
        delete_design(listed("f-b"), documents_->window(1));
        settle();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.fault.is_null()) ASSERT_NO_FATAL_FAILURE(start_service());

        EXPECT_EQ(notices(), (std::vector<std::string>{c.opened, c.deleted}));
        for (const std::string& notice : notices()) {
            for (const char* technical : {"127.0.0.1", "http", "curl", "Couldn't", "/files"})
                EXPECT_EQ(notice.find(technical), std::string::npos) << notice;
        }
        EXPECT_NE(said.find(c.detail), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(mirror() / "Plan.olvik"));
        EXPECT_FALSE(fs::exists(mirror() / "Plan.download"));
        EXPECT_EQ(read(mirror() / "Card.olvik"), "card v1");
        EXPECT_EQ(read(mirror() / "cloud.json"), index);
        EXPECT_EQ(state()["files"].size(), 2u);
    }
    // With the service answering again both go through.
    open(listed("f-a"), documents_);
    delete_design(listed("f-b"), documents_->window(1));
    settle();
    EXPECT_EQ(read(mirror() / "Plan.olvik"), "plan v1");
    EXPECT_FALSE(fs::exists(mirror() / "Card.olvik"));
    EXPECT_EQ(state()["files"].size(), 1u);
}

TEST_F(CloudSync, RenamesAndDeletesFollowTheFile) {
    admin("/_admin/file", {{"id", "f-a"}, {"name", "Poster"}, {"content", "poster v1"}});
    start_signed_in();
    open(listed("f-a"), documents_);
    settle();
    const Entry entry = Index::load(mirror()).entries.at("Poster.olvik");

    fs::rename(mirror() / "Poster.olvik", mirror() / "Flyer.olvik");
    renamed((mirror() / "Poster.olvik").string(), (mirror() / "Flyer.olvik").string());
    settle();
    const Index renamed_index = Index::load(mirror());
    EXPECT_FALSE(renamed_index.entries.contains("Poster.olvik"));
    EXPECT_EQ(renamed_index.entries.at("Flyer.olvik"), entry) << "the same id, revision, hash and stamp";
    EXPECT_EQ(state()["files"][0]["name"], "Flyer");
    // Never uploaded: nothing in the cloud.
    write(mirror() / "Local.olvik", "x");
    const std::size_t at = requests().size();
    renamed((mirror() / "Local.olvik").string(), (mirror() / "Local 2.olvik").string());
    settle();
    EXPECT_EQ(requests().size(), at);

    // Open in a tab: refused with the notice, nothing sent.
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    editor->path = mirror() / "Flyer.olvik";
    documents_->tabs.push_back({3, 1, editor});
    documents_->prompt_answer = 1;
    delete_design(listed("f-a"), documents_->window(1));
    settle();
    EXPECT_EQ(notices().back(), "Close this design before deleting it.");
    EXPECT_EQ(requests().size(), at);

    // Cancelled: nothing. "Delete": gone in the cloud, the index and the folder.
    documents_->tabs.clear();
    documents_->prompt_answer = 0;
    delete_design(listed("f-a"), documents_->window(1));
    settle();
    EXPECT_EQ(requests().size(), at);
    documents_->prompt_answer = 1;
    delete_design(listed("f-a"), documents_->window(1));
    settle();
    EXPECT_EQ(documents_->prompts.back(), "Delete \u201cFlyer\u201d?");
    EXPECT_EQ(requests()[at], "DELETE /files/f-a");
    EXPECT_FALSE(fs::exists(mirror() / "Flyer.olvik"));
    EXPECT_TRUE(Index::load(mirror()).entries.empty() || !Index::load(mirror()).local_name("f-a"));
    EXPECT_TRUE(cloud().files.empty() || cloud().files[0].id() != "f-a");
}

// Saves, a rename and a delete racing refreshes: the lock lets no two changing requests overlap, and
// cloud.json reads after every step.
TEST_F(CloudSync, TheLockKeepsChangingRequestsApart) {
    admin("/_admin/file", {{"id", "f-a"}, {"name", "Poster"}, {"content", "poster v1"}});
    admin("/_admin/file", {{"id", "f-b"}, {"name", "Card"}, {"content", "card v1"}});
    start_signed_in();
    open(listed("f-a"), documents_);
    open(listed("f-b"), documents_);
    settle();
    admin("/_admin/slow_changes", {{"seconds", 0.02}});
    auto window = documents_->window(1);
    for (int i = 0; i < 20; ++i) {
        write(mirror() / ("Draft " + std::to_string(i % 5) + ".olvik"), "draft " + std::to_string(i));
        saved((mirror() / ("Draft " + std::to_string(i % 5) + ".olvik")).string(), window);
        if (i == 5) refresh();
        if (i == 10) {
            fs::rename(mirror() / "Poster.olvik", mirror() / "Flyer.olvik");
            renamed((mirror() / "Poster.olvik").string(), (mirror() / "Flyer.olvik").string());
        }
        if (i == 15) {
            documents_->prompt_answer = 1;
            delete_design(listed("f-b"), window);
        }
        testing::run_until([] { return false; }, 5ms);
        EXPECT_NE(read(mirror() / "cloud.json"), "") << i;
        EXPECT_FALSE(Index::load(mirror()).entries.empty()) << "cloud.json reads at step " << i;
    }
    settle();
    const json after = state();
    EXPECT_EQ(after["overlaps"], 0);
    EXPECT_EQ(after["files"].size(), 6u) << after.dump();  // Flyer and five drafts
    EXPECT_EQ(Index::load(mirror()).entries.size(), 6u);
}

}  // namespace
}  // namespace olvik::cloud
