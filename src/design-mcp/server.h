#pragma once
// The local MCP endpoint: streamable HTTP (MCP 2025-11-25, Transports) on 127.0.0.1, stateless, answering
// every POST to /mcp with one application/json body, with a liveness text at /health. Connections of
// other local users are answered 403 and closed as they are accepted; at most 128 of this user's are
// served at once, idle keep-alive ones making room for new ones.

#include <cstdint>
#include <memory>
#include <string>

#include "design-mcp/result.h"
#include "design-mcp/tool_host.h"

namespace design_mcp {

// The texts every answer reports about the server.
struct ServerIdentity {
    std::string instructions;
    std::string name;
    std::string version;
};

class HttpServer {
  public:
    // Binds the first free port of `port` to `port` + 9 (never above 65535) on 127.0.0.1 and serves it on
    // the thread "mcp-http"; fails with the operating system's error for the last port tried.
    static Result<HttpServer> start(std::uint16_t port, ServerIdentity identity,
                                    std::shared_ptr<ToolHost> host);

    HttpServer(HttpServer&&) noexcept;
    HttpServer& operator=(HttpServer&&) noexcept;
    // Stops accepting at once, cancels requests in flight and waits at most about a second for the
    // serving thread; tool calls still blocked in the host finish on their own threads.
    ~HttpServer();

    // The port actually bound.
    std::uint16_t port() const;

    struct State;

  private:
    explicit HttpServer(std::shared_ptr<State> state);
    void stop();
    std::shared_ptr<State> state_;
};

}  // namespace design_mcp
