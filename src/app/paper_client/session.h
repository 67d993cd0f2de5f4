#pragma once
// An MCP client session with the Paper application's local MCP server (streamable HTTP on the loopback
// interface, port 29979): the files open in Paper, a file's design tokens, its selection and a node's
// code, through the tools of tools.h. Every call blocks its thread within the endpoint's time limit;
// answers are bounded in size, and a server that is another user's program is refused.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design-core/base/result.h"

namespace design_mcp {
class McpClient;
}

namespace olvik::paper {

// Where Paper's server listens and how long and how much the program takes from it.
struct Endpoint {
    std::uint16_t port = 29979;
    std::string path = "/mcp";
    // For one exchange: connecting, one request and its whole answer.
    std::chrono::milliseconds timeout{10000};
    std::uint64_t body_limit = std::uint64_t(64) << 20;
};

// The endpoint new sessions use. Tests point it at a fake server.
Endpoint endpoint();
void set_endpoint(Endpoint endpoint);

// A file open in Paper.
struct PaperFile {
    std::string id;
    bool active = false;
};

template <typename T>
using Result = design_core::Result<T, std::string>;

class Session {
public:
    // Opens a session: initialize, then the initialized notification. Fails when Paper is not running,
    // does not answer, answers what is not an MCP server, or its port is another user's. Failures read
    // as the end of "Could not import from Paper: …".
    static Result<std::unique_ptr<Session>> start(const Endpoint& where = endpoint());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The files open in Paper, in Paper's order.
    Result<std::vector<PaperFile>> files();
    // One file's design tokens as style-sheet text of custom properties; none when it has none.
    Result<std::optional<std::string>> theme(const std::string& file_id);
    // The ids of the nodes selected in one file, in Paper's order.
    Result<std::vector<std::string>> selection(const std::string& file_id);
    // One node's code: JSX as Paper writes it (or HTML).
    Result<std::string> frame_code(const std::string& file_id, const std::string& node_id);

private:
    Session(std::unique_ptr<design_mcp::McpClient> client, Endpoint where);

    std::unique_ptr<design_mcp::McpClient> client_;
    Endpoint where_;
};

}  // namespace olvik::paper
