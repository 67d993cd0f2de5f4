#pragma once
// The agent connection dialog: whether the built-in MCP server is listening and at which address, the
// exact command or configuration snippet for Claude Code, Codex, Cursor, Grok or any MCP client, and
// three prompts to try, each copied with one click. Opened from Connect Agent…, the welcome and the
// inspector. Its content follows the `McpServer` global and the chosen client while it is open.

#include <functional>
#include <optional>

#include "app/kit/window_root.h"
#include "app/mcp_host/agent_commands.h"

namespace olvik::workspace {

// The index of the chosen client (0 Claude Code … 4 Any MCP client), one for the whole process, written
// only by a click on a client row; read through `agent_tab`. UI thread only.
extern unsigned AGENT_TAB;
// AGENT_TAB clamped to 4.
unsigned agent_tab();

// Where the dialog reads the server's texts: `mcp_host::agent_commands` unless a test gives another.
using AgentCommandsSource = std::function<std::optional<mcp_host::AgentCommands>()>;

// Opens the dialog in `window` ("mcp-dialog", titled "Work with an agent", 760 px, raised surface).
kit::DialogHandle show_mcp_dialog(kit::WindowRoot& window, AgentCommandsSource source = {});

}  // namespace olvik::workspace
