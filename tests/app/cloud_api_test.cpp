// The six file requests against a stand-in of the service (tests/app/cloud/fake_cloud.py), its request
// log the judge of what went out; the answers' readings against Python's json and urllib.
#include "app/cloud/api.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/cloud/index.h"
#include "app/cloud/records.h"
#include "support/command_output.h"
#include "support/qt_loop.h"
#include "support/scratch_dir.h"

// Declared outside the namespaces, so that it names the C library's variable; the spawned services
// receive this environment.
extern char** environ;

namespace olvik::cloud {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// It is put between single quotes in a shell command by token_id, so it may hold no single quote.
constexpr const char* kToken = "cloud-session-4711";

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Replaces the file's content; the stream closes on return, so a command started next sees the
// whole text.
void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test gets a fresh service process on a port of its own and a log in its own folder, so file
// ids start at f1 and log positions at 0. Tests steer the service through admin and fault, and
// read what arrived through logged and last.
class CloudApi : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testing::scratch_dir("cloud-api");
        const std::string script = OLVIK_TEST_DATA "/../cloud/fake_cloud.py";
        const std::string port_file = (dir_ / "port").string();
        std::vector<std::string> words = {"/usr/bin/python3", script, "--port-file", port_file, "--log",
                                          (dir_ / "log.jsonl").string(), "--max-seconds", "120"};
        // argv points into the strings of `words`, which therefore must neither change nor go away
        // before the spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&fake_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // The port file's appearance is the sign that the service is up. The loop gives up after
        // the hang bound, and the port check below then fails the test.
        for (const auto started = std::chrono::steady_clock::now();
             !fs::exists(port_file) && std::chrono::steady_clock::now() - started < testing::kHangBound;)
            std::this_thread::sleep_for(50ms);
        std::ifstream in(port_file);
        in >> port_;
        // A file that never came or holds no number leaves 0 here.
        ASSERT_GT(port_, 0);
        setenv("OLVIK_API_URL", base().c_str(), 1);
        // The service has to know the token before a test uses it as a bearer.
        admin("/_admin/token", {{"token", kToken}, {"profile", {{"user", {{"email", "a@b.c"}}}}}});
    }
    void TearDown() override {
        // If the spawn failed, the id is still 0, and kill with 0 would signal this test's whole
        // process group. The wait after the signal reaps the child, so no zombie stays behind.
        if (fake_ > 0) {
            ::kill(fake_, SIGTERM);
            ::waitpid(fake_, nullptr, 0);
        }
        unsetenv("OLVIK_API_URL");
        fs::remove_all(dir_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The body goes through a file, so quotes inside the JSON never meet the shell. --noproxy
    // keeps a proxy set on the machine from catching a request to the local service.
    std::string admin(const std::string& path, const json& body) {
        write(dir_ / "admin.json", body.dump());
        return testing::output_of("curl -s --noproxy '*' -X POST --data-binary @'" + (dir_ / "admin.json").string() +
                                  "' " + base() + path);
    }
    // The next request to `path` is answered so.
    void fault(const std::string& path, json how) {
        // `how` is a copy, so adding the path leaves the caller's value as it was.
        how["path"] = path;
        admin("/_admin/fault", how);
    }
    // One JSON object per line in order of arrival. It reads the file anew on each call, so
    // requests made since the last call are included.
    std::vector<json> logged() const {
        std::vector<json> lines;
        std::ifstream in(dir_ / "log.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    // A null value when nothing has been logged, rather than a read past the end.
    json last() const {
        auto lines = logged();
        return lines.empty() ? json() : lines.back();
    }
    // The first 12 hex digits of the token's SHA-256, the form in which the log names a token.
    // printf adds no newline, which would change the digest.
    static std::string token_id() {
        return testing::output_of(std::string("printf '%s' '") + kToken + "' | sha256sum").substr(0, 12);
    }
    // Where Python's json module stops reading each text: "line L column C", or "ok".
    std::vector<std::string> where_python_stops(const std::vector<std::string>& bodies) const {
        // The texts travel as strings of one JSON array, so newlines and control characters in
        // them survive. They must be valid UTF-8, because dump throws on anything else.
        json texts = json::array();
        for (const std::string& b : bodies) texts.push_back(b);
        write(dir_ / "bodies.json", texts.dump());
        write(dir_ / "where.py",
              "import json, sys\n"
              "for body in json.load(open(sys.argv[1], encoding='utf-8')):\n"
              "    try:\n"
              "        json.loads(body)\n"
              "        print('ok')\n"
              "    except json.JSONDecodeError as e:\n"
              "        print('line %d column %d' % (e.lineno, e.colno))\n");
        const std::string theirs = testing::output_of("/usr/bin/python3 '" + (dir_ / "where.py").string() + "' '" +
                                                      (dir_ / "bodies.json").string() + "'");
        std::vector<std::string> where;
        // One answer per line; the caller checks that there are as many answers as bodies before
        // it pairs them by index.
        for (std::size_t at = 0, end; (end = theirs.find('\n', at)) != std::string::npos; at = end + 1)
            where.push_back(theirs.substr(at, end - at));
        return where;
    }

    fs::path dir_;
    // 0 means that no process was started.
    pid_t fake_ = 0;
    int port_ = 0;
};

// The steps build on each other: the file made first is f1 at revision 1, the update moves it to
// 2, and the later refusals depend on that.
TEST_F(CloudApi, TheSixRequestsAsTheServiceSeesThem) {
    EXPECT_EQ(list(kToken).value(), std::vector<RemoteFile>{}) << "[] is an empty list";

    const Bytes first = bytes_of("design bytes");
    const RemoteFile created = create(kToken, "Poster 1/2 é", first).value();
    EXPECT_EQ(created.id(), "f1");
    EXPECT_EQ(created.name(), "Poster 1/2 é");
    EXPECT_EQ(created.revision(), 1);
    EXPECT_EQ(created.sha256(), sha256_hex(first));
    json sent = last();
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["path"], "/files");
    // A space becomes %20 and not '+', the slash %2F, and é its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(sent["query"], "name=Poster%201%2F2%20%C3%A9");
    EXPECT_EQ(sent["content_type"], "application/octet-stream");
    EXPECT_EQ(sent["token"], token_id());
    // Comparing digests shows that the body arrived unchanged although the log does not hold the
    // bytes themselves.
    EXPECT_EQ(sent["body_sha256"], sha256_hex(first));

    EXPECT_EQ(list(kToken).value(), std::vector<RemoteFile>{created});
    EXPECT_EQ(last()["method"], "GET");
    EXPECT_EQ(download(kToken, "f1").value(), first);
    EXPECT_EQ(last()["path"], "/files/f1");

    const Bytes second = bytes_of("second version");
    const Updated updated = update(kToken, "f1", 1, second).value();
    ASSERT_TRUE(std::holds_alternative<RemoteFile>(updated));
    EXPECT_EQ(std::get<RemoteFile>(updated).revision(), 2);
    sent = last();
    EXPECT_EQ(sent["method"], "PUT");
    // The revision the caller last saw travels as a quoted entity tag, so 1 is sent as "1" with
    // its quotes.
    EXPECT_EQ(sent["if_match"], "\"1\"");
    EXPECT_EQ(sent["content_type"], "application/octet-stream");
    // The same call a second time: the file now stands at revision 2, so a change based on 1 is
    // refused. Stale and Gone are values and not errors, since the caller has to act on them
    // differently.
    EXPECT_EQ(update(kToken, "f1", 1, second).value(), Updated{Refused::Stale});
    EXPECT_EQ(update(kToken, "nope", 1, second).value(), Updated{Refused::Gone});

    ASSERT_TRUE(rename(kToken, "f1", "Flyer \"A\"").ok());
    sent = last();
    EXPECT_EQ(sent["method"], "PATCH");
    EXPECT_EQ(sent["content_type"], "application/json");
    // The quotes in the title are escaped, so a title cannot end the JSON string early.
    EXPECT_EQ(sent["body"], R"({"name":"Flyer \"A\""})");
    EXPECT_EQ(list(kToken).value().at(0).name(), "Flyer \"A\"");

    ASSERT_TRUE(delete_file(kToken, "f1").ok());
    EXPECT_EQ(last()["method"], "DELETE");
    EXPECT_TRUE(delete_file(kToken, "f1").ok()) << "404: already gone";
    EXPECT_EQ(list(kToken).value(), std::vector<RemoteFile>{});
    // The condition belongs to the update alone; a line that carries it with any other method
    // fails.
    for (const json& line : logged()) EXPECT_FALSE(line.contains("if_match") && line["method"] != "PUT") << line;
}

TEST_F(CloudApi, FailuresBecomeTheServicesMessageOrTheStatus) {
    struct Case {
        const char* name;
        std::uint16_t status;
        std::string body;
        std::string message;
    };
    // A message is taken only from an object whose "message" is a string. The number, the HTML,
    // the empty body and the array all fall back to the sentence with the status.
    const std::vector<Case> messages = {
        {"a string message", 400, R"({"message": "Name taken."})", "Name taken."},
        {"a numeric message", 503, R"({"message": 7})", "Olvik answered 503."},
        {"an HTML body", 503, "<html><body>Unavailable</body></html>", "Olvik answered 503."},
        {"an empty body", 503, "", "Olvik answered 503."},
        {"an array", 500, R"(["message"])", "Olvik answered 500."},
    };
    for (const Case& c : messages) EXPECT_EQ(error_message(c.status, bytes_of(c.body)), c.message) << c.name;

    // Each answer once, through the requests that read it.
    fault("/files", {{"status", 502}, {"body", "<html>Bad gateway</html>"}, {"content_type", "text/html"}});
    // The request's own path is tried as well as error_message, since the status must reach both
    // the fault and its text.
    EXPECT_EQ(list(kToken).error(), (Fault{Fault::Kind::Refused, 502, "Olvik answered 502."}));
    fault("/files", {{"status", 200}, {"body", R"([{"id": "a", "name": "n", "sha256": "s", "revision": 1}])"}});
    // The status was 200, so this is not a refusal: the answer came but is no valid record, and
    // the fault carries 0 for the status.
    EXPECT_EQ(list(kToken).error(), (Fault{Fault::Kind::Unreadable, 0, "a file record has no \"updated_at\""}));
    // A planted answer creates nothing in the service, so the id "a" cannot be used in later
    // requests; `made` below is a real file.
    fault("/files", {{"status", 201}, {"body", R"({"id": "a", "name": "n", "sha256": "s", "revision": 1, "updated_at": "t"})"}});
    EXPECT_EQ(create(kToken, "T", bytes_of("x")).value().id(), "a");
    const Bytes body = bytes_of("x");
    const RemoteFile made = create(kToken, "T", body).value();
    fault("/files/" + std::string(made.id()), {{"status", 200}, {"body", ""}});
    EXPECT_EQ(delete_file(kToken, made.id()).error(), (Fault{Fault::Kind::Refused, 200, "Olvik answered 200."}))
        << "only 204 and 404 delete";
    // An answer with 404 or 500 still counts as a finished rename; as the end of this test shows,
    // a rename does fail when no answer comes at all.
    for (int status : {404, 500}) {
        fault("/files/" + std::string(made.id()), {{"status", status}});
        EXPECT_TRUE(rename(kToken, made.id(), "R").ok()) << status;
    }
    fault("/files/" + std::string(made.id()), {{"status", 401}, {"body", R"({"message": "Sign in again."})"}});
    EXPECT_EQ(download(kToken, made.id()).error(), (Fault{Fault::Kind::Refused, 401, "Sign in again."}));
    EXPECT_EQ(download(kToken, "f-none").error(), (Fault{Fault::Kind::Refused, 404, "No such file."}));
    // No service at all: every request fails with the transport's text, the rename too.
    setenv("OLVIK_API_URL", "http://127.0.0.1:1", 1);
    // Nothing listens on port 1, so the connection is refused. The rename's error is plain text
    // that begins with the address asked, which the prefix test checks without fixing the
    // transport's own wording after it.
    const std::string rename_failed = rename(kToken, made.id(), "R").error();
    EXPECT_EQ(rename_failed.rfind("http://127.0.0.1:1/files/" + std::string(made.id()) + ": ", 0), 0u) << rename_failed;
    ASSERT_FALSE(list(kToken).ok());
    EXPECT_EQ(list(kToken).error().kind, Fault::Kind::Unreachable);
    EXPECT_EQ(create(kToken, "T", bytes_of("x")).error().kind, Fault::Kind::Unreachable);
    EXPECT_EQ(download(kToken, made.id()).error().kind, Fault::Kind::Unreachable);
    EXPECT_EQ(delete_file(kToken, made.id()).error().kind, Fault::Kind::Unreachable);
}

// A body with text after its value fails with the position Python's json module gives.
TEST_F(CloudApi, AMalformedAnswerFailsWithWhereItWentWrong) {
    // 73 characters but 74 bytes, because é takes two. That difference tells a column counted in
    // characters from one counted in bytes.
    const std::string record = R"({"id": "a", "name": "é", "sha256": "s", "revision": 1, "updated_at": "t"})";
    // Text after the value on the same line, after blank lines and after a list; a missing colon;
    // no value at all; and a record cut off at 40 bytes.
    const std::vector<std::string> bodies = {record + " x", record + "\n\n  {}", "[\n " + record + "\n] ]",
                                             "[\n  {\"id\": \"é\", \"name\" 1}]", "", "  \n",
                                             record.substr(0, 40)};
    const std::vector<std::string> where = where_python_stops(bodies);
    ASSERT_EQ(where.size(), bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Only the body at index 2 is read as a list here; the others go to the reader of a single
        // record. Adding a body before it means changing this index.
        const std::string error = i == 2 ? read_file_list(bodies[i]).error() : read_file_record(bodies[i]).error();
        EXPECT_TRUE(error.ends_with(" at " + where[i])) << bodies[i] << "\n ours: " << error << "\n Python: " << where[i];
    }
    EXPECT_EQ(read_file_record(record).value().name(), "é");

    fault("/files/f9", {{"status", 200}, {"body", record + " trailing"}});
    const Fault unread = update(kToken, "f9", 1, bytes_of("x")).error();
    EXPECT_EQ(unread.kind, Fault::Kind::Unreadable);
    // The record fills columns 1 to 73, the space is 74 and the first letter of "trailing" is 75.
    // Counted in bytes it would be 76.
    EXPECT_TRUE(unread.text.ends_with(" at line 1 column 75")) << unread.text;
}

// Answers a hostile service could send: each is a failure naming what is wrong and where it stands (line
// and column counted as above), never an exception out of the reader.
TEST_F(CloudApi, AHostileAnswerIsAFailureWithWhereItStands) {
    struct Case {
        const char* name;
        std::string body;
        std::string marker;  // where the fault stands: the first occurrence of this text
        std::string reason;
        // For a repeated key the first occurrence is the legitimate one, so the fault stands at
        // the second.
        int nth = 1;         // or its nth occurrence
    };
    // 1e400 lies beyond the largest double, about 1.8e308, and fails even under a key that the
    // reader does not use. 2147483648 is one more than a signed 32-bit number can hold. The
    // escaped key reads as "id", so keys are compared after decoding.
    const std::vector<Case> cases = {
        {"a revision beyond a double",
         R"([{"id":"f1","name":"a","revision":1e400,"updated_at":"2026-01-01T00:00:00Z","sha256":"00"}])", "1e400",
         "number overflow parsing '1e400'"},
        {"a beyond-double number under another key, second line",
         "[{\"id\":\"f1\",\"name\":\"a\",\"revision\":1,\"updated_at\":\"t\",\"sha256\":\"00\",\n \"size\": -2e999}]",
         "-2e999", "number overflow parsing '-2e999'"},
        {"a key twice", R"([{"id":"a","name":"n","sha256":"s","revision":1,"updated_at":"t","id":"b"}])", "\"id\"",
         "a file record has \"id\" twice", 2},
        {"a key twice, escaped", R"([{"id":"a","name":"n","sha256":"s","revision":1,"updated_at":"t","i\u0064":"b"}])",
         "\"i\\u0064\"", "a file record has \"id\" twice"},
        {"a name that is a number", "[\n {\"id\": \"a\",\n  \"name\" :  5, \"sha256\": \"s\"}]", "5",
         "a file record's \"name\" is not a string"},
        {"a revision beyond 32 bits", R"([{"id":"a","name":"n","sha256":"s","revision": 2147483648,"updated_at":"t"}])",
         "2147483648", "a file record's \"revision\" is out of range"},
        {"a revision in a string", R"([{"id":"a","name":"n","sha256":"s","revision":"1","updated_at":"t"}])",
         "\"1\"", "a file record's \"revision\" is not an integer"},
    };
    for (const Case& c : cases) {
        std::size_t at = std::string::npos;
        // The first round searches from the start and each later one from just past the last hit,
        // which finds the nth occurrence.
        for (int i = 0; i < c.nth; ++i) at = c.body.find(c.marker, at == std::string::npos ? 0 : at + 1);
        ASSERT_NE(at, std::string::npos) << c.name;
        const std::string before = c.body.substr(0, at);
        const std::size_t line = 1 + std::count(before.begin(), before.end(), '\n');
        const std::size_t line_start = before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1;
        const std::size_t column = at - line_start + 1;
        const std::string expected = c.reason + " at line " + std::to_string(line) + " column " + std::to_string(column);
        const auto read = read_file_list(c.body);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error(), expected) << c.name;
    }
    // A key twice inside a value the reader ignores is not its concern.
    EXPECT_TRUE(read_file_record(R"({"id":"a","name":"n","sha256":"s","revision":1,"updated_at":"t","x":{"k":1,"k":2}})").ok());

    // Through the request, as the synchronisation makes it on the background executor.
    fault("/files", {{"status", 200}, {"body", cases[0].body}});
    // The same fault must come out as a value when the answer passes through the transport, with
    // the kind that says the service did answer.
    const auto listed = list(kToken);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().kind, Fault::Kind::Unreadable);
    EXPECT_EQ(listed.error().text.rfind("number overflow parsing '1e400' at line 1 column ", 0), 0u) << listed.error().text;
}

