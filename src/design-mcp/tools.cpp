#include "design-mcp/tools.h"

namespace design_mcp::tools {

ordered_json ids_schema(std::string_view description) {
    ordered_json schema = ordered_json::object();
    schema["type"] = "array";
    schema["items"] = {{"type", "string"}};
    schema["description"] = description;
    return schema;
}

std::vector<ordered_json> tool_definitions() {
    std::vector<ordered_json> all = definitions();
    for (auto& definition : extra_definitions()) all.push_back(std::move(definition));
    for (auto& definition : all) {
        ordered_json& schema = definition["inputSchema"];
        schema["additionalProperties"] = false;
        auto properties = schema.find("properties");
        if (properties == schema.end() || !properties->is_object()) continue;
        (*properties)["if_revision"] = {
            {"type", "integer"},
            {"minimum", 0},
            {"description",
             "Reject the call if the document changed since this revision. Read revision from "
             "structuredContent."}};
        (*properties)["document"] = {
            {"type", "string"},
            {"description",
             "Open document to act on, e.g. \"d2\" (see get_document). Defaults to the one in front."}};
    }
    return all;
}

namespace {

Result<std::optional<std::string>> optional_string(const ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::optional<std::string>();
    if (!it->is_string()) return err(std::string("`") + key + "` must be a string");
    return std::optional<std::string>(it->get<std::string>());
}

Result<std::optional<bool>> optional_bool(const ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::optional<bool>();
    if (!it->is_boolean()) return err(std::string("`") + key + "` must be a boolean");
    return std::optional<bool>(it->get<bool>());
}

Result<ToolAnnotations> annotations_from_json(const ordered_json& object) {
    if (!object.is_object()) return err(std::string("`annotations` must be an object"));
    ToolAnnotations annotations;
    auto title = optional_string(object, "title");
    if (!title) return err(std::move(title).error());
    annotations.title = *title;
    struct Hint {
        const char* key;
        std::optional<bool> ToolAnnotations::*member;
    };
    for (Hint hint : {Hint{"readOnlyHint", &ToolAnnotations::read_only_hint},
                      Hint{"destructiveHint", &ToolAnnotations::destructive_hint},
                      Hint{"idempotentHint", &ToolAnnotations::idempotent_hint},
                      Hint{"openWorldHint", &ToolAnnotations::open_world_hint}}) {
        auto value = optional_bool(object, hint.key);
        if (!value) return err(std::move(value).error());
        annotations.*hint.member = *value;
    }
    return annotations;
}

}  // namespace

Result<Tool> tool_from_json(const ordered_json& definition) {
    if (!definition.is_object()) return err(std::string("a tool definition must be an object"));
    Tool tool;
    auto name = definition.find("name");
    if (name == definition.end() || !name->is_string()) return err(std::string("`name` must be a string"));
    tool.name = name->get<std::string>();
    auto title = optional_string(definition, "title");
    if (!title) return err(std::move(title).error());
    tool.title = *title;
    auto description = optional_string(definition, "description");
    if (!description) return err(std::move(description).error());
    tool.description = *description;
    auto input = definition.find("inputSchema");
    if (input == definition.end() || !input->is_object())
        return err(std::string("`inputSchema` must be an object"));
    tool.input_schema = *input;
    if (auto output = definition.find("outputSchema"); output != definition.end()) {
        if (!output->is_object()) return err(std::string("`outputSchema` must be an object"));
        tool.output_schema = *output;
    }
    if (auto annotations = definition.find("annotations"); annotations != definition.end()) {
        auto converted = annotations_from_json(*annotations);
        if (!converted) return err(std::move(converted).error());
        tool.annotations = *converted;
    }
    if (auto icons = definition.find("icons"); icons != definition.end()) {
        if (!icons->is_array()) return err(std::string("`icons` must be an array"));
        tool.icons = *icons;
    }
    if (auto meta = definition.find("_meta"); meta != definition.end()) {
        if (!meta->is_object()) return err(std::string("`_meta` must be an object"));
        tool.meta = *meta;
    }
    return tool;
}

ordered_json to_json(const Tool& tool) {
    ordered_json out = ordered_json::object();
    out["name"] = tool.name;
    if (tool.title) out["title"] = *tool.title;
    if (tool.description) out["description"] = *tool.description;
    out["inputSchema"] = tool.input_schema;
    if (tool.output_schema) out["outputSchema"] = *tool.output_schema;
    if (tool.annotations) {
        ordered_json annotations = ordered_json::object();
        const ToolAnnotations& a = *tool.annotations;
        if (a.title) annotations["title"] = *a.title;
        if (a.read_only_hint) annotations["readOnlyHint"] = *a.read_only_hint;
        if (a.destructive_hint) annotations["destructiveHint"] = *a.destructive_hint;
        if (a.idempotent_hint) annotations["idempotentHint"] = *a.idempotent_hint;
        if (a.open_world_hint) annotations["openWorldHint"] = *a.open_world_hint;
        out["annotations"] = std::move(annotations);
    }
    if (tool.icons) out["icons"] = *tool.icons;
    if (tool.meta) out["_meta"] = *tool.meta;
    return out;
}

namespace registry {

namespace {

std::vector<Entry> build() {
    std::vector<Entry> entries;
    for (const auto& definition : tool_definitions()) {
        auto schema = definition.find("inputSchema");
        auto validator = JsonSchema::compile(schema == definition.end() ? ordered_json() : *schema);
        if (!validator) invariant_failed("valid tool schema: " + validator.error());
        auto tool = tool_from_json(definition);
        if (!tool) invariant_failed("valid SDK tool definition: " + tool.error());
        entries.push_back(Entry{std::move(tool).value(), std::move(validator).value()});
    }
    return entries;
}

}  // namespace

const std::vector<Entry>& Registry::entries() const {
    // A function-local static is initialised once, other threads waiting meanwhile (C++ [stmt.dcl]/4).
    static const std::vector<Entry> entries = build();
    return entries;
}

const Entry* Registry::find(std::string_view name) const {
    for (const auto& entry : entries()) {
        if (entry.tool.name.size() == name.size() && entry.tool.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace registry

Result<Unit> validate_arguments(std::string_view name, const ordered_json& arguments) {
    const registry::Entry* entry = registry::TOOLS.find(name);
    if (!entry) return err("unknown tool `" + std::string(name) + "`");
    if (auto failure = entry->validator.validate(arguments)) return err(entry->tool.name + ": " + *failure);
    return Unit{};
}

}  // namespace design_mcp::tools
