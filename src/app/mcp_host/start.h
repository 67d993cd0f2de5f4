#pragma once
// The application's side of the MCP server: the server's identity, the tool host that carries calls onto
// the UI thread, the connection file that the stdio bridge reads, and the `McpServer` global.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/mcp_host/channel.h"
#include "design-core/base/result.h"
#include "design-mcp/server.h"

namespace olvik::mcp_host {

// The running server and its call loop, as a global of the application. Dropping it stops the server;
// the call loop goes with it. Absent: the server is not running.
struct McpServer {
    std::shared_ptr<design_mcp::HttpServer> server;
    std::shared_ptr<CallLoop> loop;

    std::uint16_t port() const { return server->port(); }
};

// Name "olvik", version "0.1.0" and the instructions agents read.
design_mcp::ServerIdentity identity();

// The program's configuration folder: "olvik" in $XDG_CONFIG_HOME when that is absolute, else in
// $HOME/.config; nothing without either.
std::optional<std::string> config_folder();

// Writes {"port":N} to mcp-connection.json in the configuration folder, made with its parents when
// missing, through mcp-connection.json.tmp created exclusively with mode 0600 and renamed over it.
design_core::Result<design_core::Unit, std::string> write_connection_file(std::uint16_t port);

// Starts the server on the first free port of ten from `port` with calls routed through `route`, writes
// the connection file when asked, installs the McpServer global and starts the call loop; the address
// "http://127.0.0.1:{port}/mcp". Failures are lines on the error stream; nothing when the server did not
// start. UI thread, at most once per process.
std::optional<std::string> start_with(std::uint16_t port, bool write_connection_file, Route route,
                                      std::chrono::milliseconds timeout = ChannelHost::default_timeout);
// The same with the program's router.
std::optional<std::string> start_with(std::uint16_t port, bool write_connection_file);

}  // namespace olvik::mcp_host
