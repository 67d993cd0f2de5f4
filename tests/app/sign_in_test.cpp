// The browser sign-in: the loopback listener answering what comes (raw sockets), the exchange at the
// stand-in service (tests/app/cloud/fake_cloud.py), and whole attempts with a stand-in browser that
// follows the sign-in address as a browser would.
#include "app/account/sign_in.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "app/program/globals.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace olvik::account {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using design_file::SecretBytes;

// The wording is one no message would hold by chance, so finding "canary" in an error means the
// reader has let its input out. The token is 29 characters long, and the columns expected in the
// reader's errors count on that length.
constexpr const char* kCanary = "canary-77d1-token-never-shown";

// Timing for listeners under test. The deadline ends the whole wait, while the head limit covers
// one client's request. 400 ms keeps the idle and the trickling client from slowing the run; a
// head limit near 1200 ms would break the bound checked for those two.
ListenerTiming quick() {
    ListenerTiming timing;
    timing.deadline = 20s;
    timing.poll = 20ms;
    timing.head = 400ms;
    return timing;
}

// Answers a connected loopback descriptor, which belongs to the caller, or -1 when the connection
// fails. Tests take the -1 as the sign that a listener has closed.
int connect_to(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Collects bytes until the peer closes or the read fails; the caller cannot tell the two apart. It
// has no time limit of its own and relies on the other side closing, as the listener's
// "Connection: close" announces.
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, std::size_t(n));
    return out;
}

// Sends `request` (in pieces `gap` apart when given) and answers what came back before the close.
std::string ask(std::uint16_t port, const std::string& request, std::chrono::milliseconds gap = 0ms) {
    const int fd = connect_to(port);
    // A text that equals no page, so a failed connection shows as a plain mismatch in the caller's
    // comparison and is not taken for an empty answer.
    if (fd < 0) return "(no connection)";
    std::thread sending;
    // Without a gap this thread sends the request in one call. An empty request sends no bytes and
    // leaves a client that is connected but silent. MSG_NOSIGNAL turns a write to a closed peer
    // into an error; without it SIGPIPE would end the test program.
    if (gap.count() == 0) {
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    } else {
        // A byte at a time, on while the answer is read.
        sending = std::thread([fd, request, gap] {
            for (char c : request) {
                if (::send(fd, &c, 1, MSG_NOSIGNAL) < 0) return;
                std::this_thread::sleep_for(gap);
            }
        });
    }
    std::string answer = read_all(fd);
    ::shutdown(fd, SHUT_RDWR);
    // The shutdown makes the thread's next send fail, so this join lasts about one gap at most.
    // Closing has to come after it: the descriptor's number could otherwise go to another socket
    // while the thread still writes to it.
    if (sending.joinable()) sending.join();
    ::close(fd);
    return answer;
}

// Expected answers come from the program's own response(), so a match shows which status and text
// were sent, not that the format itself is right. The first listener test therefore spells one
// answer out in full.
std::string page(std::string_view status, std::string_view text) { return response(status, text); }

