#pragma once
// JSON-RPC 2.0 messages as MCP carries them (MCP 2025-11-25, Basic protocol), over order-keeping JSON.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design-mcp/result.h"

namespace design_mcp {

using ordered_json = nlohmann::ordered_json;

// JSON-RPC 2.0 §5.1 error codes.
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;

// The deepest nesting of arrays and objects a message may have.
inline constexpr int max_nesting = 64;

// MCP protocol versions this side speaks, newest first (MCP 2025-11-25, Lifecycle: version negotiation).
inline constexpr std::array<std::string_view, 5> protocol_versions = {
    "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05", "2024-10-07"};
bool is_known_version(std::string_view version);
// The version to answer a client that asked for `requested`: its own when known, else the newest.
std::string_view negotiate_version(const ordered_json& requested);

// Parses one JSON text, refusing nesting deeper than max_nesting, invalid UTF-8, numbers beyond a double
// and an object that names a key twice. A message object's
// integer "id" beyond 64 bits is kept as its digits (`integer_id`).
Result<ordered_json> parse_json(std::string_view text);

// An id that is an integer of any size, held as its digits (JSON-RPC leaves ids' size open, and a
// client expects the same number back); `dump` writes the digits.
ordered_json integer_id(std::string_view digits);
// Whether `id` may identify a request: a string or a number.
bool is_id(const ordered_json& id);

// One classified message (JSON-RPC 2.0 §4, §5).
struct Message {
    enum class Kind { Request, Notification, Response, Invalid } kind = Kind::Invalid;
    ordered_json id;      // requests and responses
    std::string method;   // requests and notifications
    ordered_json params;  // requests and notifications; null when absent
    std::string fault;    // why an invalid message is one
};
Message classify(ordered_json value);

// Compact JSON text; invalid UTF-8 in strings is replaced with U+FFFD rather than failing. An
// `integer_id` is written as its digits.
std::string dump(const ordered_json& value);

std::string result_response(const ordered_json& id, const ordered_json& result);
// The same with the result already written as JSON text.
std::string result_response_text(const ordered_json& id, std::string_view result_json);
std::string error_response(const ordered_json& id, int code, std::string_view message);
std::string request_text(const ordered_json& id, std::string_view method, const ordered_json& params);
std::string notification_text(std::string_view method, const ordered_json& params);

}  // namespace design_mcp
