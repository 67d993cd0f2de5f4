#pragma once
// The texts that connect an agent client to the running MCP server: the address, the commands of the
// command-line clients, the Cursor configuration snippet and the stdio command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace olvik::mcp_host {

struct AgentCommands {
    std::string url;
    std::string codex;
    std::string claude;
    std::string cursor;
    std::string grok;
    std::string stdio;
};

// The texts for the running server's port; nothing when the McpServer global is absent.
std::optional<AgentCommands> agent_commands();
// The texts for `port` with the executable at `executable` (nothing: "olvik").
AgentCommands agent_commands_for(std::uint16_t port, std::optional<std::string_view> executable);

// `text` between single quotes for a POSIX shell, each ' written '\''.
std::string shell_quote(std::string_view text);

}  // namespace olvik::mcp_host
