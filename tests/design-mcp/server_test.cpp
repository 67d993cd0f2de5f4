#include "design-mcp/server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <latch>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "support/fake_host.h"
#include "support/raw_http.h"

namespace design_mcp {
namespace {

using namespace std::chrono_literals;
using testing::FakeHost;
using testing::post_mcp;
using testing::raw_exchange;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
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
        // Only the server's own origin passes; a page of another loopback server is refused like any other.
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost:" + std::to_string(port) + "\r\n\r\n", 405,
         "Method Not Allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://127.0.0.1:" + std::to_string(port) + "\r\n\r\n", 405,
         "Method Not Allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://LocalHost:" + std::to_string(port) + "\r\n\r\n", 405,
         "Method Not Allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost:5173\r\n\r\n", 403,
         "Forbidden: Origin header is not allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost\r\n\r\n", 403,
         "Forbidden: Origin header is not allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://127.0.0.1:" + std::to_string(port + 1) + "\r\n\r\n",
         403, "Forbidden: Origin header is not allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: http://[::1]:" + std::to_string(port) + "\r\n\r\n", 403,
         "Forbidden: Origin header is not allowed"},
        {"GET /mcp HTTP/1.1\r\nHost: localhost\r\nOrigin: https://localhost:" + std::to_string(port) + "\r\n\r\n", 403,
         "Forbidden: Origin header is not allowed"},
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
        // RFC 9112 §3.2: two Host lines are refused whatever they name.
        {post_mcp(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", "Host: evil.example\r\n"), 400,
         "Bad Request: Invalid Host header"},
        {post_mcp(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", "Host: localhost\r\n"), 400,
         "Bad Request: Invalid Host header"},
        // An absolute-form target may name only the loopback host, in any letter case of the scheme.
        {"POST http://evil.example/mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", 400,
         "Bad Request: Invalid Host header"},
        {"POST http://evil.example:80/mcp HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400,
         "Bad Request: Invalid Host header"},
        {"POST http://user@localhost/mcp HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 400,
         "Bad Request: Invalid Host header"},
        {"POST https://localhost/mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", 400,
         "Bad Request: Invalid Host header"},
        {"POST http://localhost/mcp HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 0\r\n\r\n", 403,
         "Forbidden: Host header is not allowed"},
        {"POST HTTP://[::1]:7/mcp HTTP/1.1\r\nAccept: application/json, "
         "text/event-stream\r\nContent-Type: application/json\r\n"
         "Content-Length: 40\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}",
         200, R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        // Two Origin lines, even two allowed ones, are refused.
        {post_mcp(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                  "Origin: http://localhost\r\nOrigin: http://evil.example\r\n"),
         403, "Forbidden: Invalid Origin header"},
        {post_mcp(R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                  "Origin: http://localhost\r\nOrigin: http://localhost\r\n"),
         403, "Forbidden: Invalid Origin header"},
    };
    for (const auto& c : cases) {
        auto answer = raw_exchange(port, c.request);
        EXPECT_EQ(answer.status, c.status) << c.request.substr(0, 80);
        EXPECT_EQ(answer.body, c.body) << c.request.substr(0, 80);
    }
    EXPECT_EQ(raw_exchange(port, "DELETE /mcp HTTP/1.1\r\nHost: localhost\r\n\r\n").allow, "POST");
}

// Opens a connection and sends `bytes` on it, leaving it open.
tcp::socket open_connection(asio::io_context& ioc, std::uint16_t port, const std::string& bytes) {
    tcp::socket socket(ioc);
    socket.connect({asio::ip::address_v4::loopback(), port});
    asio::write(socket, asio::buffer(bytes));
    return socket;
}

const std::string health = "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n";
const std::string ping = post_mcp(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");

TEST(HttpServer, MoreThan256BusyConnectionsAreRefused) {
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    asio::io_context ioc;
    // Each of them is in the middle of a request.
    std::vector<tcp::socket> busy;
    for (int i = 0; i < 256; ++i) busy.push_back(open_connection(ioc, server->port(), "GET /health HTTP/1.1\r\n"));
    std::this_thread::sleep_for(50ms);
    auto refused = raw_exchange(server->port(), health);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "Service Unavailable: too many connections");
    // A refused connection holds no slot: one busy connection less lets the next one in at once.
    busy.pop_back();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(raw_exchange(server->port(), health).status, 200);
}

// Past 128 connections, new ones are served while the idle ones are fresh; once an idle connection has
// waited longer than its client was told to keep it (Keep-Alive: timeout=5), it gives its slot to a new
// one, the longest-waiting first.
TEST(HttpServer, IdleConnectionsMakeRoomForNewOnes) {
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    asio::io_context ioc;
    auto answered = [](tcp::socket& socket) {
        char reply[512];
        boost::system::error_code ec;
        std::size_t n = socket.read_some(asio::buffer(reply), ec);
        return std::string(reply, n);
    };
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 128; ++i) {
        idle.push_back(open_connection(ioc, server->port(), health));
        std::string reply = answered(idle.back());
        ASSERT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
        if (i == 0) EXPECT_NE(reply.find("Keep-Alive: timeout=5\r\n"), std::string::npos) << reply;
    }
    auto closed_ones = [&] {
        std::vector<std::size_t> closed;
        for (std::size_t i = 0; i < idle.size(); ++i) {
            idle[i].non_blocking(true);
            char byte;
            boost::system::error_code ec;
            idle[i].read_some(asio::buffer(&byte, 1), ec);
            if (ec == asio::error::eof) closed.push_back(i);
            else EXPECT_EQ(ec, asio::error::would_block) << i;
            idle[i].non_blocking(false);
        }
        return closed;
    };
    // Fresh idle connections: the new ones are served over the cap, and no idle one is closed.
    std::vector<tcp::socket> newer;
    for (int i = 0; i < 3; ++i) {
        newer.push_back(open_connection(ioc, server->port(), ping));
        EXPECT_TRUE(answered(newer.back()).starts_with("HTTP/1.1 200")) << i;
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(closed_ones().empty());
    // Past the hint, each new connection takes the slot of one of the oldest idle ones.
    std::this_thread::sleep_for(5200ms);
    for (int i = 0; i < 3; ++i) {
        newer.push_back(open_connection(ioc, server->port(), ping));
        EXPECT_TRUE(answered(newer.back()).starts_with("HTTP/1.1 200")) << i;
    }
    std::this_thread::sleep_for(100ms);
    std::vector<std::size_t> closed = closed_ones();
    EXPECT_EQ(closed.size(), 3u);
    for (std::size_t i : closed) EXPECT_LT(i, 10u);
    // The newest idle connection still serves its next request.
    asio::write(idle.back(), asio::buffer(health));
    EXPECT_TRUE(answered(idle.back()).starts_with("HTTP/1.1 200"));
}

// 50 clients in one process, each keeping four connections open after its answers as HTTP client
// pools do, at the same time: 200 connections, past the cap of 128, and never a 503.
TEST(HttpServer, FiftyClientsWithKeptConnectionsAreAllServed) {
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    std::atomic<int> served{0}, refused{0};
    std::latch all_answered(50);
    std::vector<std::thread> clients;
    for (int c = 0; c < 50; ++c) {
        clients.emplace_back([&, port = server->port()] {
            asio::io_context ioc;
            std::vector<beast::tcp_stream> kept;
            for (int k = 0; k < 4; ++k) {
                kept.emplace_back(ioc);
                auto& stream = kept.back();
                beast::error_code ec;
                stream.expires_after(5s);
                stream.connect({asio::ip::address_v4::loopback(), port}, ec);
                asio::write(stream, asio::buffer(ping), ec);
                beast::flat_buffer buffer;
                http::response<http::string_body> response;
                http::read(stream, buffer, response, ec);
                if (!ec && response.result_int() == 200) ++served;
                if (!ec && response.result_int() == 503) ++refused;
            }
            // Every client keeps its connections until all have been answered.
            all_answered.arrive_and_wait();
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(served, 200);
}

// Another local user opening 200 idle connections in bursts, again and again, while this user pings:
// the other user's connections are closed at once and hold no slot, so every ping is answered at once.
TEST(HttpServer, AnotherUserCannotLockThisUserOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
    auto server = HttpServer::start(0, identity(), echo_host());
    ASSERT_TRUE(server.ok());
    const std::uint16_t port = server->port();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the forked copy of a threaded process.
        if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0)
            ::_exit(2);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int held[200];
        for (int round = 0; round < 8; ++round) {
            for (int burst = 0; burst < 4; ++burst) {
                for (int i = 0; i < 50; ++i) {
                    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                        ::_exit(3);
                    held[burst * 50 + i] = fd;
                }
                timespec pause{0, 50'000'000};
                ::nanosleep(&pause, nullptr);
            }
            for (int fd : held) ::close(fd);
        }
        ::_exit(0);
    }
    int pings = 0, slow = 0, status = 0;
    std::chrono::steady_clock::duration slowest{};
    while (::waitpid(child, &status, WNOHANG) == 0) {
        auto sent = std::chrono::steady_clock::now();
        auto answer = raw_exchange(port, ping);
        auto took = std::chrono::steady_clock::now() - sent;
        slowest = std::max(slowest, took);
        slow += took >= 100ms;
        ASSERT_EQ(answer.status, 200) << "ping " << pings << ": " << answer.body;
        ++pings;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(pings, 20);
    // Within 100 ms; a loaded test machine may stall a rare one, never for long.
    EXPECT_LE(slow * 10, pings) << slow << " of " << pings << " pings took 100 ms or more";
    EXPECT_LT(slowest, 1s);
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
