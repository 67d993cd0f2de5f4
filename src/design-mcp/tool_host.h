#pragma once
// What the MCP server hands tool calls to, and the items a tool answers with.

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-mcp/result.h"

namespace design_mcp {

using ordered_json = nlohmann::ordered_json;

// One item of a successful tool result.
struct ToolContent {
    struct Text {
        std::string text;
    };
    struct Image {
        std::string data;  // base64 of the image bytes
        std::string mime_type;
    };
    struct Json {
        ordered_json value;  // becomes the result's structuredContent
    };
    std::variant<Text, Image, Json> item;

    static ToolContent text(std::string text) { return {Text{std::move(text)}}; }
    static ToolContent image(std::string data, std::string mime_type) {
        return {Image{std::move(data), std::move(mime_type)}};
    }
    static ToolContent json(ordered_json value) { return {Json{std::move(value)}}; }
};

// The application's side of tool calls. Called from several threads at once; a call may block.
class ToolHost {
  public:
    virtual ~ToolHost() = default;
    // Runs tool `name` with `arguments` (always an object): the result items, or the error text.
    virtual Result<std::vector<ToolContent>> call(const std::string& name, ordered_json arguments) = 0;
};

}  // namespace design_mcp
