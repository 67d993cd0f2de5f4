/*
 * Runs the HTTP layer against a test peer that logs the requests it receives and the highest
 * number in flight at once. The blocking calls, get_as and api, run on a thread of their own,
 * while client tasks are started on the test's thread and finish as run_until or run_task turns
 * the event loop. Both ways draw on the same four request permits, and downloads may hold one of
 * two asset permits on top. Permits and worker threads belong to the process rather than to a
 * test, so a test has to let go of what it holds before it ends.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/async/task.h"
#include "app/net/agent.h"
#include "app/net/api.h"
#include "app/net/client.h"
#include "app/net/permits.h"
#include "support/http_peer.h"
#include "support/qt_loop.h"

namespace olvik::net {
namespace {

using namespace std::chrono_literals;
using olvik::testing::HttpPeer;
using olvik::testing::run_task;
using olvik::testing::run_until;

// The blocking calls never run on the UI thread: each test makes them on a thread of its own.
template <typename F>
auto off_ui(F f) {
    // The launch policy forces a new thread, and get() waits for it to finish. That is why the
    // callers' lambdas can capture their locals by reference.
    return std::async(std::launch::async, std::move(f)).get();
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The peer logs headers as name and value arrays. They are kept as a list of pairs, not a map, so
// that order and repeats survive for the tests that compare them.
std::vector<std::pair<std::string, std::string>> headers_of(const nlohmann::json& request) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& header : request["headers"]) headers.emplace_back(header[0], header[1]);
    return headers;
}

// Matches the name with exact case and returns the first hit. A header that was not sent reads as
// an empty string, which the redirect test uses to show that the token is gone.
std::string header(const nlohmann::json& request, const std::string& name) {
    for (const auto& [key, value] : headers_of(request)) {
        if (key == name) return value;
    }
    return "";
}

class Net : public ::testing::Test {
  protected:
    void SetUp() override { olvik::testing::qt_application(); }
    // A member of the fixture, so each test has a peer of its own and starts with an empty log.
    HttpPeer peer;
};

TEST_F(Net, TenClientRequestsWhileTwoApiCallersHoldPermitsStayAtFourInFlight) {
    auto slow_api = [&] { return api("GET", peer.url("/slow/900")); };
    auto first = std::async(std::launch::async, slow_api);
    auto second = std::async(std::launch::async, slow_api);
    // Both blocking calls must have reached the peer before the client starts; from then on two of
    // the four permits are taken for about 900 ms.
    ASSERT_TRUE(run_until([&] { return peer.log()["requests"].size() == 2; }));

    Client client;
    std::vector<async::Task<Result<HttpResponse, std::string>>> tasks;
    int finished = 0;
    for (int i = 0; i < 10; ++i) tasks.push_back(client.send(HttpRequest::get(peer.url("/slow/150"))));
    for (auto& task : tasks) task.start([&] { ++finished; });
    ASSERT_TRUE(run_until([&] { return finished == 10; }));
    for (auto& task : tasks) {
        ASSERT_TRUE(task.result().ok()) << task.result().error();
        EXPECT_EQ(task.result()->status, 200);
        EXPECT_EQ(text(task.result()->body), "ok");
        EXPECT_TRUE(task.result()->headers.empty());
    }
    EXPECT_EQ(first.get()->status, 200);
    EXPECT_EQ(second.get()->status, 200);
    // Two permits are left for the client, so its ten requests go out in pairs, about 5 × 150 =
    // 750 ms in all, while the slow calls still run. A separate limit for the client would push
    // the peak above four.
    EXPECT_EQ(peer.log()["peak"], 4);
}

// The client is held by reference and must outlive the task, while the url is taken by value so
// that the coroutine owns it. The permit is a local of the coroutine: it is held across the
// request and given back when the coroutine ends or is destroyed. A failed request yields 0.
async::Task<int> download_under_permit(const Client& client, std::string url) {
    AssetPermit permit = co_await AssetPermit::acquire();
    auto response = co_await client.send(HttpRequest::get(std::move(url)));
    co_return response ? response->status : 0;
}

TEST_F(Net, ThreeDownloadsUnderAssetPermitsRunTwoAtATime) {
    Client client;
    std::vector<async::Task<int>> downloads;
    int finished = 0;
    for (int i = 0; i < 3; ++i) downloads.push_back(download_under_permit(client, peer.url("/slow/300")));
    for (auto& task : downloads) task.start([&] { ++finished; });
    ASSERT_TRUE(run_until([&] { return finished == 3; }));
    for (auto& task : downloads) EXPECT_EQ(task.result(), 200);
    // The request permits would let the three run together, so a peak of two comes from the asset
    // permits.
    EXPECT_EQ(peer.log()["peak"], 2);
}

TEST_F(Net, DroppingATaskReturnsItsAssetPermit) {
    Client client;
    auto stuck = download_under_permit(client, peer.url("/slow/5000"));
    auto other = download_under_permit(client, peer.url("/slow/5000"));
    stuck.start();
    other.start();
    // Seeing both requests at the peer proves that both asset permits are taken before the third
    // download asks for one.
    ASSERT_TRUE(run_until([&] { return peer.log()["requests"].size() == 2; }));
    auto third = download_under_permit(client, peer.url("/echo"));
    bool third_done = false;
    third.start([&] { third_done = true; });
    // The condition never holds, so this simply runs the loop for 50 ms and gives the third
    // download the chance to start too early.
    run_until([] { return false; }, 50ms);
    EXPECT_FALSE(third_done);  // both tokens are out
    // Destroys the suspended coroutine and its permit with it. The third download can then finish
    // long before the 5-second replies are due.
    stuck.reset();
    ASSERT_TRUE(run_until([&] { return third_done; }));
    EXPECT_EQ(third.result(), 200);
}

TEST_F(Net, BodiesUpToSixtyFourMebibytes) {
    struct Case {
        std::string path;
        bool ok;
    };
    // The limit is inclusive: a body of exactly body_limit bytes passes and one byte more fails.
    // Each size is also asked for with the length=none query, and the outcome must be the same.
    const std::string limit = std::to_string(body_limit), over = std::to_string(body_limit + 1);
    const Case cases[] = {
        {"/bytes/" + limit, true},
        {"/bytes/" + over, false},
        {"/bytes/" + limit + "?length=none", true},
        {"/bytes/" + over + "?length=none", false},
    };
    for (const Case& c : cases) {
        auto got = off_ui([&] { return get_as(peer.url(c.path)); });
        EXPECT_EQ(got.ok(), c.ok) << c.path;
        if (got.ok()) {
            EXPECT_EQ(got->size(), body_limit) << c.path;
        } else {
            EXPECT_EQ(got.error(), peer.url(c.path) + ": response body is larger than 64 MiB");
        }
    }
    // The client has to apply the same limit as the blocking call.
    Client client;
    auto through_client = client.send(HttpRequest::get(peer.url("/bytes/" + over + "?length=none")));
    auto response = run_task(through_client);
    EXPECT_FALSE(response.ok());
}

TEST_F(Net, RedirectsAndSchemes) {
    struct Case {
        std::string url;
        bool ok;
    };
    // Ten redirects are followed and the eleventh is an error. The file and ftp schemes are
    // refused both when asked for directly and when a redirect leads to them.
    const Case cases[] = {
        {peer.url("/redirect/10"), true},
        {peer.url("/redirect/11"), false},
        {peer.url("/to?url=file:///etc/passwd"), false},
        {peer.url("/to?url=ftp://127.0.0.1/x"), false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/", false},
    };
    for (const Case& c : cases) {
        auto got = off_ui([&] { return get_as(c.url); });
        EXPECT_EQ(got.ok(), c.ok) << c.url;
        if (got.ok()) {
            EXPECT_EQ(text(*got), "ok");
        } else {
            // The message opens with the address first asked for, even when a later redirect is
            // what failed.
            EXPECT_TRUE(got.error().starts_with(c.url + ": ")) << got.error();
        }
    }
}

TEST_F(Net, NoTokenReachesAnotherHostAfterARedirect) {
    // The same peer under another host name. Both requests therefore land in one log, while the
    // client sees a change of host.
    const std::string target = peer.url("/echo", "localhost");
    auto reply = off_ui([&] { return api("GET", peer.url("/to?url=" + target), std::string("s3cret")); });
    ASSERT_TRUE(reply.ok()) << reply.error();
    const auto requests = peer.log()["requests"];
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(header(requests[0], "Authorization"), "Bearer s3cret");
    EXPECT_EQ(header(requests[1], "Authorization"), "");
}

TEST_F(Net, FailuresNeverShowTheToken) {
    // Nothing is expected to listen on port 1, so the call fails while it holds a token that could
    // leak into the message.
    auto reply = off_ui([] { return api("POST", "http://127.0.0.1:1/x", std::string("s3cret")); });
    ASSERT_FALSE(reply.ok());
    EXPECT_TRUE(reply.error().starts_with("http://127.0.0.1:1/x: ")) << reply.error();
    EXPECT_EQ(reply.error().find("s3cret"), std::string::npos);
}

TEST_F(Net, SchemeRelativeUrlsAreFetchedOverHttps) {
    const std::string relative = "//127.0.0.1:" + std::to_string(peer.port()) + "/echo";
    auto got = off_ui([&] { return get_as(relative); });
    // The failure is intended: its message shows the address with https filled in, which is what
    // this test is after.
    ASSERT_FALSE(got.ok());  // the peer speaks plain http
    EXPECT_TRUE(got.error().starts_with("https://127.0.0.1:" + std::to_string(peer.port()) + "/echo: "))
        << got.error();
    // Neither of these begins with two slashes, so no scheme is added and the message starts with
    // the text as given. For the empty one that is just the colon.
    for (const std::string url : {"/", ""}) {
        auto short_url = off_ui([&] { return get_as(url); });
        ASSERT_FALSE(short_url.ok());
        EXPECT_TRUE(short_url.error().starts_with(url + ": ")) << short_url.error();
    }
}

TEST_F(Net, ApiWritesSendTheirHeadersInOrder) {
    struct Case {
        std::string method;
        std::optional<std::string> token, if_match;
        std::optional<ApiBody> body;
        std::vector<std::pair<std::string, std::string>> sent;  // the request's own headers, in order
        std::string sent_body;
    };
    // PATCH and POST without a body send an empty JSON object. GET is given a revision and a body
    // but sends neither, and DELETE sends its token but not its revision.
    const Case cases[] = {
        {"PATCH",
         "t1",
         std::nullopt,
         std::nullopt,
         {{"Authorization", "Bearer t1"}, {"Content-Type", "application/json"}},
         "{}"},
        {"PUT",
         "t2",
         "rev-7",
         ApiBody{.content_type = "text/plain", .bytes = Bytes{'h', 'i'}},
         {{"Authorization", "Bearer t2"}, {"If-Match", "rev-7"}, {"Content-Type", "text/plain"}},
         "hi"},
        {"POST",
         std::nullopt,
         "rev-8",
         std::nullopt,
         {{"If-Match", "rev-8"}, {"Content-Type", "application/json"}},
         "{}"},
        {"GET", std::nullopt, "rev-9", ApiBody{.content_type = "text/plain", .bytes = Bytes{'x'}}, {}, ""},
        {"DELETE", "t3", "rev-9", std::nullopt, {{"Authorization", "Bearer t3"}}, ""},
    };
    for (const Case& c : cases) {
        // Empties the log, so the first request in it is the one made by this case.
        peer.reset();
        auto reply = off_ui([&] { return api(c.method, peer.url("/echo"), c.token, c.if_match, c.body); });
        ASSERT_TRUE(reply.ok()) << reply.error();
        const auto request = peer.log()["requests"][0];
        EXPECT_EQ(request["method"], c.method);
        // Keeps the three headers that the call itself sets and leaves out those added on the way,
        // such as User-Agent. Comparing lists also fixes their order.
        std::vector<std::pair<std::string, std::string>> own;
        for (const auto& entry : headers_of(request)) {
            if (entry.first == "Authorization" || entry.first == "If-Match" ||
                entry.first == "Content-Type") {
                own.push_back(entry);
            }
        }
        EXPECT_EQ(own, c.sent) << c.method;
        EXPECT_EQ(request["body"], c.sent_body) << c.method;
        EXPECT_EQ(header(request, "User-Agent"), "Olvik/0.1.0");
    }
}

// Methods are matched with exact case, so `get` is refused like `HEAD` and the empty name. The
// client takes nothing but GET, and its refusal arrives as the task's result. The empty log at the
// end covers both ways in.
TEST_F(Net, UnsupportedMethodsSendNothing) {
    for (const char* method : {"get", "HEAD", ""}) {
        auto reply = off_ui([&] { return api(method, peer.url("/echo")); });
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), std::string("unsupported method ") + method);
    }
    Client client;
    auto posted = client.post_json(peer.url("/echo"), Bytes{'{', '}'});
    auto response = run_task(posted);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "only GET requests are supported");
    EXPECT_TRUE(peer.log()["requests"].empty());
}

// The two calls treat a status differently: get_as turns 404 or 500 into an error with the reason
// phrase, while api succeeds and leaves the status to its caller.
TEST_F(Net, StatusesOfDownloadsAndApiCalls) {
    struct Case {
        int status;
        std::string get_as_message;  // empty: success
    };
    const Case cases[] = {
        {200, ""},
        {204, ""},
        {404, ": HTTP 404 Not Found"},
        {409, ": HTTP 409 Conflict"},
        {500, ": HTTP 500 Internal Server Error"},
        {599, ": HTTP 599 <unknown status code>"},
    };
    for (const Case& c : cases) {
        const std::string url = peer.url("/status/" + std::to_string(c.status));
        auto got = off_ui([&] { return get_as(url); });
        if (c.get_as_message.empty()) {
            EXPECT_TRUE(got.ok()) << url;
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), url + c.get_as_message);
        }
        auto reply = off_ui([&] { return api("GET", url); });
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(reply->status, c.status);
        // HTTP allows no body with a 204, so there is no text to compare.
        if (c.status != 204) {
            EXPECT_EQ(text(reply->body), "status " + std::to_string(c.status));
        }
    }
}

TEST_F(Net, DownloadsSendTheChosenUserAgent) {
    ASSERT_TRUE(off_ui([&] { return get_as(peer.url("/echo")); }).ok());
    ASSERT_TRUE(off_ui([&] { return get_as(peer.url("/echo"), std::string("Mozilla/5.0 Test")); }).ok());
    const auto requests = peer.log()["requests"];
    // Without an argument the program's own agent name is sent; a given one replaces it entirely.
    EXPECT_EQ(header(requests[0], "User-Agent"), "Olvik/0.1.0");
    EXPECT_EQ(header(requests[1], "User-Agent"), "Mozilla/5.0 Test");
}

TEST_F(Net, AStalledServerIsCutAtTheTimeLimit) {
    AgentSettings two_seconds;
    two_seconds.timeout = 2s;
    const Agent quick(two_seconds);
    const auto start = std::chrono::steady_clock::now();
    auto got = off_ui([&] { return get_as(peer.url("/stall"), std::nullopt, quick); });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got.ok());
    // The lower bound shows that the call really waited for its limit and did not fail early, with
    // 100 ms of slack. The upper bound shows that the 2 seconds were used and not the default of
    // 30.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 5s);
}

// The real limit, once: 30 seconds (run with the oracle label).
TEST_F(Net, StalledServerAtTheDefaultLimit) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "a 30-second wait; runs with the oracle label";
    const auto start = std::chrono::steady_clock::now();
    auto got = off_ui([&] { return get_as(peer.url("/stall")); });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got.ok());
    EXPECT_GE(took, 29s);
    EXPECT_LT(took, 34s);
}

TEST_F(Net, AWorkerSkipsAJobWhoseTaskHasGone) {
    // Hold all four request permits so the workers block on them, one job each.
    std::promise<void> release;
    // Shared, because four threads wait on it and one set_value has to wake them together.
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::thread> holders;
    std::atomic<int> held = 0;
    for (int i = 0; i < 4; ++i) {
        holders.emplace_back([&] {
            HttpPermit permit = HttpPermit::acquire();
            ++held;
            // The permit stays in scope while the thread waits here, and goes back when the thread
            // ends.
            released.wait();
        });
    }
    ASSERT_TRUE(run_until([&] { return held == 4; }));
    Client client;
    std::vector<async::Task<Result<HttpResponse, std::string>>> busy;
    int finished = 0;
    // One job for each of the four workers. With the permits gone they all block, so the job sent
    // next has to wait in the queue.
    for (int i = 0; i < 4; ++i) busy.push_back(client.send(HttpRequest::get(peer.url("/echo?busy"))));
    for (auto& task : busy) task.start([&] { ++finished; });
    auto dropped = client.send(HttpRequest::get(peer.url("/echo?dropped")));
    dropped.start();
    // Dropped while its job is still queued, before the permits come back. The worker that later
    // takes the job finds no task behind it.
    dropped.reset();
    // Must come before the joins: the holders wait for this signal, and joining them first would
    // never return.
    release.set_value();
    for (auto& holder : holders) holder.join();
    ASSERT_TRUE(run_until([&] { return finished == 4; }));
    // Leaves the loop running for 100 ms, time for a request that was wrongly sent to show up in
    // the log.
    run_until([] { return false; }, 100ms);
    const auto log = peer.log();
    for (const auto& request : log["requests"]) EXPECT_EQ(request["path"], "/echo?busy");
    EXPECT_EQ(log["requests"].size(), 4u);
}

// Linux lists each thread of the process under this folder, with its name in comm. A thread that
// ends during the walk fails to open or read and is passed over. The names are sorted because
// readdir promises no order.
std::vector<std::string> http_worker_threads() {
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with("olvik-http-")) names.push_back(name);
    }
    closedir(tasks);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Net, WorkerThreadsStartWithTheFirstRequest) {
    // Workers stay once started, so their start can be seen only if no earlier test in this
    // process has used a client.
    if (!http_worker_threads().empty()) GTEST_SKIP() << "an earlier test of this process started the workers";
    ASSERT_TRUE(off_ui([&] { return get_as(peer.url("/echo")); }).ok());
    EXPECT_TRUE(http_worker_threads().empty());  // the blocking calls need no workers
    Client client;
    auto task = client.send(HttpRequest::get(peer.url("/echo")));
    ASSERT_TRUE(run_task(task).ok());
    EXPECT_EQ(http_worker_threads(),
              (std::vector<std::string>{"olvik-http-0", "olvik-http-1", "olvik-http-2", "olvik-http-3"}));
}

// Being in a known class is not enough: 299 counts as a success code but has no standard phrase,
// so it gets the same placeholder as 0.
TEST(NetReasonPhrase, StandardPhrasesAndUnknownCodes) {
    EXPECT_EQ(reason_phrase(404), "Not Found");
    EXPECT_EQ(reason_phrase(413), "Content Too Large");
    EXPECT_EQ(reason_phrase(308), "Permanent Redirect");
    EXPECT_EQ(reason_phrase(299), "<unknown status code>");
    EXPECT_EQ(reason_phrase(0), "<unknown status code>");
}

}  // namespace
}  // namespace olvik::net
