// The client's limits against peers that misbehave below MCP: one that never answers, one that
// answers an endless body, and one that is not this user's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <boost/asio.hpp>

#include "design-mcp/client.h"

namespace design_mcp {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

TEST(McpClientLimits, APeerThatNeverAnswersTimesOut) {
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::address_v4::loopback(), 0});  // listens, never accepts
    ClientLimits limits;
    limits.timeout = 300ms;
    McpClient client("127.0.0.1", acceptor.local_endpoint().port(), "/mcp", limits);
    const auto started = std::chrono::steady_clock::now();
    auto result = client.initialize({{"name", "test"}, {"version", "1"}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Transport timed out after 300 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(McpClientLimits, AnAnswerPastTheBodyLimitIsRefused) {
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::address_v4::loopback(), 0});
    std::thread peer([&] {
        tcp::socket socket(ioc);
        acceptor.accept(socket);
        char request[4096];
        boost::system::error_code ec;
        socket.read_some(asio::buffer(request), ec);
        // A chunked body that goes on for as long as it is read.
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        asio::write(socket, asio::buffer(head), ec);
        const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
        while (!ec) asio::write(socket, asio::buffer(chunk), ec);
    });
    ClientLimits limits;
    limits.timeout = 10s;
    limits.body_limit = 1 << 20;
    McpClient client("127.0.0.1", acceptor.local_endpoint().port(), "/mcp", limits);
    auto result = client.request("tools/list", nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Transport answer too large: more than 1048576 bytes");
    client.close();
    peer.join();
}

TEST(McpClientLimits, AServerOfAnotherUserGetsNothing) {
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::address_v4::loopback(), 0});
    ClientLimits limits;
    limits.timeout = 1s;
    limits.server_user = ::geteuid() + 1;  // the listener is this user's, so it counts as another's
    McpClient client("127.0.0.1", acceptor.local_endpoint().port(), "/mcp", limits);
    auto result = client.request("tools/list", nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(starts_with(result.error(), foreign_server_error)) << result.error();
    // Nothing was sent: the connection waits unaccepted with no bytes in it.
    tcp::socket served(ioc);
    acceptor.accept(served);
    served.non_blocking(true);
    char byte;
    boost::system::error_code ec;
    EXPECT_EQ(served.read_some(asio::buffer(&byte, 1), ec), 0u);
    EXPECT_TRUE(ec == asio::error::would_block || ec == asio::error::eof) << ec.message();
}

}  // namespace
}  // namespace design_mcp
