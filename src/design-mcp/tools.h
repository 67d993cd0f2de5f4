#pragma once
// The MCP tool catalogue: the definitions of every tool an agent can call, their argument schemas, and
// the registry of compiled validators that every `tools/call` and every batch operation passes first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-mcp/json_schema.h"
#include "design-mcp/result.h"

namespace design_mcp::tools {

using ordered_json = nlohmann::ordered_json;

// The 25 core tools, in catalogue order.
std::vector<ordered_json> definitions();
// The 34 further tools, in catalogue order.
std::vector<ordered_json> extra_definitions();
// {"type": "array", "items": {"type": "string"}, "description": description}
ordered_json ids_schema(std::string_view description);
// Both lists, core first, each input schema closed and given the common "if_revision" and "document".
std::vector<ordered_json> tool_definitions();

// The MCP tool hints (MCP 2025-11-25, Tool annotations).
struct ToolAnnotations {
    std::optional<std::string> title;
    std::optional<bool> read_only_hint;
    std::optional<bool> destructive_hint;
    std::optional<bool> idempotent_hint;
    std::optional<bool> open_world_hint;
};

// An MCP tool record (MCP 2025-11-25, Tool) as `tools/list` sends it.
struct Tool {
    std::string name;
    std::optional<std::string> title;
    std::optional<std::string> description;
    ordered_json input_schema;
    std::optional<ordered_json> output_schema;
    std::optional<ToolAnnotations> annotations;
    std::optional<ordered_json> icons;
    std::optional<ordered_json> meta;
};

// Converts a definition into a tool record, checking every member's type.
Result<Tool> tool_from_json(const ordered_json& definition);
ordered_json to_json(const Tool& tool);

namespace registry {

struct Entry {
    Tool tool;
    JsonSchema validator;
};

// The process-wide catalogue: built on first use under a one-time guard, read-only afterwards.
class Registry {
  public:
    const std::vector<Entry>& entries() const;
    std::vector<Entry>::const_iterator begin() const { return entries().begin(); }
    std::vector<Entry>::const_iterator end() const { return entries().end(); }
    std::size_t size() const { return entries().size(); }
    const Entry& operator[](std::size_t i) const { return entries()[i]; }
    // The entry whose name equals `name` byte for byte, or null.
    const Entry* find(std::string_view name) const;
};

inline constexpr Registry TOOLS{};

}  // namespace registry

// Validates one call's whole arguments value against the named tool's schema; fails with
// "unknown tool `{name}`" or "{name}: {first failure}".
Result<Unit> validate_arguments(std::string_view name, const ordered_json& arguments);

}  // namespace design_mcp::tools
