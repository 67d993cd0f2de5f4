#include "design-mcp/bridge.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <boost/asio.hpp>

#include "design-mcp/server.h"
#include "support/fake_host.h"

namespace design_mcp {
namespace {

using testing::FakeHost;

struct ConfigFolder {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("olvik-bridge-test-" + std::to_string(::getpid()));
    ConfigFolder() {
        std::filesystem::create_directories(root / "olvik");
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    ~ConfigFolder() {
        std::filesystem::remove_all(root);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void write(const std::string& text) { std::ofstream(root / "olvik" / "mcp-connection.json") << text; }
};

std::string port_or_error(std::optional<std::string_view> argument) {
    auto port = stdio_bridge_port(argument);
    return port ? std::to_string(*port) : port.error();
}

TEST(StdioBridgePort, FromTheCommandLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"7331", "7331"},
        {"+7331", "7331"},
        {"0", "0"},
        {"65535", "65535"},
        {"65536", "`65536` is not a port"},
        {"-1", "`-1` is not a port"},
        {" 7331", "` 7331` is not a port"},
        {"7331x", "`7331x` is not a port"},
        {"", "`` is not a port"},
        {"++1", "`++1` is not a port"},
    };
    for (const auto& [argument, expected] : cases) EXPECT_EQ(port_or_error(argument), expected) << argument;
}

TEST(StdioBridgePort, FromTheConnectionFile) {
    ConfigFolder folder;
    EXPECT_EQ(port_or_error(std::nullopt), "Olvik is not running; open it first");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"port":7333})", "7333"},
        {R"({"port":7333,"other":1})", "7333"},
        {R"({"port":7333.0})", "connection file has no port"},
        {R"({"port":1e3})", "connection file has no port"},
        {R"({"port":"7333"})", "connection file has no port"},
        {R"({"port":65536})", "connection file has no port"},
        {R"({"port":-1})", "connection file has no port"},
        {R"({})", "connection file has no port"},
        {R"([7333])", "connection file has no port"},
    };
    for (const auto& [text, expected] : cases) {
        folder.write(text);
        EXPECT_EQ(port_or_error(std::nullopt), expected) << text;
    }
    folder.write("{\"port\":");
    EXPECT_EQ(
        port_or_error(std::nullopt).rfind((folder.root / "olvik" / "mcp-connection.json").string() + ": ", 0),
        0u);
}

// The bridge served over pipes against an in-process server.
struct BridgeTest : ::testing::Test {
    std::shared_ptr<FakeHost> host =
        std::make_shared<FakeHost>([](const std::string& name, const ordered_json& arguments) {
            return Result<std::vector<ToolContent>>(std::vector<ToolContent>{
                ToolContent::text(name), ToolContent::json({{"arguments", arguments}})});
        });
    HttpServer server = std::move(HttpServer::start(0, {"Guide.", "olvik", "0.1.0"}, host)).value();

