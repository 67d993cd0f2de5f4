#pragma once
// The six requests on the organisation's design files in Olvik Cloud: list, download, create, update,
// rename and delete, each to `account::api_url()` with the session token as bearer. Every one blocks
// until it is answered: call them from background work, never on the UI thread.
//
// They go through an agent of their own: no redirects (the service sends none), designs up to the largest
// file that opens either way, a 15 s limit for connecting and a stop when a transfer stays under 1 KiB/s
// for 60 s, but no limit on a whole transfer that keeps moving.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cloud/records.h"
#include "app/net/agent.h"
#include "design-core/base/result.h"

namespace olvik::cloud {

using Bytes = net::Bytes;

// The largest design the requests carry, up or down: the largest design file that opens.
inline constexpr std::uint64_t largest_design = 536870912;

// The agent of the six requests.
net::AgentSettings api_settings();
const net::Agent& api_agent();

// The largest list answer read: it is read as it arrives and only its records are kept, which take less
// memory than their text; a larger one fails as too large.
inline constexpr std::size_t largest_list = largest_design;
// The agent of the list request: the other's settings with answers up to `largest_list`.
const net::Agent& list_agent();

// A failed request's message: the service's own "message" when the body is a JSON object holding it as a
// string, else "Olvik answered {status}.".
std::string error_message(std::uint16_t status, std::span<const std::uint8_t> body);

// `text` as a URL query value or path segment: ASCII letters, digits and "-._~" kept, every other byte of
// its UTF-8 as "%XX" in upper case.
std::string query_value(std::string_view text);

// What the service said to an update it did not take.
enum class Refused {
    Gone,   // 404: the cloud file no longer exists
    Stale,  // 409: the cloud file has another revision than the one sent
};
using Updated = std::variant<RemoteFile, Refused>;

// Why a list, download, create, update or delete request failed, so that the person can be told in plain
// words while the error stream gets `text`: the service could not be reached (`text` is the transport's),
// it refused (`status`, 0 for a design too large to send; `text` its message or "Olvik answered {}."), or
// its answer was no file record (`text` the reader's).
struct Fault {
    enum class Kind { Unreachable, Refused, Unreadable };
    Kind kind = Kind::Refused;
    std::uint16_t status = 0;
    std::string text;
    bool signed_out() const { return kind == Kind::Refused && status == 401; }
    bool operator==(const Fault&) const = default;
};
template <typename T>
using Faulted = design_core::Result<T, Fault>;

Faulted<std::vector<RemoteFile>> list(std::string_view token, const net::Agent& through = list_agent());
Faulted<Bytes> download(std::string_view token, std::string_view id, const net::Agent& through = api_agent());
Faulted<RemoteFile> create(std::string_view token, std::string_view title, std::span<const std::uint8_t> bytes,
                           const net::Agent& through = api_agent());
// Sends `revision` as the precondition ("If-Match" "\"{revision}\"").
Faulted<Updated> update(std::string_view token, std::string_view id, std::int32_t revision,
                        std::span<const std::uint8_t> bytes, const net::Agent& through = api_agent());
// The same two with the design read as it goes out (at most `largest_design` bytes).
Faulted<RemoteFile> create(std::string_view token, std::string_view title, const net::BodySource& body,
                           const net::Agent& through = api_agent());
Faulted<Updated> update(std::string_view token, std::string_view id, std::int32_t revision,
                        const net::BodySource& body, const net::Agent& through = api_agent());
// Every answer counts as done; only a request that could not be carried out fails.
Result<design_core::Unit> rename(std::string_view token, std::string_view id, std::string_view title,
                                 const net::Agent& through = api_agent());
// 204 and 404 (already gone) count as done.
Faulted<design_core::Unit> delete_file(std::string_view token, std::string_view id,
                                       const net::Agent& through = api_agent());

}  // namespace olvik::cloud
