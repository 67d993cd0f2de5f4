#include "design-mcp/server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include <boost/asio.hpp>

#include "support/fake_host.h"
#include "support/raw_http.h"

namespace design_mcp {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;
using testing::post_mcp;
using testing::raw_exchange;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

ServerIdentity identity() {
    return {"Guide.", "olvik", "0.1.0"};
}

std::shared_ptr<FakeHost> echo_host() {
    return std::make_shared<FakeHost>([](const std::string& name, const ordered_json&) {
        return Result<std::vector<ToolContent>>(std::vector<ToolContent>{ToolContent::text(name)});
    });
}

// Holds listeners on `count` consecutive loopback ports from a free range; empty when none was found.
std::vector<tcp::acceptor> hold_ports(asio::io_context& ioc, unsigned first, unsigned count) {
    std::vector<tcp::acceptor> held;
    for (unsigned port = first; port < first + count; ++port) {
        tcp::acceptor acceptor(ioc);
        boost::system::error_code ec;
        tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<std::uint16_t>(port));
        if (acceptor.open(endpoint.protocol(), ec) || acceptor.bind(endpoint, ec) || acceptor.listen(16, ec))
            return {};
        held.push_back(std::move(acceptor));
    }
    return held;
}

// A base port below the ephemeral range whose `count` ports are all free, with them held.
std::pair<unsigned, std::vector<tcp::acceptor>> free_run(asio::io_context& ioc, unsigned count) {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 50; ++attempt) {
        unsigned base = 20000 + random() % 10000;
        auto held = hold_ports(ioc, base, count);
        if (!held.empty()) return std::make_pair(base, std::move(held));
    }
    return std::make_pair(0u, std::vector<tcp::acceptor>());
}

TEST(HttpServer, PortSearchSkipsTakenPorts) {
    asio::io_context ioc;
    auto [base, held] = free_run(ioc, 3);
    ASSERT_NE(base, 0u);
    held.pop_back();  // base and base + 1 stay taken, base + 2 is free
    auto server = HttpServer::start(static_cast<std::uint16_t>(base), identity(), echo_host());
    ASSERT_TRUE(server.ok()) << server.error();
    EXPECT_EQ(server->port(), base + 2);
}

TEST(HttpServer, EveryCandidateTakenIsTheLastError) {
    asio::io_context ioc;
    auto [base, held] = free_run(ioc, 10);
    ASSERT_NE(base, 0u);
    auto server = HttpServer::start(static_cast<std::uint16_t>(base), identity(), echo_host());
    ASSERT_FALSE(server.ok());
    EXPECT_EQ(server.error(), "Address already in use");
    auto top = hold_ports(ioc, 65530, 6);
    if (top.empty()) GTEST_SKIP() << "ports 65530 to 65535 are in use";
    auto at_top = HttpServer::start(65530, identity(), echo_host());
    ASSERT_FALSE(at_top.ok());
    EXPECT_EQ(at_top.error(), "Address already in use");
}

TEST(HttpServer, AnswersOverRawHttp) {
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    auto port = server->port();
    EXPECT_NE(port, 0);
    struct Case {
        std::string request;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"GET /health HTTP/1.1\r\n\r\n", 200, "Olvik MCP server"},
        {"GET /nowhere HTTP/1.1\r\nHost: localhost\r\n\r\n", 404, ""},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\n\r\n", 405, "Method Not Allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403, "Forbidden: Host header is not allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: local\xffhost\r\n\r\n", 400,
         "Bad Request: Invalid Host header encoding"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://evil.example\r\n\r\n", 403,
         "Forbidden: Origin header is not allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost\xc3\r\n\r\n", 403,
         "Forbidden: Invalid Origin header encoding"},
        {"POST http://localhost:1/mcp HTTP/1.1\r\nAccept: application/json, "
         "text/event-stream\r\nContent-Type: application/json\r\n"
         "Content-Length: 40\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}",
         200, R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        {post_mcp(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"undo"}})"), 200,
         R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"undo"}],"isError":false}})"},
        {post_mcp(std::string(65, '[') + std::string(65, ']')), 415,
         "fail to deserialize request body JSON nested deeper than 64 levels"},
        {"GET /health HTTP/1.1\r\nX-Long: " + std::string(17000, 'a') + "\r\n\r\n", 431,
         "Request Header Fields Too Large"},
        {"NONSENSE\r\n\r\n", 400, "Bad Request"},
    };
    for (const auto& c : cases) {
        auto answer = raw_exchange(port, c.request);
        EXPECT_EQ(answer.status, c.status) << c.request.substr(0, 80);
        EXPECT_EQ(answer.body, c.body) << c.request.substr(0, 80);
    }
    EXPECT_EQ(raw_exchange(port, "DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n\r\n").allow, "POST");
}