// One wait on a thread of its own, over a fresh listener.
struct Waiting {
    // Binding comes before the thread starts, so the port is known when the constructor returns
    // and a test may connect at once. A failed bind throws, which googletest reports as a failure
    // of the running test.
    Waiting() {
        auto bound = Listener::bind();
        if (!bound.ok()) throw std::runtime_error(bound.error());
        port = bound->port();
        verifier = SecretBytes(std::string_view("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
        // The task keeps `this` for the verifier and the cancel flag, so a Waiting must stay where
        // it was built until the task ends. The lambda is mutable because it owns the listener and
        // moves it on into wait_for_browser.
        result = std::async(std::launch::async, [this, listener = std::move(bound).value()]() mutable {
            return wait_for_browser(std::move(listener), verifier, cancel, quick());
        });
    }
    std::uint16_t port = 0;
    SecretBytes verifier;
    std::atomic<bool> cancel{false};
    // Declared last so that it is destroyed first. The destructor of a future from std::async
    // blocks until the task has ended, so the verifier and the flag outlive the thread that uses
    // them. A Waiting dropped without a callback or a cancel can hold its test until the 20 s
    // deadline.
    std::future<Result<Session>> result;
};

TEST(SignInListener, AnswersWhatIsNotTheCallbackWith404AndWaitsOn) {
    const std::string not_here = page("404 Not Found", "Nothing here.");
    // Pinned byte by byte because later checks build on response(). The length adds up as 162
    // bytes of markup before the text, 13 for "Nothing here." and 4 after it: 179.
    EXPECT_EQ(not_here,
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 179\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n<!doctype html><meta charset=utf-8><title>Olvik"
              "</title><p style=\"font:15px/1.5 -apple-system,system-ui,sans-serif;margin:20vh auto;max-width:28em;"
              "padding:0 16px\">Nothing here.</p>");
    Waiting waiting;
    struct Case {
        const char* name;
        std::string request;
        std::chrono::milliseconds gap;
    };
    // To end the wait a request needs the method GET, the target /callback with a query, and a
    // non-empty code or error in it. In "errors=1&code&state=x" the key errors is not error, code
    // has no equals sign and state is neither, so the answer is the 404. All cases share one
    // listener, which shows that each left it waiting.
    const Case cases[] = {
        {"a site icon", "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 0ms},
        {"a POST to the callback", "POST /callback?code=abc HTTP/1.1\r\n\r\n", 0ms},
        {"the callback without its question mark", "GET /callback HTTP/1.1\r\n\r\n", 0ms},
        {"lower-case method", "get /callback?code=abc HTTP/1.1\r\n\r\n", 0ms},
        {"an idle client", "", 0ms},
        // A page anywhere may point an image at the callback: without a code or an error it is no answer.
        {"the callback with an empty query", "GET /callback? HTTP/1.1\r\n\r\n", 0ms},
        {"the callback with an empty code", "GET /callback?code= HTTP/1.1\r\n\r\n", 0ms},
        {"the callback with other keys", "GET /callback?errors=1&code&state=x HTTP/1.1\r\n\r\n", 0ms},
        {"a trickling client", "GET /callback?code=abc HTTP/1.1", 60ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trickled request takes about 31 x 60 = 1860 ms to send. A limit that began again
        // with each byte would overrun the 1200 ms bound; a single limit of 400 ms ends far below
        // it.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(ask(waiting.port, c.request, c.gap), not_here);
        // The head's 400 ms hold for the whole head, however slowly its bytes come (31 of them, 60 ms apart).
        if (c.gap.count() > 0 || c.request.empty())
            EXPECT_LT(std::chrono::steady_clock::now() - started, 1200ms) << "one deadline for the whole head";
    }
    EXPECT_EQ(waiting.result.wait_for(0ms), std::future_status::timeout) << "still waiting";
    EXPECT_EQ(ask(waiting.port, "GET /callback?error=access_denied HTTP/1.1\r\n\r\n"),
              page("200 OK", "Signing in didn't work (access_denied). Try again. Go back to Olvik to start again."));
    auto result = waiting.result.get();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Signing in didn't work (access_denied). Try again.");
    EXPECT_EQ(connect_to(waiting.port), -1) << "the listener is closed";
}

// Python's http.client, a reader nobody here wrote, takes the answers as HTTP/1.1.
TEST(SignInListener, PythonsHttpClientReadsTheAnswers) {
    Waiting waiting;
    // The order of the targets matters. The icon's 404 leaves the wait running for the second
    // request, whose error parameter ends it; the other way round, the second connection would
    // find no listener.
    const std::string script =
        "import http.client, json, sys\n"
        "out = []\n"
        "for target in ['/favicon.ico', '/callback?error=%3Cb%3E&x=<&>']:\n"
        "    c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=10)\n"
        "    c.request('GET', target)\n"
        "    r = c.getresponse()\n"
        "    out.append({'status': r.status, 'reason': r.reason, 'headers': r.getheaders(), 'body': r.read().decode()})\n"
        "print(json.dumps(out))\n";
    const fs::path file = fs::temp_directory_path() / ("olvik-sign-in-client-" + std::to_string(::getpid()) + ".py");
    std::ofstream(file) << script;
    std::string printed;
    if (FILE* pipe = ::popen(("python3 " + file.string() + " " + std::to_string(waiting.port)).c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
        ::pclose(pipe);
    }
    fs::remove(file);
    // With exceptions off, bad input parses to a discarded value, which is no array. A script that
    // failed is therefore caught by the next check, together with what it printed.
    const auto answers = nlohmann::json::parse(printed, nullptr, false);
    ASSERT_TRUE(answers.is_array() && answers.size() == 2) << printed;
    const std::string failure = "Signing in didn't work. Try again. Go back to Olvik to start again.";
    const struct {
        int status;
        const char* reason;
        std::string text;
    } expected[] = {{404, "Not Found", "Nothing here."}, {200, "OK", failure}};
    for (int i = 0; i < 2; ++i) {
        const auto& answer = answers[i];
        EXPECT_EQ(answer["status"], expected[i].status);
        EXPECT_EQ(answer["reason"], expected[i].reason);
        const std::string body = answer["body"];
        // getheaders() gives pairs of name and value in the order received, so the comparison also
        // fixes the order and spelling of the headers. Content-Length is compared with the size of
        // the body that Python read.
        EXPECT_EQ(answer["headers"], nlohmann::json::parse(R"([["Content-Type", "text/html; charset=utf-8"], ["Content-Length", ")" +
                                                           std::to_string(body.size()) +
                                                           R"("], ["Cache-Control", "no-store"], ["Connection", "close"]])"));
        EXPECT_EQ(body, response("", expected[i].text).substr(response("", expected[i].text).find("\r\n\r\n") + 4));
    }
    EXPECT_FALSE(waiting.result.get().ok());
}

TEST(SignInListener, CallbacksWithoutAnExchange) {
    struct Case {
        std::string target;
        std::string failure;
    };
    // An error wins over a code beside it, whichever comes first. Its word is repeated if it has
    // at most 64 characters and consists of letters, digits, "_" and "-": 64 times "e" is shown,
    // 65 times is not, and the dot in "access.denied" is enough to drop it. In "a<b&c&code=x" the
    // value is "a<b", which is dropped, and the code after it still does not count.
    const Case cases[] = {
        {"/callback?code=abc&error=access_denied", "Signing in didn't work (access_denied). Try again."},
        {"/callback?error=cancelled&code=abc", "Signing in was cancelled."},
        {"/callback?error=temporarily_unavailable", "Signing in didn't work (temporarily_unavailable). Try again."},
        {"/callback?error=Rate-limit_9", "Signing in didn't work (Rate-limit_9). Try again."},
        {"/callback?error=" + std::string(64, 'e'), "Signing in didn't work (" + std::string(64, 'e') + "). Try again."},
        // Anything else is the calling page's own words: the failure is told without them.
        {"/callback?error=" + std::string(65, 'e'), "Signing in didn't work. Try again."},
        {"/callback?error=%3Cb%3E", "Signing in didn't work. Try again."},
        {"/callback?error=<&>", "Signing in didn't work. Try again."},
        {"/callback?error=a<b&c&code=x", "Signing in didn't work. Try again."},
        {"/callback?error=Your+account+is+locked.+Call+0900", "Signing in didn't work. Try again."},
        {"/callback?error=access.denied", "Signing in didn't work. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Waiting waiting;
        const std::string answer = ask(waiting.port, "GET " + c.target + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(answer, page("200 OK", c.failure + " Go back to Olvik to start again."));
        auto result = waiting.result.get();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.failure);
    }
    // Escaped in the page, and counted escaped.
    const std::string escaped = page("200 OK", "a<b & \"c\" 'd'>");
    EXPECT_NE(escaped.find(">a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;</p>"), std::string::npos);
    const std::size_t body = escaped.find("\r\n\r\n") + 4;
    // The 14 characters of the text become 42 when escaped, and with 166 bytes of markup the
    // header has to say 208. A length taken before escaping would say 180, and a browser would cut
    // the page short.
    EXPECT_NE(escaped.find("Content-Length: " + std::to_string(escaped.size() - body) + "\r\n"), std::string::npos);
}

TEST(SignInListener, ACancelEndsTheWaitAtOnce) {
    Waiting waiting;
    std::this_thread::sleep_for(100ms);
    const auto cancelled = std::chrono::steady_clock::now();
    waiting.cancel = true;
    auto result = waiting.result.get();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 110ms);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Cancelled.");
}

TEST(SignInListener, ParamsAsReceived) {
    struct Case {
        const char* query;
        const char* name;
        std::optional<std::string_view> value;
    };
    // Values come back undecoded, so "a+b%20c" keeps its plus and percent signs. The first
    // matching key with an equals sign decides: "x=1&code=2&code=3" gives 2, but "code=&code=3"
    // gives nothing, since an empty value counts as none and ends the search. A bare "code" and
    // the empty piece in "&&" are passed over, and "codes" does not match by its beginning.
    const Case cases[] = {
        {"code=a+b%20c", "code", "a+b%20c"}, {"x=1&code=2&code=3", "code", "2"}, {"code=&code=3", "code", std::nullopt},
        {"code&code=4", "code", "4"},        {"codes=1", "code", std::nullopt},   {"", "code", std::nullopt},
        {"a=1&&code=5", "code", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(param(c.query, c.name), c.value) << c.query;
}

TEST(SignInExchange, TheSessionReaderNamesTheProblemNeverTheText) {
    const std::string good = std::string(R"({"token": ")") + kCanary +
                             R"(", "user": {"email": "ada@example.com"}, "organization": {"id": "o", "name": "n"}, "x": [1, {"y": null}]})";
    auto read = read_session(std::span(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->token.text(), kCanary);
    EXPECT_EQ(read->profile.user.email, "ada@example.com");
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string canary(kCanary);
    // Columns count from 1. A repeated or wrongly typed field is reported where its value starts:
    // 43 characters precede the second "token", which puts "b" at column 53. A missing field or a
    // cut-off text is reported one past the end: the first text has 66 characters, hence 67, and
    // the last has 11 + 29 = 40, hence 41.
    const Case cases[] = {
        {R"({"user": {"email": "e"}, "organization": {"id": "o", "name": "n"}})", "missing field `token` at line 1 column 67"},
        {R"({"token": ")" + canary + R"(", "token": "b", "user": {"email": "e"}, "organization": {"id": "o", "name": "n"}})",
         "duplicate field `token` at line 1 column 53"},
        {R"({"token": ")" + canary + R"(", "user": {"email": "e"}, "organization": {"id": "o", "name": "n"}} )" + canary,
         "trailing characters at line 1 column 110"},
        {"{\"token\": \"" + canary + "\",\n \"user\": 5}", "invalid type: expected an object for `user` at line 2 column 10"},
        {R"({"token": 7})", "invalid type: expected a string for `token` at line 1 column 11"},
        {"{\"token\": \"" + canary, "unexpected end of input at line 1 column 41"},
    };
    for (const Case& c : cases) {
        auto failed = read_session(std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()));
        ASSERT_FALSE(failed.ok()) << c.text;
        EXPECT_EQ(failed.error(), c.error);
        EXPECT_EQ(failed.error().find("canary"), std::string::npos);
    }
}

// ---- With no service ----

// A build or an environment that names no cloud service refuses the sign-in at once: no listener, no
// browser, nothing to wait for, and the account says why.
class SignInWithoutService : public testing::QtTest {};

TEST_F(SignInWithoutService, IsRefusedAtOnceAndOpensNothing) {
    struct Case {
        const char* name;
        const char* api_url;  // OLVIK_API_URL; null: unset, the build's own address
    } cases[] = {{"the build's empty address", nullptr}, {"only a slash", "/"}, {"only slashes", "///"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.api_url != nullptr) {
            setenv("OLVIK_API_URL", c.api_url, 1);
        } else {
            unsetenv("OLVIK_API_URL");
        }
        // The unset case depends on the build, which may carry an address of its own; then there
        // is nothing to refuse. The slash cases set the variable themselves, so for them
        // has_service() must be false in any build.
        if (has_service()) {
            EXPECT_TRUE(c.api_url == nullptr) << "an address made of slashes names a service";
            continue;  // this build names a service of its own
        }
        std::vector<std::string> opened;
        set_browser([&](const std::string& address) { opened.push_back(address); });
        Globals::of_app().remove<Account>();
        Account::start_sign_in();
        const Account* account = current();
        ASSERT_NE(account, nullptr);
        EXPECT_FALSE(account->signing_in);
        EXPECT_EQ(account->cancel, nullptr);
        EXPECT_EQ(account->message, std::optional<std::string>(std::string(kNoServiceText)));
        // The condition never holds, so this runs the Qt loop for 200 ms and gives a browser
        // opened late the chance to be noticed.
        testing::run_until([] { return false; }, 200ms);
        EXPECT_TRUE(opened.empty()) << "a browser was opened at " << opened.front();
        // The recorder refers to the local list, so it has to be taken out before the list goes
        // out of scope at the end of this pass.
        set_browser({});
        Globals::of_app().remove<Account>();
    }
    unsetenv("OLVIK_API_URL");
}

// ---- At the stand-in service ----

class SignInTest : public testing::QtTest {
protected:
    // The order matters: the service must have reported its port before the address can be set,
    // and address, account and timing must be in place before a test starts a sign-in. The
    // MemoryStore and the scratch configuration folder keep the tests away from the user's own
    // keyring and files.
    void SetUp() override {
        QtTest::SetUp();
        folder_ = testing::scratch_dir("sign-in");
        fs::create_directories(folder_ / "config");
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        const std::string script = OLVIK_TEST_DATA "/../cloud/fake_cloud.py";
        const std::string port_file = (folder_ / "port").string();
        const std::string log = (folder_ / "log.jsonl").string();
        std::vector<std::string> words = {"/usr/bin/python3", script, "--port-file", port_file, "--log", log,
                                          "--max-seconds", "90"};
        // The pointers lead into the strings of `words`, which must not change before the spawn.
        // posix_spawn wants a null pointer at the end and does not search the PATH, hence the full
        // path of python3.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&fake_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        ASSERT_TRUE(testing::run_until([&] { return fs::exists(port_file); }));
        std::ifstream(port_file) >> port_;
        setenv("OLVIK_API_URL", base().c_str(), 1);
        Globals::of_app().remove<Account>();
        Account account;
        account.key_store = store_;
        Globals::of_app().set(std::move(account));
        set_listener_timing(quick());
    }
    void TearDown() override {
        // An attempt still waiting is told to stop while the account that holds its flag is still
        // there. The browser is reset next, as it may refer to locals of the test that are gone by
        // now.
        if (const Account* account = current(); account && account->cancel) *account->cancel = true;
        set_browser({});
        set_listener_timing({});
        Globals::of_app().remove<Account>();
        ::kill(fake_, SIGTERM);
        ::waitpid(fake_, nullptr, 0);
        unsetenv("OLVIK_API_URL");
        fs::remove_all(folder_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Blocks until curl has finished, so the service has answered the request when this returns.
    // The body stands between single quotes in a shell command and so must not contain one itself.
    std::string admin(const std::string& path, const nlohmann::json& body) {
        const std::string command =
            "curl -s --noproxy '*' -X POST -d '" + body.dump() + "' " + base() + path;
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }
    std::vector<nlohmann::json> logged(const std::string& path) const {
        std::vector<nlohmann::json> lines;
        std::ifstream in(folder_ / "log.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto entry = nlohmann::json::parse(line);
            if (entry["path"] == path) lines.push_back(entry);
        }
        return lines;
    }
    // A browser that follows the sign-in address and its redirect back, as curl does.
    static void browse(const std::string& address) {
        // curl returns only when the listener has answered, so it runs on a thread of its own and
        // the caller gets back to its event loop. The address is copied, since the reference need
        // not live as long as the thread.
        std::thread([address] {
            const std::string command = "curl -s --noproxy '*' -L -o /dev/null --max-time 20 '" + address + "'";
            (void)!std::system(command.c_str());
        }).detach();
    }
    const Account& account() const { return *current(); }

    fs::path folder_;
    pid_t fake_ = -1;
    int port_ = 0;
    std::shared_ptr<keys::MemoryStore> store_ = std::make_shared<keys::MemoryStore>();
};

TEST_F(SignInTest, TheBrowserComesBackAndTheSessionIsKept) {
    set_browser(browse);
    Account::start_sign_in();
    EXPECT_TRUE(account().signing_in);
    ASSERT_TRUE(testing::run_until([&] { return account().token != nullptr; })) << account().message.value_or("");
    EXPECT_FALSE(account().signing_in);
    EXPECT_FALSE(account().message);
    EXPECT_EQ(account().cancel, nullptr);
    ASSERT_TRUE(account().profile);
    EXPECT_EQ(account().profile->user.email, "ada@example.com");
    EXPECT_EQ(account().profile->organization.name, "Analytical Engines");
    auto stored = store_->load();
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_EQ(stored.value()->text(), account().token->text());
    EXPECT_TRUE(fs::exists(folder_ / "config" / "olvik" / "account.json"));
    std::ifstream profile(folder_ / "config" / "olvik" / "account.json");
    const std::string written((std::istreambuf_iterator<char>(profile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find(std::string(account().token->text())), std::string::npos);
    // The exchange's body, exactly.
    const auto exchanges = logged("/auth/token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0]["content_type"], "application/json");
    EXPECT_EQ(exchanges[0]["token"], nullptr);
    // The empty frame has 25 characters; with a code of 32 and a verifier of 64 the body must have
    // 121. A space after a colon or one more field would change the number.
    EXPECT_EQ(exchanges[0]["body_size"], std::string(R"({"code":"","verifier":""})").size() + 32 + 64);
}

TEST_F(SignInTest, ASecondStartDiscardsTheFirstAndANewSignInReplacesTheToken) {
    std::vector<std::string> opened;
    set_browser([&](const std::string& address) { opened.push_back(address); });
    Account::start_sign_in();
    const auto first = account().cancel;
    ASSERT_NE(first, nullptr);
    set_browser(browse);
    Account::start_sign_in();
    EXPECT_TRUE(*first);
    ASSERT_TRUE(testing::run_until([&] { return account().token != nullptr; })) << account().message.value_or("");
    const std::string token(account().token->text());
    // The first attempt's listener has closed: its address leads nowhere now.
    ASSERT_EQ(opened.size(), 1u);
    // Takes the digits between "port=" and the first "&". With "port=" at position 30 and "&" at
    // 40 that is 40 - 30 - 5 = 5 characters from position 35. It holds only while the port comes
    // first in the query.
    const std::string port = opened[0].substr(opened[0].find("port=") + 5, opened[0].find('&') - opened[0].find("port=") - 5);
    EXPECT_TRUE(testing::run_until([&] { return connect_to(std::uint16_t(std::stoi(port))) < 0; }));
    EXPECT_EQ(account().message, std::nullopt);
    // Signed in again: the new token replaces the old one.
    Account::start_sign_in();
    // The account already holds a token here, so the wait has to be for one with a different text.
    ASSERT_TRUE(testing::run_until([&] { return account().token && account().token->text() != token; }));
    EXPECT_EQ(store_->load().value()->text(), account().token->text());
}

TEST_F(SignInTest, ACodeIssuedForAnotherChallengeSignsNobodyIn) {
    // Another local program brings the browser's callback first, with a code of its own attempt.
    set_browser([this](const std::string& address) {
        const std::string port = address.substr(address.find("port=") + 5, address.find('&') - address.find("port=") - 5);
        // The code is tied to a challenge of 64 times "a", which does not belong to this attempt's
        // verifier. The callback itself is well formed, so the refusal has to come from the
        // exchange.
        const auto code = nlohmann::json::parse(admin("/_admin/code", {{"challenge", std::string(64, 'a')}}))["code"];
        std::thread([port, code] {
            ask(std::uint16_t(std::stoi(port)), "GET /callback?code=" + code.get<std::string>() + " HTTP/1.1\r\n\r\n");
        }).detach();
    });
    Account::start_sign_in();
    ASSERT_TRUE(testing::run_until([&] { return !account().signing_in; }));
    EXPECT_EQ(account().message, "This sign-in has expired or belongs to another attempt.");
    EXPECT_EQ(account().token, nullptr);
    EXPECT_FALSE(store_->load().value());
}

TEST_F(SignInTest, TheServicesRefusalsReachThePage) {
    struct Case {
        nlohmann::json fault;
        std::string message;
    };
    // A refusal's own message is shown if its body is JSON that has one; otherwise the status is
    // all the user gets. For the incomplete session, 11 + 29 + 2 = 42 characters precede the end,
    // so the missing field is reported at column 43, without the token.
    const Case cases[] = {
        {{{"path", "/auth/token"}, {"status", 401}, {"body", R"({"message": "Your invitation has expired."})"}},
         "Your invitation has expired."},
        {{{"path", "/auth/token"}, {"status", 503}, {"body", "<html>down</html>"}}, "Olvik answered 503."},
        {{{"path", "/auth/token"}, {"status", 200}, {"body", std::string(R"({"token": ")") + kCanary + R"("})"}},
         "Unexpected answer from Olvik: missing field `user` at line 1 column 43"},
    };
    set_browser(browse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        admin("/_admin/fault", c.fault);
        Account::start_sign_in();
        ASSERT_TRUE(testing::run_until([&] { return !account().signing_in; }));
        EXPECT_EQ(account().message, c.message);
        EXPECT_EQ(account().token, nullptr);
    }
}

// A store that refuses every token.
class RefusingStore : public keys::MemoryStore {
public:
    keys::Result<design_core::Unit> store(std::string_view) override {
        return design_core::err(std::string("the keyring is locked"));
    }
};

TEST_F(SignInTest, ARefusingStoreLeavesTheUserSignedInForThisRun) {
    Globals::of_app().get_mut<Account>()->key_store = std::make_shared<RefusingStore>();
    set_browser(browse);
    ::testing::internal::CaptureStderr();
    Account::start_sign_in();
    // The outcome is kept until the capture has been closed. An ASSERT before that could leave the
    // test with stderr still redirected.
    const bool signed_in = testing::run_until([&] { return account().token != nullptr; });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(printed, "sign in: the keyring is locked\n");
}

TEST_F(SignInTest, WithoutABrowserTheAttemptEndsAtItsDeadline) {
    ListenerTiming short_wait = quick();
    short_wait.deadline = 600ms;
    set_listener_timing(short_wait);
    set_browser([](const std::string&) {});
    Account::start_sign_in();
    ASSERT_TRUE(testing::run_until([&] { return !account().signing_in; }));
    EXPECT_EQ(account().message, "Signing in took too long. Try again.");
}

TEST_F(SignInTest, TheDesktopsHandlerOpensTheAddress) {
    // The desktop's default handler is the stand-in xdg-open, which follows the address with curl.
    const std::string path = std::string(OLVIK_TEST_DATA "/../cloud/tools:") + std::getenv("PATH");
    const std::string saved = std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    setenv("FAKE_BROWSER", "curl", 1);
    Account::start_sign_in();
    const bool signed_in = testing::run_until([&] { return account().token != nullptr; });
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(signed_in) << account().message.value_or("no message");
}

TEST_F(SignInTest, OracleChromiumAsTheBrowser) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    std::string printed;
    // `printed` belongs to the browser thread until this turns true. The thread sets it after its
    // last append and the test reads it before parsing, which orders the two without a lock.
    std::atomic<bool> browsed{false};
    set_browser([&](const std::string& address) {
        std::thread([&, address] {
            if (FILE* pipe = ::popen(("node '" OLVIK_TEST_DATA "/../cloud/chromium_sign_in.mjs' '" + address + "'").c_str(), "r")) {
                char buffer[4096];
                for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
                ::pclose(pipe);
            }
            browsed = true;
        }).detach();
    });
    Account::start_sign_in();
    ASSERT_TRUE(testing::run_until([&] { return browsed.load(); }, 60s));
    ASSERT_TRUE(testing::run_until([&] { return account().token != nullptr; })) << account().message.value_or("");
    const auto seen = nlohmann::json::parse(printed, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << "Chromium gave no answer (node, playwright-core and /usr/bin/chromium are needed)";
    EXPECT_EQ(seen["status"], 200);
    EXPECT_EQ(seen["type"], "text/html; charset=utf-8");
    EXPECT_EQ(seen["text"], "You're signed in. Go back to Olvik; you can close this tab.");
    EXPECT_EQ(seen["url"].get<std::string>().find("http://127.0.0.1:"), 0u);
    for (const auto& answer : seen["responses"]) {
        const std::string url = answer["url"];
        // Chromium may ask the listener for more than the callback, such as a site icon. Apart
        // from the callback and the login address, each such request must have got the 404.
        if (url.find("/callback?") == std::string::npos && url.find("/auth/login") == std::string::npos)
            EXPECT_EQ(answer["status"], 404) << url;
    }
}

}  // namespace
}  // namespace olvik::account
