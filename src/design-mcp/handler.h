#pragma once
// Answers MCP requests: the initialize result, the tool list of the catalogue, and tool calls checked
// against their argument schemas and handed to the application's ToolHost.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "design-mcp/protocol.h"
#include "design-mcp/tool_host.h"

namespace design_mcp {

// A validated tool call, ready to run on a thread that may block.
struct ToolCall {
    ordered_json id;
    std::string name;
    ordered_json arguments;
};

class Handler {
  public:
    Handler(std::string instructions, std::string name, std::string version, std::shared_ptr<ToolHost> host);

    // What a message needs: a response to send now, a tool call to run, or nothing (notifications and
    // responses need no reply).
    struct Dispatch {
        std::optional<std::string> response;
        std::optional<ToolCall> call;
    };
    Dispatch dispatch(const Message& message) const;

    // Runs `call` on the calling thread (it may block) and answers it; a throwing host becomes -32603.
    std::string run(ToolCall call) const;
    // The answer to `call` once its host result is known.
    static std::string answer(const ToolCall& call, Result<std::vector<ToolContent>> outcome);

    const std::string& instructions() const { return instructions_; }
    const std::string& name() const { return name_; }
    const std::string& version() const { return version_; }

  private:
    std::string instructions_;
    std::string name_;
    std::string version_;
    std::shared_ptr<ToolHost> host_;
};

// The `tools/list` result of the catalogue as JSON text, built once.
const std::string& tool_list_result();

// The answers that a server gives for the methods it leaves to the protocol's defaults (ping, empty
// prompt and resource lists, an empty completion, -32601 for the rest): nothing for methods it handles.
std::optional<std::string> default_answer(const Message& request);

}  // namespace design_mcp