TEST(HttpServer, MoreThan128ConnectionsAreRefused) {
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    asio::io_context ioc;
    std::vector<tcp::socket> open;
    const std::string health = "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n";
    for (int i = 0; i < 128; ++i) {
        tcp::socket socket(ioc);
        socket.connect({asio::ip::address_v4::loopback(), server->port()});
        asio::write(socket, asio::buffer(health));
        char reply[256];
        ASSERT_GT(socket.read_some(asio::buffer(reply)), 0u);  // served: the connection is counted
        open.push_back(std::move(socket));
    }
    auto refused = raw_exchange(server->port(), health);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "Service Unavailable: too many connections");
    open.pop_back();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(raw_exchange(server->port(), health).status, 200);
}

TEST(HttpServer, DroppingDuringABlockedCallRefusesConnectionsAtOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    bool called = false, release = false;
    auto host = std::make_shared<FakeHost>([&](const std::string&, const ordered_json&) {
        std::unique_lock lock(mutex);
        called = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return Result<std::vector<ToolContent>>(std::vector<ToolContent>{});
    });
    auto started = HttpServer::start(0, identity(), host);
    ASSERT_TRUE(started.ok());
    auto server = std::make_unique<HttpServer>(std::move(started).value());
    auto port = server->port();
    auto call = std::async(std::launch::async, [port] {
        return raw_exchange(
            port, post_mcp(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"undo"}})"));
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return called; }));
    }
    auto dropped_at = std::chrono::steady_clock::now();
    auto drop = std::async(std::launch::async, [&] { server.reset(); });
    // New connections are refused within 100 ms of the drop.
    bool refused = false;
    while (std::chrono::steady_clock::now() - dropped_at < 100ms) {
        asio::io_context ioc;
        tcp::socket socket(ioc);
        boost::system::error_code ec;
        socket.connect({asio::ip::address_v4::loopback(), port}, ec);
        if (ec == asio::error::connection_refused) {
            refused = true;
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(refused);
    // The drop waits at most about a second for the blocked call, then returns.
    EXPECT_EQ(drop.wait_for(2s), std::future_status::ready);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_EQ(call.get().status, 0);    // the abandoned call's connection closed without an answer
    std::this_thread::sleep_for(20ms);  // lets the released call thread finish with the host
}

// Seeded random bytes and mutated requests into the request reader: every exchange ends, and the server
// goes on answering.
TEST(HttpServer, RandomBytesIntoTheRequestReader) {
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    std::mt19937 random(20251125);
    const std::string valid = post_mcp(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_tree","arguments":{"depth":2}}})");
    for (int i = 0; i < 300; ++i) {
        std::string bytes = valid;
        if (i % 3 == 0) {
            bytes.resize(random() % 400);
            for (auto& c : bytes) c = static_cast<char>(random());
        } else {
            for (int m = 1 + random() % 8; m > 0; --m) {
                std::size_t at = random() % bytes.size();
                switch (random() % 3) {
                    case 0:
                        bytes[at] = static_cast<char>(random());
                        break;
                    case 1:
                        bytes.erase(at, 1 + random() % 4);
                        break;
                    default:
                        bytes.insert(at, 1 + random() % 4, "\r\n:{[\"\\\0"[random() % 8]);
                        break;
                }
                if (bytes.empty()) bytes = "x";
            }
        }
        raw_exchange(server->port(), bytes, 2s);
    }
    EXPECT_EQ(raw_exchange(server->port(), "GET /health HTTP/1.1\r\n\r\n").status, 200);
}

}  // namespace
}  // namespace design_mcp
