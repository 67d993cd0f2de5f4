#include "design-mcp/protocol.h"

namespace design_mcp {

bool is_known_version(std::string_view version) {
    for (auto known : protocol_versions)
        if (known == version) return true;
    return false;
}

std::string_view negotiate_version(const ordered_json& requested) {
    if (requested.is_string()) {
        const auto& text = requested.get_ref<const std::string&>();
        for (auto known : protocol_versions)
            if (known == text) return known;
    }
    return protocol_versions[0];
}

namespace {

// The deepest nesting of `text`, counted outside strings; stops counting past the limit.
bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_nesting) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::string parse_message(const std::string& what) {
    // nlohmann's texts start with "[json.exception.parse_error.101] "; the rest is the reader's message.
    auto close = what.find("] ");
    return close == std::string::npos ? what : what.substr(close + 2);
}

}  // namespace

Result<ordered_json> parse_json(std::string_view text) {
    if (!nesting_within_limit(text))
        return err("JSON nested deeper than " + std::to_string(max_nesting) + " levels");
    try {
        return ordered_json::parse(text);
    } catch (const ordered_json::exception& e) {
        return err(parse_message(e.what()));
    }
}

Message classify(ordered_json value) {
    Message message;
    auto invalid = [&](std::string fault) {
        message.kind = Message::Kind::Invalid;
        message.fault = std::move(fault);
        return std::move(message);
    };
    if (!value.is_object()) return invalid("a JSON-RPC message must be an object");
    auto version = value.find("jsonrpc");
    if (version == value.end() || *version != "2.0") return invalid("\"jsonrpc\" must be \"2.0\"");
    auto id = value.find("id");
    bool has_id = id != value.end();
    bool has_error = value.contains("error"), has_result = value.contains("result");
    // JSON-RPC 2.0 §5: only an error answering an unreadable request carries a null id.
    bool null_id_error = has_id && id->is_null() && has_error && !has_result && !value.contains("method");
    if (has_id && !id->is_string() && !id->is_number() && !null_id_error)
        return invalid("\"id\" must be a string or a number");
    if (has_id) message.id = *id;
    auto method = value.find("method");
    if (method != value.end()) {
        if (!method->is_string()) return invalid("\"method\" must be a string");
        message.method = method->get<std::string>();
        if (auto params = value.find("params"); params != value.end()) {
            if (!params->is_object() && !params->is_array())
                return invalid("\"params\" must be an object or an array");
            message.params = std::move(*params);
        }
        message.kind = has_id ? Message::Kind::Request : Message::Kind::Notification;
        return message;
    }
    if (has_id && has_result != has_error) {
        message.kind = Message::Kind::Response;
        return message;
    }
    return invalid("not a JSON-RPC request, notification or response");
}

std::string dump(const ordered_json& value) {
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string result_response_text(const ordered_json& id, std::string_view result_json) {
    std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
    out += dump(id);
    out += ",\"result\":";
    out += result_json;
    out += '}';
    return out;
}

std::string result_response(const ordered_json& id, const ordered_json& result) {
    return result_response_text(id, dump(result));
}

std::string error_response(const ordered_json& id, int code, std::string_view message) {
    ordered_json response = {
        {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
    return dump(response);
}

std::string request_text(const ordered_json& id, std::string_view method, const ordered_json& params) {
    ordered_json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null()) request["params"] = params;
    return dump(request);
}

std::string notification_text(std::string_view method, const ordered_json& params) {
    ordered_json notification = {{"jsonrpc", "2.0"}, {"method", method}};
    if (!params.is_null()) notification["params"] = params;
    return dump(notification);
}

}  // namespace design_mcp
