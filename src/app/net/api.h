#pragma once
// The two blocking requests for the rest of the program, each under an `HttpPermit` through the shared
// agent: `api` for the cloud service (bearer token, If-Match precondition, every status an ordinary
// answer) and `get_as` for downloads from the web (a status outside 200 to 299 is a failure). Call them
// from background work or a short-lived thread, never on the UI thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/net/agent.h"

namespace olvik::net {

struct ApiBody {
    std::string content_type;
    Bytes bytes{};
    // Sent in place of `bytes` when not empty; the caller keeps what it views alive for the request.
    std::span<const std::uint8_t> view{};
    // Sent in place of both when its `read` is set.
    BodySource source{};
};

struct ApiReply {
    std::uint16_t status = 0;
    Bytes body;
    // The body sink given to `api` refused a piece (see `Request::body_sink`).
    bool sink_stopped = false;
};

// One request to the cloud API. `method` is one of "GET", "PUT", "DELETE", "PATCH" and "POST", exactly.
// The bearer `token` goes into one header line that is wiped when the request is done (libcurl's own copy
// of the line cannot be). With a `sink`, a successful answer's body goes to it as it arrives.
Result<ApiReply, std::string> api(std::string_view method, const std::string& url,
                                  const std::optional<std::string_view>& token = std::nullopt,
                                  const std::optional<std::string>& if_match = std::nullopt,
                                  const std::optional<ApiBody>& body = std::nullopt,
                                  const Agent& through = agent(),
                                  std::function<bool(std::span<const std::uint8_t>)> sink = {});

// One download; a URL starting "//" is fetched over https.
Result<Bytes, std::string> get_as(std::string_view url,
                                  const std::optional<std::string>& user_agent = std::nullopt,
                                  const Agent& through = agent());

// A download with the address it finally came from (after redirects), against which the references
// in a downloaded page or style sheet resolve.
struct Located {
    Bytes body;
    std::string url;
    std::string content_type;  // the answer's Content-Type header; empty without one
};

// `get_as`, keeping the final address.
Result<Located, std::string> get_as_located(std::string_view url,
                                            const std::optional<std::string>& user_agent = std::nullopt,
                                            const Agent& through = agent());

// The standard reason phrase of a status code (RFC 9110 §15), or "<unknown status code>".
std::string_view reason_phrase(std::uint16_t status);

}  // namespace olvik::net
