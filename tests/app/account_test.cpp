// The account: the start-up's reading of the stored session, its one check against the service (a fake of
// it in Python, tests/app/cloud/fake_cloud.py), Sign Out here and at the service, account.json against
// Python's json.dumps, and a token that shows up nowhere but in the key store.
#include "app/account/account.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "app/actions/keymap.h"
#include "app/program/globals.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the fake
// inherits the test's environment.
extern char** environ;

namespace olvik::account {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A text distinctive enough to search for in captured stderr and in the fake's log, where finding
// it would mean the token had leaked.
constexpr const char* kCanary = "canary-3f9c1b7e-token-never-shown";

// A key store that records what was asked of it.
class RecordingStore : public keys::KeyStore {
  public:
    // With `remove_fails` set, remove() reports an error and the token stays held.
    explicit RecordingStore(std::optional<std::string> held, bool remove_fails = false)
        : held_(std::move(held)), remove_fails_(remove_fails) {}
    keys::Result<std::optional<design_file::SecretBytes>> load() override {
        calls.push_back("load");
        // An empty store is a successful load of nothing, not an error.
        if (!held_) return std::optional<design_file::SecretBytes>{};
        return std::optional<design_file::SecretBytes>{design_file::SecretBytes(*held_)};
    }
    keys::Result<design_core::Unit> store(std::string_view secret) override {
        calls.push_back("store");
        held_ = std::string(secret);
        return design_core::Unit{};
    }
    keys::Result<design_core::Unit> remove() override {
        calls.push_back("remove");
        if (remove_fails_) return design_core::err(std::string("the keyring is locked"));
        held_.reset();
        return design_core::Unit{};
    }
    // The calls in order. Tests compare the whole list, so an extra call to the store fails them
    // as surely as a missing one.
    std::vector<std::string> calls;

  private:
    std::optional<std::string> held_;
    bool remove_fails_;
};

// The keys `extra` and `plan` are there to be ignored: reading has to accept them, and the
// account.json written after a check has to leave them out.
const char* kProfile = R"({"user": {"email": "ada@example.org", "extra": 1},
                           "organization": {"id": "org-7", "name": "Analytical Engines"}, "plan": "team"})";