// Every kind of fault stands where Python's json module puts it, also when the reader cannot say what it
// would have been in the records (a list whose first element is no record, a text that stops short).
TEST_F(CloudApi, EveryKindOfFaultStandsWherePythonPutsIt) {
    // Each body breaks one rule of the grammar: numbers, separators, keys, control characters,
    // escapes, literals, early ends and extra text. In [1.] Python reads the 1 and stops at the
    // dot, column 3; in [01] it reads the 0 and stops at the 1, also column 3.
    const std::vector<std::string> bodies = {
        "[1.]", "[1e]", "[1e+]", "[-]", "[01]", "[1 2]", "[1,]", "[{\"a\": 1,}]", "[{\"a\" 1}]", "[{\"a\": 1}}",
        "[{1: 2}]", "[\"a\x01\"]", "[\"a\\q\"]", "[\"\\u12\"]", "[\"\\u12G4\"]", "[\"\\u0041", "[nul]", "[tru",
        "[\"abc", "\"abc", "", " \n ", "[", "{", "[{\"a\"", "[{\"a\":", "[\"\xc3\xa9\\u00e9\", x]",
        "[\n  {\"id\": \"\xc3\xa9\",\n   \"name\": [1, 2,, 3]}]", "[1] [2]", "[[[[]]]]]", "[true false]", "[-0.5e+x]",
    };
    const std::vector<std::string> where = where_python_stops(bodies);
    ASSERT_EQ(where.size(), bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Makes sure that Python too rejects the body; "ok" is no position to compare with.
        ASSERT_NE(where[i], "ok") << bodies[i];
        // The list reader takes all of them, also those that do not begin with '[', so a syntax
        // fault has to be reported ahead of the complaint that the value is no list of records.
        const auto read = read_file_list(bodies[i]);
        ASSERT_FALSE(read.ok()) << bodies[i];
        EXPECT_TRUE(read.error().ends_with(" at " + where[i])) << bodies[i] << "\n ours: " << read.error()
                                                               << "\n Python: " << where[i];
    }
}

