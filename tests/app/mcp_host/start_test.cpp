// The host's start: the connection file the stdio bridge reads, the port actually bound, and the texts
// that connect agent clients.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/mcp_host/agent_commands.h"
#include "app/mcp_host/start.h"
#include "app/program/globals.h"
#include "command_output.h"
#include "qt_loop.h"
#include "scratch_dir.h"

namespace olvik::mcp_host {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the test's length.
class Env {
  public:
    // The name is kept as a pointer and not copied, so it must outlive the object; the tests pass
    // string literals.
    Env(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied at once because a later setenv may invalidate the pointer getenv
        // returns.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~Env() {
        // An empty optional means that the variable was not set before, which is restored by
        // unsetting it and not by setting it to an empty text.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds a loopback port until dropped.
struct TakenPort {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    std::uint16_t port = 0;
    TakenPort() {
        // The port stays 0 from the zeroed address, which makes bind choose a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 1);
        // getsockname reads back the port the system chose; it arrives in network byte order,
        // hence ntohs.
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~TakenPort() { ::close(fd); }
};

// The arguments are taken by value, so they live in the coroutine's own frame and not with the
// caller.
async::Task<ToolResult> nothing(std::string, nlohmann::ordered_json) { co_return text("ok"); }

class Start : public testing::QtTest {
  protected:
    // The server is kept in the application's globals and would outlast the test, leaving its port
    // and its agent commands visible to the next one.
    void TearDown() override { Globals::of_app().remove<McpServer>(); }
};

TEST_F(Start, TheConnectionFileIsTheCompactPortObjectWithModeSixHundred) {
    const fs::path config = testing::scratch_dir("mcp-connection");
    Env xdg("XDG_CONFIG_HOME", config.string());
    // A temporary file left by an earlier failed start is replaced.
    fs::create_directories(config / "olvik");
    std::ofstream(config / "olvik" / "mcp-connection.json.tmp") << "left over";
    ASSERT_TRUE(write_connection_file(7331).ok());
    ASSERT_TRUE(write_connection_file(7345).ok());
    // The second write replaces the first, so port 7345 remains and 7331 is gone. The text has no
    // spaces or line end.
    EXPECT_EQ(contents(config / "olvik" / "mcp-connection.json"), R"({"port":7345})");
    EXPECT_FALSE(fs::exists(config / "olvik" / "mcp-connection.json.tmp"));
    struct stat info {};
    ASSERT_EQ(::stat((config / "olvik" / "mcp-connection.json").c_str(), &info), 0);
    // The mask drops the file-type bits from st_mode; 0600 lets the owner read and write and gives
    // others no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::size_t files = 0;
    // Counting the entries also catches a temporary file left under some other name.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(config / "olvik")) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(Start, NoConfigurationFolderWithNeitherVariable) {
    Env xdg("XDG_CONFIG_HOME", std::nullopt);
    Env home("HOME", std::nullopt);
    auto written = write_connection_file(7331);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "no app support folder");

    ::testing::internal::CaptureStderr();
    // The missing folder costs the connection file but not the server: an address is returned, the
    // server is registered, and the reason goes to stderr. The capture surrounds this call alone,
    // so the text can be compared whole.
    const auto address = start_with(0, true, nothing);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(said, "MCP connection file not written; mcp-stdio cannot connect: no app support folder\n");
    EXPECT_NE(Globals::of_app().get<McpServer>(), nullptr);
}

TEST_F(Start, ATakenPortMovesAddressAndFileToTheSameLaterPort) {
    const fs::path config = testing::scratch_dir("mcp-taken");
    Env xdg("XDG_CONFIG_HOME", config.string());
    // Lives until the end of the test, so the port stays occupied while the server looks for
    // another.
    TakenPort taken;
    const auto address = start_with(taken.port, true, nothing);
    ASSERT_TRUE(address.has_value());
    const McpServer* server = Globals::of_app().get<McpServer>();
    ASSERT_NE(server, nullptr);
    // If the taken port were 40000, the server would have to be on one of 40001 to 40009. The
    // address, the connection file and the agent commands must then all show that port and not the
    // one asked for.
    EXPECT_GT(server->port(), taken.port);
    EXPECT_LE(server->port(), taken.port + 9);
    EXPECT_EQ(*address, "http://127.0.0.1:" + std::to_string(server->port()) + "/mcp");
    EXPECT_EQ(contents(config / "olvik" / "mcp-connection.json"), "{\"port\":" + std::to_string(server->port()) + "}");
    EXPECT_EQ(agent_commands()->url, *address);
}

TEST_F(Start, IdentityAndInstructions) {
    const design_mcp::ServerIdentity id = identity();
    EXPECT_EQ(id.name, "olvik");
    EXPECT_EQ(id.version, "0.1.0");
    // Pins the length of the instructions, so an edit that makes them longer or shorter must
    // update this number.
    EXPECT_EQ(id.instructions.size(), 2021u);
    EXPECT_NE(id.instructions.find("pass `document` on every call"), std::string::npos);
    EXPECT_TRUE(id.instructions.starts_with("Olvik is a native design canvas"));
    EXPECT_TRUE(id.instructions.ends_with("the person is told you finished."));
}

TEST(AgentCommands, EveryTextCarriesThePortAndTheQuotedProgram) {
    const AgentCommands commands = agent_commands_for(7332, "/opt/it's/olvik");
    EXPECT_EQ(commands.url, "http://127.0.0.1:7332/mcp");
    EXPECT_EQ(commands.codex, "codex mcp add olvik --url http://127.0.0.1:7332/mcp");
    EXPECT_EQ(commands.claude, "claude mcp add --transport http olvik http://127.0.0.1:7332/mcp");
    EXPECT_EQ(commands.grok, "grok mcp add --transport http olvik http://127.0.0.1:7332/mcp");
    EXPECT_EQ(commands.cursor,
              "{\n  \"mcpServers\": {\n    \"olvik\": {\n      \"url\": \"http://127.0.0.1:7332/mcp\"\n    }\n  }\n}");
    // Inside single quotes a shell cannot escape an apostrophe, so the quote is closed, an escaped
    // apostrophe added and the quote opened again: it's becomes it'\''s.
    EXPECT_EQ(commands.stdio, "'/opt/it'\\''s/olvik' mcp-stdio");
    // `stdio` is left out because its command has no port in it; the bridge takes the port from
    // the connection file.
    for (const std::string* text : {&commands.url, &commands.codex, &commands.claude, &commands.cursor, &commands.grok}) {
        EXPECT_NE(text->find("7332"), std::string::npos) << *text;
    }
    // A shell reads the command back into the program's path and the mode word.
    setenv("OLVIK_STDIO_COMMAND", commands.stdio.c_str(), 1);
    // The command travels in the environment, so the quoting of the outer sh -c text does not
    // touch it. eval then splits it into $1, the path with its apostrophe, and $2, the mode word.
    EXPECT_EQ(testing::output_of("sh -c 'eval \"set -- $OLVIK_STDIO_COMMAND\"; printf \"%s|%s\" \"$1\" \"$2\"'"),
              "/opt/it's/olvik|mcp-stdio");
    unsetenv("OLVIK_STDIO_COMMAND");
    // Without a known program path the bare name is used, which a shell looks up on its PATH.
    EXPECT_EQ(agent_commands_for(1, std::nullopt).stdio, "'olvik' mcp-stdio");
}

TEST_F(Start, NoCommandsWithoutAServer) {
    // Removing the server here keeps the test independent of what ran before it. With none
    // registered, agent_commands gives no value instead of texts with a guessed port.
    Globals::of_app().remove<McpServer>();
    EXPECT_FALSE(agent_commands().has_value());
}

}  // namespace
}  // namespace olvik::mcp_host