// Gives each test its own config folder and its own fake service process. The account is a
// process-wide global, so it is removed on both sides of a test and each test calls Account::init
// itself, after preparing the files and the fake.
class AccountTest : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        folder_ = testing::scratch_dir("account");
        fs::create_directories(folder_ / "config");
        // Puts account.json inside the scratch folder, at the path account_json() returns, instead
        // of the real user's configuration.
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        start_fake();
        Globals::of_app().remove<Account>();
    }
    void TearDown() override {
        // The account goes first, while the fake and the config folder still exist.
        Globals::of_app().remove<Account>();
        // Zero means no fake was started; kill with pid 0 would signal the test's own process
        // group. The waitpid reaps the child so that no zombie is left.
        if (fake_ > 0) {
            ::kill(fake_, SIGTERM);
            ::waitpid(fake_, nullptr, 0);
        }
        unsetenv("OLVIK_API_URL");
        fs::remove_all(folder_);
    }

    void start_fake() {
        const std::string script = OLVIK_TEST_DATA "/../cloud/fake_cloud.py";
        const std::string port_file = (folder_ / "port").string();
        const std::string log = (folder_ / "log.jsonl").string();
        std::vector<std::string> words = {"/usr/bin/python3", script, "--port-file", port_file, "--log", log,
                                          "--max-seconds", "60"};
        std::vector<char*> argv;
        // The pointers refer into `words`, so that vector must not change until the spawn call
        // returns. The list needs its closing null, and argv[0] is a full path because posix_spawn
        // does not search PATH.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&fake_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // The port is known only once the fake has written its file, so the address cannot be set
        // before this.
        ASSERT_TRUE(testing::run_until([&] { return fs::exists(port_file); }));
        std::ifstream in(port_file);
        in >> port_;
        // The trailing slash is deliberate input: api_url() strips it, as the address test below
        // shows.
        setenv("OLVIK_API_URL", ("http://127.0.0.1:" + std::to_string(port_) + "/").c_str(), 1);
    }

    // Tells the fake something through its admin door (never logged).
    void admin(const std::string& path, const nlohmann::json& body) {
        // The JSON stands between single quotes for the shell, so a body must not contain an
        // apostrophe. The --noproxy option keeps a proxy from the environment out of local
        // requests.
        const std::string command = "curl -s --noproxy '*' -X POST -d '" + body.dump() + "' http://127.0.0.1:" +
                                    std::to_string(port_) + path;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Makes the token one the fake accepts and answers with kProfile. A test that leaves this out
    // has its token refused.
    void live(const std::string& token) {
        admin("/_admin/token", {{"token", token}, {"profile", nlohmann::json::parse(kProfile)}});
    }

    // Reads the whole log anew on each call. A log file that does not exist gives an empty list,
    // which is how tests see that nothing was sent.
    std::vector<nlohmann::json> logged() const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(folder_ / "log.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // The first 12 hex digits of the token's SHA-256, the form in which the fake logs tokens.
    // printf adds no newline, which would change the digest. If the command fails the result is
    // empty and the comparison fails.
    static std::string token_id(const std::string& token) {
        const std::string command = "printf '%s' '" + token + "' | sha256sum";
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[128] = {};
        if (pipe != nullptr) {
            if (std::fgets(buffer, sizeof buffer, pipe) == nullptr) buffer[0] = '\0';
            ::pclose(pipe);
        }
        return std::string(buffer).substr(0, 12);
    }
    fs::path account_json() const { return folder_ / "config" / "olvik" / "account.json"; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Turns of the loop for `time`, so that a check that would answer does.
    static void wait(std::chrono::milliseconds time) {
        testing::run_until([] { return false; }, time);
    }

    fs::path folder_;
    pid_t fake_ = 0;
    int port_ = 0;
};

TEST_F(AccountTest, NoStoredTokenReadsNothingAndSendsNothing) {
    fs::create_directories(account_json().parent_path());
    // A valid profile is laid out on purpose: if it were read without a token, the check below
    // would see it.
    std::ofstream(account_json()) << kProfile;
    auto store = std::make_shared<RecordingStore>(std::nullopt);
    Account::init(store);
    ASSERT_NE(current(), nullptr);
    EXPECT_FALSE(current()->token);
    EXPECT_FALSE(current()->profile) << "account.json is read only with a token";
    wait(300ms);
    EXPECT_TRUE(logged().empty());
    // Sign Out still tries the keyring.
    ASSERT_TRUE(actions::dispatch(actions::ActionId::SignOut, nullptr));
    // The load is from the start and the remove from Sign Out, although the store held nothing.
    EXPECT_EQ(store->calls, (std::vector<std::string>{"load", "remove"}));
    wait(200ms);
    EXPECT_TRUE(logged().empty()) << "no token, no logout";
}

TEST_F(AccountTest, ACheckedSessionKeepsItsProfileAsPythonWritesIt) {
    // Has to come before init, which starts the check.
    live(kCanary);
    Account::init(std::make_shared<RecordingStore>(kCanary));
    ASSERT_TRUE(current()->token);
    // The answer can only arrive while the loop turns, and it has not turned since init.
    EXPECT_FALSE(current()->profile) << "signed in without a profile until the check answers";
    ASSERT_TRUE(testing::run_until([] { return current()->profile.has_value(); }));
    EXPECT_EQ(current()->profile->user.email, "ada@example.org");
    EXPECT_EQ(current()->profile->organization.name, "Analytical Engines");
    // Python writes the reference file itself, with two-space indent, non-ASCII text left as it is
    // and no final newline; the comparison is then byte for byte.
    const std::string command =
        "/usr/bin/python3 -c \"import json, sys; sys.stdout.write(json.dumps({'user': {'email': 'ada@example.org'}, "
        "'organization': {'id': 'org-7', 'name': 'Analytical Engines'}}, indent=2, ensure_ascii=False))\" > '" +
        (folder_ / "python.json").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read(account_json()), read(folder_ / "python.json"));
    const std::vector<nlohmann::json> log = logged();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "GET");
    EXPECT_EQ(log[0]["path"], "/me");
    EXPECT_EQ(log[0]["token"], token_id(kCanary));

    // The next start reads the profile back before asking.
    Globals::of_app().remove<Account>();
    Account::init(std::make_shared<RecordingStore>(kCanary));
    // The loop has not turned since this init, so the profile can only have come from
    // account.json, which outlived the removal of the account.
    ASSERT_TRUE(current()->profile);
    EXPECT_EQ(current()->profile->organization.id, "org-7");
}