// A text given in pieces, of any size, reads as it reads whole: the same records or the same fault.
TEST(CloudRecords, PiecesReadAsTheWholeText) {
    // Holds what is hard to cut in two: an escape for é, a surrogate pair written as two escapes,
    // é as raw bytes, a negative revision, and an ignored key with nested values and escaped
    // quotes.
    const std::string record = R"({"id": "f1", "name": "Caf\u00e9 \ud83d\ude00 é", "sha256": "00", "revision": -7,)"
                               R"( "updated_at": "t", "x": {"y": [1.5e3, null, "\"\\"]}})";
    const std::vector<std::string> texts = {
        "[]", "[" + record + ", " + record + "]", " [\n" + record + "\n] \n", "[" + record + ",]",
        "[" + record + "] x", R"([{"id": 1}])", R"({"id": "a"})", "[" + record.substr(0, 30),
        R"([{"id":"a","name":"n","sha256":"s","revision":1e400,"updated_at":"t"}])", "[\"\\ud800\"]",
        "[\"\xed\xa0\x80\"]", "[\"\xc3\"]", "[1, {}, 1e999]",
    };
    for (const std::string& text : texts) {
        const auto whole = read_file_list(text);
        // With size 1 every escape, number and multibyte character is split at each possible
        // place; 64 mostly leaves them whole but still cuts the longer texts.
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
            RecordReader reader(RecordReader::Shape::List);
            // feed returns false once the reader wants no more, and finish then gives the outcome,
            // so the loop may stop early without losing the fault.
            for (std::size_t at = 0; at < text.size(); at += size)
                if (!reader.feed(std::string_view(text).substr(at, size))) break;
            const auto pieces = reader.finish();
            ASSERT_EQ(pieces.ok(), whole.ok()) << text;
            if (whole.ok()) {
                EXPECT_EQ(pieces.value(), whole.value()) << text;
            } else {
                // The texts must be equal, position included, so lines and columns have to be
                // counted across the pieces.
                EXPECT_EQ(pieces.error(), whole.error()) << text;
            }
        }
    }
    const auto two = read_file_list(texts[1]).value();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], RemoteFile("f1", "Caf\u00e9 \U0001F600 \u00e9", "00", -7, "t"));
    // '[' is column 1, the quote 2 and the escape 3, so a lone surrogate is placed where its
    // escape begins.
    EXPECT_EQ(read_file_list("[\"\\ud800\"]").error(), "a lone surrogate in a string at line 1 column 3");
    // The broken byte is column 3, but the fault stands at column 4, the closing quote, where a
    // continuation byte should have been.
    EXPECT_EQ(read_file_list("[\"\xc3\"]").error(), "invalid UTF-8 in a string at line 1 column 4");
    // The 1 and the {} are no complete records either, yet the number that overflows is the fault
    // reported, at its own first character.
    EXPECT_EQ(read_file_list("[1, {}, 1e999]").error(), "number overflow parsing '1e999' at line 1 column 9");
}

