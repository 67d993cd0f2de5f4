#pragma once
// The program's blocking HTTP agent over libcurl. Every request of the program goes out through the
// shared `agent()` (one connection cache for the process), speaks only http and https (also after a
// redirect), follows up to ten redirects, uses the environment's proxy, ends after a time limit for the
// whole exchange and reads at most 64 MiB of body, counted as the bytes arrive. Statuses 400 to 599 are
// ordinary replies. Blocking: call it off the UI thread, under an `HttpPermit`.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::net {

using design_core::Result;
using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* user_agent = "Olvik/0.1.0";
inline constexpr std::size_t body_limit = 64u * 1024 * 1024;

struct AgentSettings {
    // The whole exchange; zero: no limit.
    std::chrono::milliseconds timeout{30'000};
    // Connecting alone; zero: libcurl's own.
    std::chrono::milliseconds connect_timeout{0};
    // A transfer slower than this many bytes a second for `low_speed_time` stops; zero: never.
    long low_speed_bytes_per_second = 0;
    std::chrono::seconds low_speed_time{0};
    // Zero: a redirect is an ordinary answer, not followed.
    long max_redirects = 10;
    std::size_t body_limit = net::body_limit;
};

// A body read as the request goes out. `read(offset, into)` fills the start of `into` with the body's bytes
// from `offset` on and answers how many (more than zero until all `size` are given); nothing stops the
// request before its body is complete, so the peer never receives a whole request. A request sent again
// (a cached connection found closed) reads again from offset 0.
struct BodySource {
    std::uint64_t size = 0;
    std::function<std::optional<std::size_t>(std::uint64_t offset, std::span<std::uint8_t> into)> read;
};

struct Request {
    std::string method = "GET";
    std::string url;
    // Sent in this order; a "User-Agent" here replaces the agent's own.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent with POST, PUT and PATCH only: `body_view` when it is not empty (no copy; the caller keeps it
    // alive), else `body`.
    Bytes body;
    std::span<const std::uint8_t> body_view;
    // Sent in place of both when its `read` is set.
    BodySource body_source;
    bool has_body = false;
    // Stop at the final status when it is outside 200 to 299, without reading the body.
    bool body_only_on_success = false;
    // When set, the body of an answer with a status from 200 to 299 is handed to it piece by piece as it
    // arrives, within the body limit, and is not kept in `Reply::body`; a false from it ends the transfer
    // there and the reply carries `sink_stopped`. Other statuses keep their body in `Reply::body`.
    std::function<bool(std::span<const std::uint8_t>)> body_sink;
};

struct Reply {
    std::uint16_t status = 0;
    Bytes body;
    std::string url;  // the address the answer finally came from, after redirects
    // The answer's Content-Type header as sent (the last one after redirects); empty without one.
    std::string content_type;
    // The body sink refused a piece: the body was not read to its end.
    bool sink_stopped = false;
};

class Agent {
  public:
    explicit Agent(AgentSettings settings = {});

    // One exchange; a failure carries libcurl's error text.
    Result<Reply, std::string> send(const Request& request) const;

    const AgentSettings& settings() const { return settings_; }

  private:
    AgentSettings settings_;
};

// The shared agent with the default settings, created on first use.
const Agent& agent();

}  // namespace olvik::net
