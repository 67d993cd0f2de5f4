#include "app/paper_client/session.h"

#include <unistd.h>

#include <mutex>

#include "app/paper_client/tools.h"
#include "design-mcp/client.h"
#include "design-mcp/protocol.h"

namespace olvik::paper {
namespace {

using design_core::err;
using design_mcp::ordered_json;

std::mutex endpoint_mutex;
Endpoint& current_endpoint() {
    static Endpoint endpoint;
    return endpoint;
}

std::string duration_text(std::chrono::milliseconds timeout) {
    auto ms = timeout.count();
    if (ms % 1000 != 0) return std::to_string(ms) + " ms";
    return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

std::string size_text(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A transport failure of the client in the words of the import's notice.
std::string explained(const std::string& failure, const Endpoint& where, std::string_view tool) {
    const std::string address = "127.0.0.1:" + std::to_string(where.port);
    if (failure == "Transport send error: Connection refused")
        return "Paper is not running (nothing answers on " + address + ")";
    if (starts_with(failure, design_mcp::timed_out_error))
        return "Paper did not answer within " + duration_text(where.timeout);
    if (starts_with(failure, design_mcp::too_large_error))
        return "Paper's answer was larger than " + size_text(where.body_limit);
    if (starts_with(failure, design_mcp::foreign_server_error))
        return "port " + std::to_string(where.port) + " is held by another user's program";
    constexpr std::string_view refused = "Transport refused: ";
    if (starts_with(failure, refused)) return failure.substr(refused.size());
    if (tool.empty()) return "Paper's server on " + address + " failed: " + failure;
    return "Paper's " + std::string(tool) + " failed: " + failure;
}

std::string unreadable(std::string_view tool) {
    return "Paper's answer to " + std::string(tool) + " could not be read";
}

// The texts of a tool result's text items, joined; none when its content is no list.
std::optional<std::string> text_of(const ordered_json& result) {
    auto content = result.find("content");
    if (content == result.end() || !content->is_array()) return std::nullopt;
    std::string text;
    for (const auto& item : *content) {
        if (!item.is_object()) continue;
        // An item whose "type" is no text is not a text item (`value` would throw on it).
        const auto type = item.find("type");
        if (type == item.end() || !type->is_string() || type->get_ref<const std::string&>() != "text") continue;
        auto value = item.find("text");
        if (value == item.end() || !value->is_string()) return std::nullopt;
        text += value->get<std::string>();
    }
    return text;
}

// The JSON a tool answered: its structured content, else its text read as JSON.
std::optional<ordered_json> json_of(const ordered_json& result) {
    auto structured = result.find("structuredContent");
    if (structured != result.end() && structured->is_object()) return *structured;
    auto text = text_of(result);
    if (!text) return std::nullopt;
    auto parsed = design_mcp::parse_json(*text);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

// The list an answer holds: itself, or its first member of these names that is a list.
const ordered_json* list_in(const ordered_json& value, std::initializer_list<const char*> names) {
    if (value.is_array()) return &value;
    if (!value.is_object()) return nullptr;
    for (const char* name : names) {
        auto member = value.find(name);
        if (member != value.end() && member->is_array()) return &*member;
    }
    return nullptr;
}

std::optional<std::string> string_member(const ordered_json& item, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto member = item.find(name);
        if (member != item.end() && member->is_string() && !member->get_ref<const std::string&>().empty())
            return member->get<std::string>();
    }
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    std::size_t start = text.find_first_not_of(space);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(space) - start + 1);
}

// Tokens given as a JSON map of names to values, as custom properties of the root.
std::optional<std::string> sheet_of_map(const ordered_json& map) {
    if (auto css = string_member(map, {"css"})) return css;
    std::string sheet;
    for (const auto& [name, value] : map.items()) {
        std::string text;
        if (value.is_string())
            text = value.get<std::string>();
        else if (value.is_number())
            text = value.dump();
        else
            continue;
        if (name.empty() || text.find_first_of(";{}") != std::string::npos) continue;
        sheet += "  " + (starts_with(name, "--") ? name : "--" + name) + ": " + text + ";\n";
    }
    if (sheet.empty()) return std::nullopt;
    return ":root {\n" + sheet + "}\n";
}

}  // namespace

Endpoint endpoint() {
    std::lock_guard lock(endpoint_mutex);
    return current_endpoint();
}

void set_endpoint(Endpoint endpoint) {
    std::lock_guard lock(endpoint_mutex);
    current_endpoint() = std::move(endpoint);
}

Session::Session(std::unique_ptr<design_mcp::McpClient> client, Endpoint where)
    : client_(std::move(client)), where_(std::move(where)) {}

Session::~Session() { client_->close(); }

Result<std::unique_ptr<Session>> Session::start(const Endpoint& where) {
    design_mcp::ClientLimits limits;
    limits.timeout = where.timeout;
    limits.body_limit = where.body_limit;
    limits.server_user = ::geteuid();
    auto client = std::make_unique<design_mcp::McpClient>("127.0.0.1", where.port, where.path, limits);
    auto handshake = client->initialize({{"name", "olvik"}, {"version", OLVIK_VERSION}});
    if (!handshake) return err(explained(handshake.error(), where, ""));
    return std::unique_ptr<Session>(new Session(std::move(client), where));
}

namespace {

// One tool call as the table shapes it: its result object, or the failure in the notice's words.
Result<ordered_json> call(design_mcp::McpClient& client, const Endpoint& where, Ask ask,
                          std::optional<std::string_view> file_id, std::optional<std::string_view> node_id) {
    const ToolShape& shape = tool_for(ask);
    ordered_json params = {{"name", std::string(shape.tool)}, {"arguments", arguments_for(shape, file_id, node_id)}};
    auto result = client.request("tools/call", params);
    if (!result) return err(explained(result.error(), where, shape.tool));
    if (!result->is_object()) return err(unreadable(shape.tool));
    auto failed = result->find("isError");
    if (failed != result->end() && failed->is_boolean() && failed->get<bool>()) {
        std::string text = text_of(*result).value_or("");
        if (text.size() > 300) text = text.substr(0, 300) + "…";
        return err("Paper's " + std::string(shape.tool) + " failed" + (text.empty() ? "" : ": " + text));
    }
    return std::move(result).value();
}

}  // namespace

Result<std::vector<PaperFile>> Session::files() {
    const std::string_view tool = tool_for(Ask::Files).tool;
    auto result = call(*client_, where_, Ask::Files, std::nullopt, std::nullopt);
    if (!result) return err(std::move(result).error());
    auto json = json_of(*result);
    const ordered_json* list = json ? list_in(*json, {"files", "resources"}) : nullptr;
    if (!list) return err(unreadable(tool));
    std::vector<PaperFile> files;
    for (const auto& item : *list) {
        if (!item.is_object()) return err(unreadable(tool));
        auto id = string_member(item, {"id", "fileId"});
        if (!id) return err(unreadable(tool));
        bool active = false;
        for (const char* name : {"active", "isActive"}) {
            auto flag = item.find(name);
            if (flag != item.end() && flag->is_boolean()) active = active || flag->get<bool>();
        }
        files.push_back({std::move(*id), active});
    }
    return files;
}

Result<std::optional<std::string>> Session::theme(const std::string& file_id) {
    const std::string_view tool = tool_for(Ask::Tokens).tool;
    auto result = call(*client_, where_, Ask::Tokens, file_id, std::nullopt);
    if (!result) return err(std::move(result).error());
    auto text = text_of(*result);
    if (!text) return err(unreadable(tool));
    std::string_view sheet = trimmed(*text);
    if (sheet.empty()) return std::optional<std::string>();
    if (sheet.front() == '{' || sheet.front() == '[') {
        auto parsed = design_mcp::parse_json(sheet);
        if (!parsed || !parsed->is_object()) return err(unreadable(tool));
        return sheet_of_map(*parsed);
    }
    return std::optional<std::string>(std::string(sheet));
}

Result<std::vector<std::string>> Session::selection(const std::string& file_id) {
    const std::string_view tool = tool_for(Ask::Selection).tool;
    auto result = call(*client_, where_, Ask::Selection, file_id, std::nullopt);
    if (!result) return err(std::move(result).error());
    auto json = json_of(*result);
    const ordered_json* list = json ? list_in(*json, {"nodes", "selection", "selectedNodes"}) : nullptr;
    if (!list) return err(unreadable(tool));
    std::vector<std::string> ids;
    for (const auto& item : *list) {
        std::optional<std::string> id;
        if (item.is_string() && !item.get_ref<const std::string&>().empty()) id = item.get<std::string>();
        if (item.is_object()) id = string_member(item, {"id", "nodeId"});
        if (!id) return err(unreadable(tool));
        ids.push_back(std::move(*id));
    }
    return ids;
}

Result<std::string> Session::frame_code(const std::string& file_id, const std::string& node_id) {
    const std::string_view tool = tool_for(Ask::Frame).tool;
    auto result = call(*client_, where_, Ask::Frame, file_id, node_id);
    if (!result) return err(std::move(result).error());
    auto text = text_of(*result);
    if (!text) return err(unreadable(tool));
    if (trimmed(*text).empty()) return err("Paper's " + std::string(tool) + " gave no code for " + node_id);
    return std::move(*text);
}

}  // namespace olvik::paper