// Large list answers from a service that writes them as it makes them (tests/app/cloud/list_server.py):
// read as they arrive, within the list's bound, and a fault in the middle of one is told where it stands.
class CloudList : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testing::scratch_dir("cloud-list");
        const std::string port_file = (dir_ / "port").string();
        std::vector<std::string> words = {"/usr/bin/python3", OLVIK_TEST_DATA "/../cloud/list_server.py",
                                          "--port-file", port_file};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&server_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Waits for the port file as the other fixture does, since a request sent earlier would
        // find nobody listening.
        for (const auto started = std::chrono::steady_clock::now();
             !fs::exists(port_file) && std::chrono::steady_clock::now() - started < testing::kHangBound;)
            std::this_thread::sleep_for(50ms);
        std::ifstream in(port_file);
        in >> port_;
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        // Guards against signalling the own process group with id 0 when the spawn failed, and
        // reaps the child afterwards.
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        unsetenv("OLVIK_API_URL");
        fs::remove_all(dir_);
    }
    // The wanted answer becomes part of the base address, as mode, number of records and place of
    // the fault, so the call under test stays the ordinary list request. The default agent is the
    // one made for lists.
    Faulted<std::vector<RemoteFile>> listed(const std::string& answer, const net::Agent& through = list_agent()) {
        setenv("OLVIK_API_URL", ("http://127.0.0.1:" + std::to_string(port_) + "/" + answer).c_str(), 1);
        return list(kToken, through);
    }
    // Record `i` as the service writes it, and its text up to its revision.
    static RemoteFile record(int i) {
        // 64 hex digits and the terminating NUL.
        char sha[65];
        std::snprintf(sha, sizeof sha, "%064llx", static_cast<unsigned long long>(i) * 2654435761ull);
        // Revisions run from 1 to 1000 and start over, so record 999 has 1000 and record 150,500
        // has 501. These formulas must match the ones in the service's script.
        return RemoteFile("f" + std::to_string(i), "Design " + std::to_string(i), sha, i % 1000 + 1,
                          "2026-01-01T00:00:00Z");
    }
    // Its length is the column just before the revision, from which the tests below work out where
    // a fault must stand.
    static std::string text_before_revision(int i) {
        const RemoteFile r = record(i);
        return "{\"id\": \"" + std::string(r.id()) + "\", \"name\": \"" + std::string(r.name()) + "\", \"sha256\": \"" +
               std::string(r.sha256()) + "\", \"revision\": ";
    }

    fs::path dir_;
    pid_t server_ = 0;
    int port_ = 0;
};