TEST_F(AccountTest, ARefusedTokenSignsOutHereAndThere) {
    fs::create_directories(account_json().parent_path());
    // live() is not called here, so the fake does not know the token and refuses it, while the
    // stored profile is still valid.
    std::ofstream(account_json()) << kProfile;
    auto store = std::make_shared<RecordingStore>(kCanary);
    ::testing::internal::CaptureStderr();
    Account::init(store);
    ASSERT_TRUE(current()->profile) << "the kept profile shows until the service refuses";
    ASSERT_TRUE(testing::run_until([] { return !current()->token; }));
    EXPECT_FALSE(current()->profile);
    EXPECT_FALSE(fs::exists(account_json()));
    EXPECT_EQ(store->calls, (std::vector<std::string>{"load", "remove"}));
    // The logout is a request of its own that may arrive after the local sign-out is complete, so
    // it gets its own wait. The first entry is the refused check.
    ASSERT_TRUE(testing::run_until([&] { return logged().size() == 2; }));
    const nlohmann::json logout = logged()[1];
    EXPECT_EQ(logout["method"], "POST");
    EXPECT_EQ(logout["path"], "/auth/logout");
    EXPECT_EQ(logout["token"], token_id(kCanary));
    EXPECT_EQ(logout["content_type"], "application/json");
    EXPECT_EQ(logout["body_size"], 2);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The capture began before init, so this covers whatever the check and the sign-out printed.
    // The log is searched too, since it should hold only the token's digest.
    EXPECT_EQ(printed.find(kCanary), std::string::npos);
    EXPECT_EQ(read(folder_ / "log.jsonl").find(kCanary), std::string::npos);
}

TEST_F(AccountTest, WithoutAServiceAStoredSessionIsNotChecked) {
    // An address of only slashes names no service, whatever the build's own one is.
    const std::string service = std::getenv("OLVIK_API_URL");
    setenv("OLVIK_API_URL", "///", 1);
    ASSERT_FALSE(has_service());
    fs::create_directories(account_json().parent_path());
    std::ofstream(account_json()) << kProfile;
    auto store = std::make_shared<RecordingStore>(kCanary);
    Account::init(store);
    ASSERT_TRUE(current()->token);
    ASSERT_TRUE(current()->profile);
    EXPECT_FALSE(check(current()->token)) << "nothing is asked without a service";
    wait(300ms);
    EXPECT_TRUE(current()->token) << "the session stays as it was kept";
    EXPECT_EQ(current()->profile->organization.id, "org-7");
    // Not being able to ask is no refusal: the token is not removed from the store.
    EXPECT_EQ(store->calls, (std::vector<std::string>{"load"}));
    // With a service the same session is asked about.
    setenv("OLVIK_API_URL", service.c_str(), 1);
    live(kCanary);
    ASSERT_TRUE(has_service());
    EXPECT_TRUE(check(current()->token));
    // Exactly one entry also proves that the first half of the test sent nothing.
    ASSERT_TRUE(testing::run_until([&] { return logged().size() == 1; }));
    EXPECT_EQ(logged()[0]["path"], "/me");
}

