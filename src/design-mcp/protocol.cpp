/*
 * Turns JSON-RPC text into classified messages and writes responses, requests and notifications
 * back as text. Incoming text goes through `parse_json`, which limits nesting, refuses repeated
 * keys and keeps oversized integer ids, and then `classify` sorts the parsed value by its id,
 * method, result and error members. An id too large for 64 bits travels as a binary JSON value
 * holding its digits, and `dump` turns it back into a number. The functions share no mutable
 * state.
 */
#include "design-mcp/protocol.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace design_mcp {

bool is_known_version(std::string_view version) {
    for (auto known : protocol_versions)
        if (known == version) return true;
    return false;
}

// A request that is not a string, such as null or a number, gets the newest version, just as an
// unknown string does.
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
    // Brackets are only counted, not matched: text with unbalanced or mismatched ones can pass
    // here and is left for the parser to refuse. The 65th level open at once is the first to fail.
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that an escaped quote does not end the string and
            // expose brackets inside it to the count.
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

// The text of the number that a message object's top-level "id" member holds, found as the reader
// meets it (the parsed value keeps only a double).
class IdText : public nlohmann::json_sax<ordered_json> {
  public:
    // Stays empty unless the id is a number the parser reports as floating point; integers that
    // fit 64 bits are exact in the parsed value already.
    std::string text;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t& number) override {
        // Depth 1 means directly inside the outermost object, so an "id" nested in params is
        // passed over. `number` is the token as written, for example 18446744073709551616, one
        // more than 64 bits can hold.
        if (depth_ == 1 && at_id_) text = number;
        return value();
    }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ == 1) at_id_ = name == "id";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool value() {
        if (depth_ == 1) at_id_ = false;
        return true;
    }
    bool open() {
        // The container is itself the value of the pending key, so `value` must run before the
        // depth grows; otherwise `at_id_` would still be set on return to depth 1.
        value();
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    int depth_ = 0;
    bool at_id_ = false;
};

// Accepts an optional minus sign and then digits only, so 1.5 and 1e30 fail and such ids remain
// doubles.
bool integer_literal(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Result<ordered_json> parse_json(std::string_view text) {
    if (!nesting_within_limit(text))
        return err("JSON nested deeper than " + std::to_string(max_nesting) + " levels");
    // An object naming a key twice is refused: readers disagree on which of the two counts (nlohmann
    // keeps the last, others the first), so an argument checked in one could act as the other.
    std::vector<std::set<std::string>> keys;
    // Holds the first repeated key. Parsing goes on after it is found, so a syntax error later in
    // the text is reported instead.
    std::optional<std::string> repeated;
    const auto watch = [&](int, ordered_json::parse_event_t event, ordered_json& parsed) {
        switch (event) {
            case ordered_json::parse_event_t::object_start:
                // One set for each open object, innermost last, so the same key in a parent and
                // its child is no repeat.
                keys.emplace_back();
                break;
            case ordered_json::parse_event_t::object_end:
                keys.pop_back();
                break;
            case ordered_json::parse_event_t::key:
                if (!keys.back().insert(parsed.get_ref<const std::string&>()).second && !repeated)
                    repeated = parsed.get_ref<const std::string&>();
                break;
            default:
                break;
        }
        // Returning false would make the parser discard the value; the callback only observes.
        return true;
    };
    ordered_json value;
    try {
        value = ordered_json::parse(text, watch);
    } catch (const ordered_json::exception& e) {
        return err(parse_message(e.what()));
    }
    if (repeated) return err("an object has the key \"" + *repeated + "\" twice");
    // An integer id too large for 64 bits is answered with its own digits, not a rounded double.
    if (auto id = value.find("id"); value.is_object() && id != value.end() && id->is_number_float()) {
        IdText reader;
        ordered_json::sax_parse(text, &reader);
        if (integer_literal(reader.text)) *id = integer_id(reader.text);
    }
    return value;
}

// JSON text has no binary values, so a binary one can stand for these digits without being
// confused with a parsed string or number.
ordered_json integer_id(std::string_view digits) {
    return ordered_json::binary(std::vector<std::uint8_t>(digits.begin(), digits.end()));
}

bool is_id(const ordered_json& id) {
    return id.is_string() || id.is_number() || id.is_binary();
}

Message classify(ordered_json value) {
    Message message;
    auto invalid = [&](std::string fault) {
        message.kind = Message::Kind::Invalid;
        message.fault = std::move(fault);
        // Whatever was already stored goes along: a fault found after the id was accepted still
        // carries that id.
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
    if (has_id && !is_id(*id) && !null_id_error)
        return invalid("\"id\" must be a string or a number");
    // For an error with a null id this stores null, the same value as when the id is absent.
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
        // A method decides the kind before result or error is looked at, so a message with both a
        // method and a result is still a request or notification.
        message.kind = has_id ? Message::Kind::Request : Message::Kind::Notification;
        return message;
    }
    // Exactly one of result and error must be present; both or neither falls through to the fault
    // below.
    if (has_id && has_result != has_error) {
        message.kind = Message::Kind::Response;
        return message;
    }
    return invalid("not a JSON-RPC request, notification or response");
}

std::string dump(const ordered_json& value) {
    // Applies only when the value itself is binary, not to one nested inside an object, which is
    // why `with_id` splices the digits in.
    if (value.is_binary()) return std::string(value.get_binary().begin(), value.get_binary().end());
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

// A message object's text, with its id written by `dump` (which keeps the digits of large integers).
std::string with_id(ordered_json message, const ordered_json& id) {
    if (!id.is_binary()) {
        // The key exists already, so assigning keeps its place after "jsonrpc".
        message["id"] = id;
        return dump(message);
    }
    std::string text = dump(message);
    const std::string placeholder = "\"id\":0";
    // The first match is the placeholder because both callers put "id" straight after "jsonrpc",
    // ahead of any method, params or error text that could contain the same characters.
    text.replace(text.find(placeholder), placeholder.size(), "\"id\":" + dump(id));
    return text;
}

}  // namespace

// `result_json` is copied in unchecked, so it must be one complete JSON value.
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
        {"jsonrpc", "2.0"}, {"id", 0}, {"error", {{"code", code}, {"message", message}}}};
    return with_id(std::move(response), id);
}

std::string request_text(const ordered_json& id, std::string_view method, const ordered_json& params) {
    ordered_json request = {{"jsonrpc", "2.0"}, {"id", 0}, {"method", method}};
    // Null params are left out altogether, since `classify` on the receiving side accepts only an
    // object or an array.
    if (!params.is_null()) request["params"] = params;
    return with_id(std::move(request), id);
}

// Has no "id" member, which is what makes `classify` read it as a notification.
std::string notification_text(std::string_view method, const ordered_json& params) {
    ordered_json notification = {{"jsonrpc", "2.0"}, {"method", method}};
    if (!params.is_null()) notification["params"] = params;
    return dump(notification);
}

}  // namespace design_mcp
