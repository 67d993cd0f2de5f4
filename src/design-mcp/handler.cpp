#include "design-mcp/handler.h"

#include <exception>

#include "design-mcp/tools.h"

namespace design_mcp {

Handler::Handler(std::string instructions, std::string name, std::string version,
                 std::shared_ptr<ToolHost> host)
    : instructions_(std::move(instructions)),
      name_(std::move(name)),
      version_(std::move(version)),
      host_(std::move(host)) {}

const std::string& tool_list_result() {
    static const std::string text = [] {
        ordered_json tools = ordered_json::array();
        for (const auto& entry : tools::registry::TOOLS) tools.push_back(tools::to_json(entry.tool));
        return dump(ordered_json{{"tools", std::move(tools)}});
    }();
    return text;
}

std::optional<std::string> default_answer(const Message& request) {
    const std::string& method = request.method;
    if (method == "ping") return result_response_text(request.id, "{}");
    if (method == "prompts/list") return result_response_text(request.id, R"({"prompts":[]})");
    if (method == "resources/list") return result_response_text(request.id, R"({"resources":[]})");
    if (method == "resources/templates/list")
        return result_response_text(request.id, R"({"resourceTemplates":[]})");
    if (method == "completion/complete")
        return result_response_text(request.id, R"({"completion":{"values":[]}})");
    if (method == "initialize" || method == "tools/list" || method == "tools/call") return std::nullopt;
    return error_response(request.id, method_not_found, method);
}

Handler::Dispatch Handler::dispatch(const Message& message) const {
    if (message.kind != Message::Kind::Request) return {};
    const ordered_json& params = message.params;
    if (message.method == "initialize") {
        // MCP 2025-11-25, Lifecycle: the server answers the client's version when it speaks it.
        if (!params.is_object() || !params.contains("protocolVersion"))
            return {error_response(message.id, invalid_params, "initialize needs a protocolVersion"), {}};
        ordered_json result = {{"protocolVersion", negotiate_version(params["protocolVersion"])},
                               {"capabilities", {{"tools", ordered_json::object()}}},
                               {"serverInfo", {{"name", name_}, {"version", version_}}},
                               {"instructions", instructions_}};
        return {result_response(message.id, result), {}};
    }
    if (message.method == "tools/list") return {result_response_text(message.id, tool_list_result()), {}};
    if (message.method == "tools/call") {
        if (!params.is_object() || !params.contains("name") || !params["name"].is_string())
            return {error_response(message.id, invalid_params, "tools/call needs a tool name"), {}};
        const std::string& name = params["name"].get_ref<const std::string&>();
        const tools::registry::Entry* entry = tools::registry::TOOLS.find(name);
        if (!entry) return {error_response(message.id, invalid_params, "unknown tool `" + name + "`"), {}};
        ordered_json arguments = params.value("arguments", ordered_json::object());
        if (arguments.is_null()) arguments = ordered_json::object();
        if (auto failure = entry->validator.validate(arguments)) {
            ordered_json result = {
                {"content", {{{"type", "text"}, {"text", "Invalid arguments: " + *failure}}}},
                {"isError", true}};
            return {result_response(message.id, result), {}};
        }
        return {{}, ToolCall{message.id, name, std::move(arguments)}};
    }
    return {default_answer(message), {}};
}

std::string Handler::run(ToolCall call) const {
    try {
        auto outcome = host_->call(call.name, std::move(call.arguments));
        return answer(call, std::move(outcome));
    } catch (const std::exception& e) {
        return error_response(call.id, internal_error, std::string("tool call failed: ") + e.what());
    } catch (...) {
        return error_response(call.id, internal_error, "tool call failed");
    }
}

std::string Handler::answer(const ToolCall& call, Result<std::vector<ToolContent>> outcome) {
    if (!outcome) {
        ordered_json result = {{"content", {{{"type", "text"}, {"text", outcome.error()}}}},
                               {"isError", true}};
        return result_response(call.id, result);
    }
    ordered_json content = ordered_json::array();
    std::optional<ordered_json> structured;
    for (auto& item : *outcome) {
        if (auto* text = std::get_if<ToolContent::Text>(&item.item)) {
            content.push_back({{"type", "text"}, {"text", std::move(text->text)}});
        } else if (auto* image = std::get_if<ToolContent::Image>(&item.item)) {
            content.push_back({{"type", "image"},
                               {"data", std::move(image->data)},
                               {"mimeType", std::move(image->mime_type)}});
        } else {
            structured = std::move(std::get<ToolContent::Json>(item.item).value);
        }
    }
    // MCP 2025-11-25, Tools: structuredContent is a JSON object.
    if (structured && !structured->is_object())
        return error_response(call.id, internal_error, "the tool's structured content is not a JSON object");
    ordered_json result = {{"content", std::move(content)}};
    if (structured) result["structuredContent"] = std::move(*structured);
    result["isError"] = false;
    return result_response(call.id, result);
}

}  // namespace design_mcp