TEST_F(AccountTest, AnAnswerOtherThanYesOrNoChangesNothing) {
    // Each row is a label and the fault handed to the fake. The last three answer with status 200,
    // but with a body that has to be rejected as a whole: a required key missing, a value of the
    // wrong type, or text behind valid JSON.
    const std::vector<std::pair<const char*, nlohmann::json>> faults = {
        {"500", {{"path", "/me"}, {"status", 500}, {"body", "oops"}}},
        // Dropped twice: the transport itself tries a dropped reused connection once more.
        {"a dropped connection", {{"path", "/me"}, {"drop", true}, {"times", 2}}},
        {"a missing key", {{"path", "/me"}, {"status", 200}, {"body", R"({"user": {"email": "a@b"}, "organization": {"id": "o"}})"}}},
        {"a number as e-mail", {{"path", "/me"}, {"status", 200}, {"body", R"({"user": {"email": 7}, "organization": {"id": "o", "name": "n"}})"}}},
        {"text after the object", {{"path", "/me"}, {"status", 200}, {"body", R"({"user": {"email": "a@b"}, "organization": {"id": "o", "name": "n"}} x)"}}},
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        // Every round starts afresh. Without removing the log, the wait for a request below would
        // be met at once by the previous round's entry.
        Globals::of_app().remove<Account>();
        fs::remove(account_json());
        fs::remove(folder_ / "log.jsonl");
        // The token itself is good, so the fault alone is what keeps a profile from arriving.
        live(kCanary);
        admin("/_admin/fault", fault);
        ::testing::internal::CaptureStderr();
        Account::init(std::make_shared<RecordingStore>(kCanary));
        ASSERT_TRUE(testing::run_until([&] { return !logged().empty(); }));
        wait(300ms);
        // Two entries are allowed for the dropped connection, which the transport may try once
        // more by itself.
        EXPECT_LE(logged().size(), 2u) << "the check is never repeated";
        EXPECT_TRUE(current()->token);
        EXPECT_FALSE(current()->profile);
        EXPECT_FALSE(fs::exists(account_json()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(AccountTest, ALateRefusalLeavesANewSessionAlone) {
    // The refusal is held back for a second, which leaves time to change the session while the
    // check is still under way.
    admin("/_admin/fault", {{"path", "/me"}, {"delay", 1.0}, {"status", 401}});
    Account::init(std::make_shared<RecordingStore>(std::string("old-token")));
    // Meanwhile the person signs out and signs in again.
    Account::sign_out();
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    // Set directly on the global, past the key store, to stand for a new sign-in; notify then
    // tells the observers.
    account->token = std::make_shared<const design_file::SecretBytes>(std::string_view("new-token"));
    globals.notify<Account>();
    // Longer than the one second delay, so the refusal of the old token has had 800 ms to arrive
    // and do its harm.
    wait(1800ms);
    ASSERT_TRUE(current()->token);
    EXPECT_EQ(current()->token->text(), "new-token");
}

TEST_F(AccountTest, AFailingKeyringSaysSoAndTheSignOutGoesOn) {
    auto store = std::make_shared<RecordingStore>(std::string(kCanary), true);
    // The two second delay keeps the check unanswered while the sign-out runs, so the message and
    // the missing token come from the sign-out alone.
    admin("/_admin/fault", {{"path", "/me"}, {"delay", 2.0}, {"status", 500}});
    Account::init(store);
    ::testing::internal::CaptureStderr();
    Account::sign_out();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sign out: the keyring is locked\n");
    // The session ends here even though the store refused to give up its token.
    EXPECT_FALSE(current()->token);
}

TEST(AccountAddress, ApiUrlAndHex) {
    // The built-in address depends on the build, so it is read with the variable unset rather than
    // spelled out.
    const std::string built_in = [] {
        unsetenv("OLVIK_API_URL");
        return api_url();
    }();
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {std::nullopt, built_in},
        {"", built_in},
        {"http://127.0.0.1:9//", "http://127.0.0.1:9"},
        {"///", ""},
        {"https://api.example/v1", "https://api.example/v1"},
        {"http://\xFF\xFE/", built_in},
    };
    for (const auto& [set, expected] : cases) {
        if (set) setenv("OLVIK_API_URL", set->c_str(), 1); else unsetenv("OLVIK_API_URL");
        EXPECT_EQ(api_url(), expected) << (set ? *set : "(unset)");
    }
    unsetenv("OLVIK_API_URL");
    // The bytes below 0x10 show that each byte takes two digits: 0x0f gives `0f`, not `f`.
    const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xff, 0x0a};
    EXPECT_EQ(hex(bytes), "000fff0a");
}

}  // namespace
}  // namespace olvik::account
