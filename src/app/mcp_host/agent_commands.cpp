/*
 * Builds the texts that connect agent clients from two facts, the server's port and the path of
 * the running executable. `agent_commands` gathers both and `agent_commands_for` only formats
 * them.
 */
#include "app/mcp_host/agent_commands.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/disk/paths.h"
#include "app/mcp_host/start.h"
#include "app/program/globals.h"

namespace olvik::mcp_host {

namespace {

std::optional<std::string> executable_path() {
    std::string path(4096, '\0');
    // readlink adds no NUL and does not report truncation, so a result that fills all 4096 bytes
    // is taken as cut off and refused.
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || std::size_t(n) >= path.size()) return std::nullopt;
    path.resize(std::size_t(n));
    return path;
}

}  // namespace

std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        // A single-quoted shell string cannot contain a quote, so each one closes the string, adds
        // an escaped quote and opens it again.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

AgentCommands agent_commands_for(std::uint16_t port, std::optional<std::string_view> executable) {
    AgentCommands commands;
    commands.url = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    commands.codex = "codex mcp add olvik --url " + commands.url;
    commands.claude = "claude mcp add --transport http olvik " + commands.url;
    commands.grok = "grok mcp add --transport http olvik " + commands.url;
    const nlohmann::ordered_json snippet{{"mcpServers", {{"olvik", {{"url", commands.url}}}}}};
    try {
        // dump throws on text that is not valid UTF-8; the snippet then stays empty and the other
        // texts are still returned.
        commands.cursor = snippet.dump(2);
    } catch (const nlohmann::json::exception&) {
        commands.cursor.clear();
    }
    commands.stdio = shell_quote(executable ? file::display(*executable) : std::string("olvik")) + " mcp-stdio";
    return commands;
}

std::optional<AgentCommands> agent_commands() {
    const McpServer* server = Globals::of_app().get<McpServer>();
    if (server == nullptr) return std::nullopt;
    const std::optional<std::string> executable = executable_path();
    return agent_commands_for(server->port(),
                              executable ? std::optional<std::string_view>(*executable) : std::nullopt);
}

}  // namespace olvik::mcp_host