    // Runs the bridge on `input` (lines), ending the input once `answers` lines came back (forwarded
    // requests still open at the end of input are abandoned), and answers its output lines and result.
    std::pair<std::vector<std::string>, Result<Unit>> run(const std::vector<std::string>& input,
                                                          std::size_t answers = 0) {
        std::mutex mutex;
        std::condition_variable grew;
        std::vector<std::string> lines;
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        McpClient peer("127.0.0.1", server.port(), "/mcp");
        auto handshake = peer.initialize({{"name", "test"}, {"version", "0"}});
        EXPECT_TRUE(handshake.ok());
        Bridge bridge(peer, {{"capabilities", (*handshake)["capabilities"]},
                             {"serverInfo", (*handshake)["serverInfo"]}});
        std::thread feeder([&] {
            for (const auto& line : input) {
                std::string text = line + "\n";
                EXPECT_EQ(::write(in[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            }
            std::unique_lock lock(mutex);
            grew.wait_for(lock, std::chrono::seconds(20), [&] { return lines.size() >= answers; });
            ::close(in[1]);
        });
        // Read the answers as they come, so that a full pipe never holds the bridge up.
        std::thread collector([&] {
            LineReader reader(out[0]);
            while (auto line = reader.next()) {
                std::lock_guard lock(mutex);
                lines.push_back(line->text);
                grew.notify_all();
            }
        });
        LineReader reader(in[0]);
        LineWriter writer(out[1]);
        auto result = bridge.serve(reader, writer);
        feeder.join();
        ::close(in[0]);
        ::close(out[1]);
        collector.join();
        ::close(out[0]);
        peer.close();
        return {lines, std::move(result)};
    }
};

TEST_F(BridgeTest, BeforeInitialize) {
    auto [lines, result] = run({R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                                R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
                                R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "not json"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_EQ(lines[1],
              R"({"jsonrpc":"2.0","id":2,"error":{"code":-32600,"message":"expected initialize request"}})");
    EXPECT_EQ(lines[2].rfind(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,)", 0), 0u);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "connection closed: initialize request");
    EXPECT_EQ(host->calls, 0);
}

TEST_F(BridgeTest, ForwardsToolsAndAnswersTheRest) {
    auto [lines, result] = run(
        {
            R"({"jsonrpc":"2.0","id":"i","method":"initialize","params":{"protocolVersion":"2026-07-28"}})",
            std::string(R"({"jsonrpc":"2.0","id":9,"method":"ping","params":{"pad":")") +
                std::string(max_line, 'x') + "\"}}",
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_tree","arguments":{"depth":2}}})",
            R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"nope"}})",
            R"({"jsonrpc":"2.0","id":3,"method":"ping"})",
            R"({"jsonrpc":"2.0","id":4,"method":"prompts/list"})",
            R"({"jsonrpc":"2.0","id":5,"method":"resources/read"})",
            // Ids past 64 bits come back as the digits sent, forwarded or answered here.
            R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"tools/call","params":{"name":"get_tree","arguments":{"depth":1}}})",
            R"({"jsonrpc":"2.0","id":-99999999999999999999,"method":"ping"})",
        },
        9);
    EXPECT_TRUE(result.ok());
    // Forwarded answers come back whenever the instance answers: compare in any order.
    std::vector<std::string> expected = {
        R"({"jsonrpc":"2.0","id":"i","result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{}},"serverInfo":{"name":"olvik","version":"0.1.0"}}})",
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"message longer than 4194304 bytes"}})",
        R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"get_tree"}],"structuredContent":{"arguments":{"depth":2}},"isError":false}})",
        R"({"jsonrpc":"2.0","id":2,"error":{"code":-32603,"message":"Mcp error: -32602: unknown tool `nope`"}})",
        R"({"jsonrpc":"2.0","id":3,"result":{}})",
        R"({"jsonrpc":"2.0","id":4,"result":{"prompts":[]}})",
        R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"resources/read"}})",
        R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"result":{"content":[{"type":"text","text":"get_tree"}],"structuredContent":{"arguments":{"depth":1}},"isError":false}})",
        R"({"jsonrpc":"2.0","id":-99999999999999999999,"result":{}})",
    };
    std::sort(expected.begin(), expected.end());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
}

// Seeded random lines after the handshake: every answer is one JSON-RPC message, and the bridge goes on.
TEST_F(BridgeTest, RandomLines) {
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {R"({"jsonrpc":"2.0")",
                                             R"("id":)",
                                             "1",
                                             R"("x")",
                                             "null",
                                             R"("method":)",
                                             R"("ping")",
                                             R"("tools/list")",
                                             R"("nope")",
                                             R"("params":)",
                                             "{}",
                                             "[",
                                             "]",
                                             "{",
                                             "}",
                                             ",",
                                             ":",
                                             "\"",
                                             "\xff",
                                             "\u0000",
                                             "1e999"};
    std::vector<std::string> input = {
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"};
    for (int i = 0; i < 200; ++i) {
        std::string line;
        for (int n = 1 + random() % 12; n > 0; --n) line += pieces[random() % pieces.size()];
        input.push_back(line);
    }
    input.push_back(R"({"jsonrpc":"2.0","id":"last","method":"ping"})");
    auto [lines, result] = run(input);
    EXPECT_TRUE(result.ok());
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) {
        auto message = ordered_json::parse(line, nullptr, false);
        ASSERT_FALSE(message.is_discarded()) << line;
        EXPECT_EQ(message["jsonrpc"], "2.0");
        EXPECT_TRUE(message.contains("result") != message.contains("error")) << line;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), R"({"jsonrpc":"2.0","id":"last","result":{}})"),
              lines.end());
}

TEST(McpClient, DescribesTransportFailures) {
    // A port nothing listens on: bind one, then let it go.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::address_v4::loopback(), 0});
    auto port = acceptor.local_endpoint().port();
    acceptor.close();
    McpClient client("127.0.0.1", port, "/mcp");
    auto result = client.request("tools/list", nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Transport send error: Connection refused");
    Exchange exchange;
    exchange.cancel("changed my mind");
    EXPECT_EQ(client.request("tools/list", nullptr, &exchange).error(),
              "task cancelled for reason changed my mind");
}

}  // namespace
}  // namespace design_mcp
