// mcp-test-server [--port N] [--delay-ms MS]: the MCP server with the real catalogue over a scripted tool
// host, for the oracle scripts. Prints "Olvik MCP server: http://127.0.0.1:N/mcp" on stderr and serves
// until its standard input closes or it is killed.
//
// The host answers a text item with the tool's name and a JSON item {"tool": …, "arguments": …};
// `get_screenshot` adds a 1×1 PNG, `get_stats` gives two JSON items, `undo` fails with "scripted
// failure", `redo` throws, and `get_window_screenshot` first waits the delay (default 2000 ms).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "design-mcp/server.h"

namespace {

using namespace design_mcp;

constexpr const char* one_pixel_png =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

class ScriptedHost : public ToolHost {
  public:
    explicit ScriptedHost(int delay_ms) : delay_ms_(delay_ms) {}

    Result<std::vector<ToolContent>> call(const std::string& name, ordered_json arguments) override {
        if (name == "undo") return err(std::string("scripted failure"));
        if (name == "redo") throw std::runtime_error("scripted exception");
        if (name == "get_window_screenshot")
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
        std::vector<ToolContent> items;
        items.push_back(ToolContent::text(name));
        if (name == "get_screenshot") items.push_back(ToolContent::image(one_pixel_png, "image/png"));
        if (name == "get_stats") items.push_back(ToolContent::json({{"first", true}}));
        items.push_back(ToolContent::json({{"tool", name}, {"arguments", std::move(arguments)}}));
        return items;
    }

  private:
    int delay_ms_;
};

}  // namespace

int main(int argc, char** argv) {
    unsigned port = 0;
    int delay_ms = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--delay-ms") == 0)
            delay_ms = std::atoi(argv[i + 1]);
    }
    ServerIdentity identity{"Scripted Olvik tools for tests: every tool answers with its name and arguments.",
                            "olvik", "0.1.0"};
    auto server = HttpServer::start(static_cast<std::uint16_t>(port), identity,
                                    std::make_shared<ScriptedHost>(delay_ms));
    if (!server) {
        std::fprintf(stderr, "MCP server failed to start: %s\n", server.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "Olvik MCP server: http://127.0.0.1:%u/mcp\n", server->port());
    std::fflush(stderr);
    // Serve until standard input ends (the parent closes it or goes away).
    char buffer[256];
    while (std::fread(buffer, 1, sizeof(buffer), stdin) > 0) {
    }
    return 0;
}