TEST_F(CloudList, ALargeListIsReadAsItArrives) {
    constexpr int kCount = 300'000;  // about 40 MB, beyond what a whole body may hold
    const auto files = listed("good/" + std::to_string(kCount) + "/0");
    ASSERT_TRUE(files.ok()) << files.error().text;
    ASSERT_EQ(files->size(), static_cast<std::size_t>(kCount));
    // The ends, a place deep in the answer, and record 999, whose revision is the highest one.
    for (const int i : {0, 1, 999, 150'000, kCount - 1}) EXPECT_EQ((*files)[i], record(i)) << i;
}

TEST_F(CloudList, AFaultMidAnswerIsToldWhereItStands) {
    // Far into the answer, so that many records have been read and accepted before the fault
    // arrives.
    constexpr int kAt = 150'500;
    struct Case {
        const char* mode;
        std::string expected;
    };
    const std::string line = std::to_string(kAt + 2);
    // For record 150,500 the text before the revision has 133 characters, so the overflowing
    // number begins at column 134. The cut comes after the whole record: 133, 3 for the revision
    // 501 and 39 for the rest make 175, and the missing separator is noticed at 176.
    const std::vector<Case> cases = {
        {"overflow", "number overflow parsing '1e400' at line " + line + " column " +
                         std::to_string(text_before_revision(kAt).size() + 1)},
        {"cut", "expected ',' or ']' at line " + line + " column " +
                    std::to_string(text_before_revision(kAt).size() + std::to_string(kAt % 1000 + 1).size() +
                                   std::string(", \"updated_at\": \"2026-01-01T00:00:00Z\"}").size() + 1)},
    };
    for (const Case& c : cases) {
        const auto files = listed(std::string(c.mode) + "/300000/" + std::to_string(kAt));
        ASSERT_FALSE(files.ok()) << c.mode;
        EXPECT_EQ(files.error().kind, Fault::Kind::Unreadable) << c.mode;
        EXPECT_EQ(files.error().text, c.expected) << c.mode;
    }
    // The bound holds however the answer is read.
    net::AgentSettings settings = api_settings();
    // 1 MiB, while 100,000 records of more than 100 bytes each come to over 10 MB, so the bound is
    // passed early in the answer.
    settings.body_limit = 1u << 20;
    const net::Agent small(settings);
    const auto over = listed("good/100000/0", small);
    ASSERT_FALSE(over.ok());
    // Going over the bound ends the transfer itself, so it counts as a transport failure and not
    // as an unreadable answer.
    EXPECT_EQ(over.error().kind, Fault::Kind::Unreachable);
    EXPECT_TRUE(over.error().text.ends_with("response body is larger than 1 MiB")) << over.error().text;
    EXPECT_EQ(largest_list, largest_design);
}

// An id is one path segment, whatever it holds: "../auth/logout" never reaches the logout.
TEST_F(CloudApi, IdsAreOneSegmentAndTitlesOneQueryValue) {
    // A path that climbs, characters that would start a query or a fragment, and an id that
    // already looks encoded, whose percent signs have to be encoded again.
    for (const char* id : {"../auth/logout", "a b/c?d#e", "%2e%2e"}) {
        EXPECT_FALSE(download(kToken, id).ok());
        EXPECT_TRUE(delete_file(kToken, id).ok()) << "an unknown file is gone already";
        ASSERT_TRUE(rename(kToken, id, "x").ok());
    }
    for (const json& line : logged()) {
        EXPECT_TRUE(line["path"].get<std::string>().starts_with("/files/")) << line;
        // "/files/" takes up positions 0 to 6, so the search from 7 finds a slash only inside the
        // id.
        EXPECT_EQ(line["path"].get<std::string>().find('/', 7), std::string::npos) << line;
    }
    // The slashes become %2F and the dots stay as they are, which leaves one segment that no
    // longer means "go up".
    EXPECT_EQ(logged().at(0)["path"], "/files/..%2Fauth%2Flogout");
    // The service still knows the session: nothing logged it out.
    EXPECT_TRUE(list(kToken).ok());

    // query_value against Python's urllib.parse.quote(s, safe='-._~') on generated strings.
    std::mt19937 random(3);
    // A string of 32-bit characters, so that each index picks one whole code point, whatever its
    // length in UTF-8.
    const std::u32string alphabet = U"aZ09-._~ /?#&=%+!*'();:@$,[]\"\\é日😀\x7f\x01\t";
    json strings = json::array();
    std::vector<std::string> texts;
    for (int i = 0; i < 10'000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int j = 0; j < length; ++j) {
            char32_t c = alphabet[random() % alphabet.size()];
            // About one character in eight comes from A0 to 209F instead, a range below the
            // surrogates.
            if (random() % 8 == 0) c = static_cast<char32_t>(0xA0 + random() % 0x2000);
            // UTF-8 by hand: the alphabet holds no surrogates.
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                // For é, E9: the top bits give C0 | 3 = C3 and the low six 80 | 29 = A9, both in
                // hex.
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                text += static_cast<char>(0xE0 | (c >> 12));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | (c >> 18));
                text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        texts.push_back(text);
        strings.push_back(text);
    }
    // The same strings go to Python as JSON, so control characters, quotes and backslashes reach
    // it unchanged.
    write(dir_ / "strings.json", strings.dump());
    write(dir_ / "quote.py",
          "import json, sys, urllib.parse\n"
          "print(json.dumps([urllib.parse.quote(s, safe='-._~') for s in json.load(open(sys.argv[1], encoding='utf-8'))]))\n");
    const json quoted = json::parse(testing::output_of("/usr/bin/python3 '" + (dir_ / "quote.py").string() + "' '" +
                                                       (dir_ / "strings.json").string() + "'"));
    // Checked first, because the loop below indexes both lists together.
    ASSERT_EQ(quoted.size(), texts.size());
    int differing = 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (query_value(texts[i]) != quoted[i].get<std::string>() && ++differing < 5)
            ADD_FAILURE() << texts[i] << ": " << query_value(texts[i]) << " against " << quoted[i];
    EXPECT_EQ(differing, 0);
}

// One bound both ways: 100 MiB go up and down; more than the largest design that opens is refused before
// anything is sent.
TEST_F(CloudApi, LargeDesignsTravelBothWaysUpToTheLargestThatOpens) {
    // 100 MiB, beyond what a small default body limit in either direction would let through.
    Bytes big(100u << 20);
    std::mt19937 random(5);
    // One random byte in every 4096 makes the blocks differ, so a lost or swapped block would
    // change the digest, and filling the buffer stays quick.
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<std::uint8_t>(random());
    const RemoteFile made = create(kToken, "Big", big).value();
    EXPECT_EQ(made.sha256(), sha256_hex(big));
    EXPECT_EQ(download(kToken, made.id()).value(), big);

    // One byte more than allowed, the smallest size that has to be refused.
    const std::size_t over = largest_design + 1;
    // Reserves the address range without using the memory. That is enough because the refusal
    // depends on the size alone.
    void* mapped = ::mmap(nullptr, over, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const std::span<const std::uint8_t> huge(static_cast<const std::uint8_t*>(mapped), over);
    const std::size_t requests = logged().size();
    const char* refused = "the design is larger than 512 MiB, the largest design file that can be opened";
    EXPECT_EQ(create(kToken, "Huge", huge).error().text, refused);
    EXPECT_EQ(update(kToken, made.id(), made.revision(), huge).error().text, refused);
    // The log was counted before both calls; an equal count afterwards shows that not even a
    // request with an empty body went out.
    EXPECT_EQ(logged().size(), requests) << "nothing was sent";
    ::munmap(mapped, over);

    const net::AgentSettings settings = api_settings();
    EXPECT_EQ(settings.body_limit, largest_design);
    EXPECT_EQ(settings.max_redirects, 0);
    EXPECT_EQ(settings.timeout.count(), 0) << "no limit on a whole transfer";
    EXPECT_EQ(settings.connect_timeout, 15s);
    // Together with the next line: a transfer ends when it stays below 1024 bytes a second for 60
    // s, which takes the place of a limit on the total time.
    EXPECT_EQ(settings.low_speed_bytes_per_second, 1024);
    EXPECT_EQ(settings.low_speed_time, 60s);
}

// A redirect is an answer of its own, not followed elsewhere with the bearer.
TEST_F(CloudApi, ARedirectIsNotFollowed) {
    fault("/files", {{"status", 302}, {"body", ""}});
    // The redirect status itself comes back as a refusal, as any other unexpected status does.
    EXPECT_EQ(list(kToken).error().text, "Olvik answered 302.");
}

// A transfer that stalls ends in the low-speed window (shortened here to 2 s); one that moves slowly but
// steadily is not cut however long it takes (CloudApiLong).
TEST_F(CloudApi, AStalledTransferEndsInTheLowSpeedWindow) {
    net::AgentSettings settings = api_settings();
    // Only the window is shortened; the other settings are those of the real requests. The file is
    // still made through the ordinary agent.
    settings.low_speed_time = 2s;
    const net::Agent quick(settings);
    const RemoteFile made = create(kToken, "Slow", bytes_of("x")).value();
    fault("/files/" + std::string(made.id()), {{"status", 200}, {"body", std::string(10000, 'x')}, {"stall", 20}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(download(kToken, made.id(), quick).ok());
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the window ran its course. The upper one lies far below the
    // normal 60 s, so it was the shortened setting that ended the download.
    EXPECT_GE(took, 2s);
    EXPECT_LT(took, 10s);
}

// The same fixture under a name of its own, so that the slow test can be selected or left out by a
// filter.
class CloudApiLong : public CloudApi {};

TEST_F(CloudApiLong, ASlowSteadyTransferIsNotCut) {
    const RemoteFile made = create(kToken, "Slow", bytes_of("x")).value();
    // 3,500 bytes a second for 35 s: above the low-speed floor, longer than any total limit would allow.
    const std::string slow(3500 * 35, 's');
    // 122,500 bytes at 3,500 a second take 35 s, and the speed stays more than three times above
    // the floor of 1024.
    fault("/files/" + std::string(made.id()), {{"status", 200}, {"body", slow}, {"speed", 3500}});
    const auto start = std::chrono::steady_clock::now();
    const auto got = download(kToken, made.id());
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->size(), slow.size());
    // Shows that the answer really was slow, with 2 s of slack for the service's pacing; an answer
    // sent at once would prove nothing about the limits.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 33s);
}

}  // namespace
}  // namespace olvik::cloud
