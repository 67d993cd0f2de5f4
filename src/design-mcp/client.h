#pragma once
// An MCP client over streamable HTTP (MCP 2025-11-25, Transports: streamable HTTP, client side): each
// message is one POST answered as application/json, as an event stream, or with 202; a session id the
// server gives is kept and resent, and the session is ended with DELETE. Every exchange blocks its
// thread and can be cancelled from another one, which closes its socket. No proxies. Limits are the
// caller's: a deadline per exchange, a bound on an answer's body, and the user whose program the server
// must be.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design-mcp/result.h"

namespace design_mcp {

using ordered_json = nlohmann::ordered_json;

// One exchange in flight; cancel() from any thread closes its connection.
class Exchange {
  public:
    void cancel(std::string reason);
    bool cancelled() const;
    // The JSON-RPC id the client gave the exchange's request, once it is sent.
    std::optional<std::int64_t> request_id() const;

  private:
    friend class McpClient;
    bool attach(int fd);  // false when already cancelled
    void detach();

    mutable std::mutex mutex_;
    int fd_ = -1;
    bool cancelled_ = false;
    std::string reason_;
    std::optional<std::int64_t> request_id_;
};

// The failures the limits give, as the error texts begin.
inline constexpr std::string_view timed_out_error = "Transport timed out";
inline constexpr std::string_view too_large_error = "Transport answer too large";
inline constexpr std::string_view foreign_server_error = "Transport refused: another user's program";

struct ClientLimits {
    // How long one exchange (connecting, the request, its whole answer) may take; zero for no limit. The
    // session's event stream has none: it stays open until closed.
    std::chrono::milliseconds timeout{0};
    // The most bytes one answer's body may have, the session's event stream included.
    std::uint64_t body_limit = std::numeric_limits<std::uint64_t>::max();
    // When set, every connection is checked to end at a socket of this user before anything is sent.
    std::optional<uid_t> server_user;
};

class McpClient {
  public:
    // The endpoint http://host:port/path; host is an IPv4 address.
    McpClient(std::string host, std::uint16_t port, std::string path, ClientLimits limits = {});
    ~McpClient();

    // The handshake (MCP 2025-11-25, Lifecycle): initialize, then notifications/initialized, then the
    // optional GET stream. Answers the server's initialize result.
    Result<ordered_json> initialize(const ordered_json& client_info);

    // One request and its answer's result. Failures read "Mcp error: {code}: {message}[({data})]",
    // "Transport send error: {}", "Transport closed", "Unexpected response type" or
    // "task cancelled for reason {}".
    Result<ordered_json> request(const std::string& method, const ordered_json& params,
                                 Exchange* exchange = nullptr);
    Result<Unit> notify(const std::string& method, const ordered_json& params);

    // Ends the session: closes the GET stream and sends DELETE when the server gave a session id.
    void close();

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace design_mcp
