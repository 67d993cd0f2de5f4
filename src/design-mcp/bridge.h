#pragma once
// The stdio bridge: an MCP server on standard input and output that relays an agent's tool traffic to
// the MCP server of the running program on 127.0.0.1.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design-mcp/client.h"
#include "design-mcp/result.h"
#include "design-mcp/stdio.h"

namespace design_mcp {

using ordered_json = nlohmann::ordered_json;

// Serves one stdio client: initialize from `app_info`, tools/list and tools/call forwarded through
// `peer`, everything else answered here.
class Bridge {
  public:
    Bridge(McpClient& peer, ordered_json app_info) : peer_(peer), app_info_(std::move(app_info)) {}

    // Serves until the input ends; fails only when it ends before the client's initialize.
    Result<Unit> serve(LineReader& input, LineWriter& output);

    struct Forwarding;

  private:
    McpClient& peer_;
    ordered_json app_info_;
};

// Relays standard input and output to the program's MCP server on `port` until input ends.
Result<Unit> run_stdio_bridge(std::uint16_t port);

// The port for `mcp-stdio`: the command-line argument when there is one, else the "port" of
// mcp-connection.json in the olvik folder of the user's configuration directory.
Result<std::uint16_t> stdio_bridge_port(std::optional<std::string_view> argument);

// The `mcp-stdio` mode: the port from `argument` or the connection file, then the bridge.
Result<Unit> run_stdio_bridge_mode(std::optional<std::string_view> argument);

}  // namespace design_mcp
