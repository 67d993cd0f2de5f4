#include "design-mcp/tools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace design_mcp::tools {
namespace {

ordered_json args(const char* text) {
    return ordered_json::parse(text);
}

std::string verdict(std::string_view tool, const ordered_json& arguments) {
    auto result = validate_arguments(tool, arguments);
    return result ? "ok" : result.error();
}

std::vector<std::string> keys(const ordered_json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

TEST(ToolCatalogue, OrderAndShape) {
    auto core = definitions();
    auto extra = extra_definitions();
    ASSERT_EQ(core.size(), 25u);
    ASSERT_EQ(extra.size(), 34u);
    ASSERT_EQ(registry::TOOLS.size(), 59u);
    EXPECT_EQ(registry::TOOLS[0].tool.name, "get_document");
    EXPECT_EQ(registry::TOOLS[24].tool.name, "redo");
    EXPECT_EQ(registry::TOOLS[25].tool.name, "find_nodes");
    EXPECT_EQ(registry::TOOLS[58].tool.name, "set_debug_options");
    std::set<std::string> names;
    for (std::size_t i = 0; i < registry::TOOLS.size(); ++i) {
        const auto& entry = registry::TOOLS[i];
        names.insert(entry.tool.name);
        EXPECT_FALSE(entry.tool.title) << entry.tool.name;
        EXPECT_EQ(entry.tool.name, (i < 25 ? core[i] : extra[i - 25])["name"]);
        auto schema = to_json(entry.tool)["inputSchema"];
        auto properties = keys(schema["properties"]);
        ASSERT_GE(properties.size(), 2u);
        EXPECT_EQ(properties[properties.size() - 2], "if_revision");
        EXPECT_EQ(properties.back(), "document");
        EXPECT_EQ(keys(schema).back(), "additionalProperties");
        EXPECT_EQ(schema["additionalProperties"], false);
    }
    EXPECT_EQ(names.size(), 59u);
}

TEST(ToolCatalogue, Annotations) {
    std::vector<std::string> core_read_only, further_read_only, destructive;
    for (std::size_t i = 0; i < registry::TOOLS.size(); ++i) {
        const Tool& tool = registry::TOOLS[i].tool;
        if (!tool.annotations) {
            EXPECT_LT(i, 25u) << tool.name;  // every further tool has annotations
            continue;
        }
        if (tool.annotations->destructive_hint.value_or(false)) destructive.push_back(tool.name);
        if (tool.annotations->read_only_hint.value_or(false))
            (i < 25 ? core_read_only : further_read_only).push_back(tool.name);
        EXPECT_FALSE(tool.annotations->idempotent_hint || tool.annotations->open_world_hint ||
                     tool.annotations->title);
    }
    EXPECT_EQ(core_read_only,
              (std::vector<std::string>{"get_document", "get_tree", "get_selection", "get_node", "get_html",
                                        "get_tokens", "get_screenshot", "get_window_screenshot",
                                        "export_html", "list_fonts", "get_stats"}));
    EXPECT_EQ(further_read_only,
              (std::vector<std::string>{"find_nodes", "get_computed_styles", "list_components",
                                        "list_documents", "get_font_family_info", "list_pages"}));
    EXPECT_EQ(destructive, std::vector<std::string>{"delete_nodes"});
    EXPECT_EQ(to_json(registry::TOOLS.find("delete_nodes")->tool)["annotations"].dump(),
              R"({"destructiveHint":true})");
    EXPECT_FALSE(registry::TOOLS.find("write_html")->tool.annotations);
}

TEST(ToolCatalogue, MemberOrderOfCreateComponent) {
    auto extra = extra_definitions();
    const ordered_json& definition = extra[3];
    EXPECT_EQ(keys(definition),
              (std::vector<std::string>{"name", "description", "inputSchema", "annotations"}));
    EXPECT_EQ(keys(definition["inputSchema"]), (std::vector<std::string>{"type", "properties", "required"}));
    EXPECT_EQ(keys(definition["inputSchema"]["properties"]),
              (std::vector<std::string>{"node_id", "set", "variant"}));
    EXPECT_EQ(definition["annotations"].dump(), R"({"readOnlyHint":false})");
    EXPECT_EQ(
        definition["inputSchema"]["properties"]["variant"].dump(),
        R"({"type":"object","additionalProperties":{"type":"string"},"description":"Variant properties, e.g. {\"state\": \"selected\"}."})");
}

TEST(ToolCatalogue, TextsThatAreEasyToGetWrong) {
    auto core = definitions();
    EXPECT_EQ(core[12]["description"], "Replace the text of a text layer. Use \\n for line breaks.");
    EXPECT_NE(core[6]["description"].get<std::string>().find("brightness\u2026)"), std::string::npos);
    EXPECT_EQ(core[9]["inputSchema"]["properties"]["tokens"]["description"], "Token name \u2192 value.");
    EXPECT_EQ(core[9]["inputSchema"]["properties"]["mode"]["description"],
              "A theme mode such as \"dark\": set the tokens' values in it.");
    EXPECT_EQ(core[18]["inputSchema"]["properties"]["scale"]["description"],
              "Pixel scale, 0.1\u20134 (default 1).");
    EXPECT_EQ(ids_schema("Layers to delete."), core[13]["inputSchema"]["properties"]["node_ids"]);
    EXPECT_EQ(ids_schema("Existing layer IDs.").dump(),
              R"({"type":"array","items":{"type":"string"},"description":"Existing layer IDs."})");
    // Bounds keep the JSON number kinds of the definitions: integers, and three decimals.
    auto capture = extra_definitions()[18]["inputSchema"]["properties"];
    EXPECT_EQ(
        capture["width"].dump(),
        R"({"type":"number","minimum":200,"maximum":4000,"description":"Viewport width (default 1440)."})");
    EXPECT_EQ(capture["scale"].dump(), R"({"type":"number","minimum":0.5,"maximum":2})");
}

// A small value that meets `schema`: its required members only, one element per array.
ordered_json example(const ordered_json& schema) {
    const ordered_json& type = schema["type"].is_array() ? schema["type"][0] : schema["type"];
    if (type == "string") return "x";
    if (type == "boolean") return true;
    if (type == "integer" || type == "number") return schema.value("minimum", ordered_json(1));
    if (type == "array") return ordered_json::array({example(schema["items"])});
    ordered_json object = ordered_json::object();
    for (const auto& name : schema.value("required", ordered_json::array()))
        object[name.get<std::string>()] = example(schema["properties"][name.get<std::string>()]);
    return object;
}

TEST(ToolCatalogue, CommonArgumentsOnEveryTool) {
    for (const auto& entry : registry::TOOLS) {
        const std::string& name = entry.tool.name;
        // Fill in what the tool requires with values of the right kind, then add the common arguments.
        ordered_json base = example(entry.tool.input_schema);
        ASSERT_EQ(verdict(name, base), "ok") << base.dump();
        struct Case {
            const char* member;
            ordered_json value;
            bool ok;
        };
        for (const Case& c :
             {Case{"if_revision", 0, true}, Case{"if_revision", 7, true}, Case{"document", "d2", true},
              Case{"if_revision", -1, false}, Case{"if_revision", 1.5, false}, Case{"document", 2, false}}) {
            ordered_json arguments = base;
            arguments[c.member] = c.value;
            std::string result = verdict(name, arguments);
            if (c.ok)
                EXPECT_EQ(result, "ok") << name << " " << arguments.dump();
            else
                EXPECT_EQ(result.rfind(name + ": /" + c.member + ": ", 0), 0u) << result;
        }
        ordered_json extra = base;
        extra["surprise"] = 1;
        EXPECT_EQ(verdict(name, extra), name + ": (root): unexpected property \"surprise\"");
        EXPECT_EQ(verdict(name, ordered_json::array()), name + ": (root): [] is not of type \"object\"");
    }
}

TEST(ToolCatalogue, Verdicts) {
    struct Case {
        const char* tool;
        const char* arguments;
        const char* verdict;
    };
    const Case cases[] = {
        {"nope", "{}", "unknown tool `nope`"},
        {"Get_Document", "{}", "unknown tool `Get_Document`"},
        {"get_document", "{}", "ok"},
        {"undo", "{}", "ok"},
        {"get_tree", "{}", "ok"},
        {"set_tokens", "{}", "ok"},
        {"export_html", "{}", "ok"},
        {"get_node", "{}", "get_node: (root): \"node_id\" is a required property"},
        {"get_screenshot", R"({"scale": 10})", "ok"},
        {"get_tree", R"({"depth": -1})", "ok"},
        {"select_nodes", R"({"node_ids": []})", "ok"},
        {"write_html", R"({"html": "", "mode": "Append"})",
         "write_html: /mode: \"Append\" is not one of "
         "[\"append\",\"prepend\",\"before\",\"after\",\"replace\"]"},
        {"export_html", R"({"format": "svg"})",
         "export_html: /format: \"svg\" is not one of [\"html\",\"react\"]"},
        {"update_styles", R"({"updates": [{"node_ids": ["n1"], "styles": {"color": 12}}]})",
         "update_styles: /updates/0/styles/color: 12 is not of type \"string\""},
        {"update_styles", R"({"updates": [{"node_ids": ["n1"]}]})",
         "update_styles: /updates/0: \"styles\" is a required property"},
        {"update_styles", R"({"updates": [{"node_ids": ["n1"], "styles": {}, "extra": 1}]})", "ok"},
        {"set_tokens", R"({"tokens": {"--a": 1}})", "set_tokens: /tokens/--a: 1 is not of type \"string\""},
        // Several faults, one message: the first the validator meets.
        {"get_node", R"({"zzz": 1, "node_id": 3})", "get_node: /node_id: 3 is not of type \"string\""},
        // Bounds of the further tools, at, below and above each limit.
        {"batch_edit", R"({"operations": []})", "batch_edit: /operations: [] has fewer than 1 items"},
        {"batch_edit", R"({"operations": [{"tool": "undo", "arguments": {"anything": [1]}}]})", "ok"},
        {"finished_working",
         R"({"summary": "ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"})",
         "ok"},
        {"find_nodes", R"({"limit": 0})", "find_nodes: /limit: 0 is less than the minimum of 1"},
        {"find_nodes", R"({"limit": 1})", "ok"},
        {"find_nodes", R"({"limit": 500})", "ok"},
        {"find_nodes", R"({"limit": 500.0})", "ok"},
        {"find_nodes", R"({"limit": 500.5})", "find_nodes: /limit: 500.5 is not of type \"integer\""},
        {"find_nodes", R"({"limit": 501})", "find_nodes: /limit: 501 is greater than the maximum of 500"},
        {"find_nodes", R"({"offset": -1})", "find_nodes: /offset: -1 is less than the minimum of 0"},
        {"find_nodes", R"({"kind": "Frame"})",
         "find_nodes: /kind: \"Frame\" is not one of [\"frame\",\"text\",\"image\",\"svg\"]"},
        {"capture_url", R"({"url": "u", "width": 199})",
         "capture_url: /width: 199 is less than the minimum of 200"},
        {"capture_url", R"({"url": "u", "width": 199.5})",
         "capture_url: /width: 199.5 is less than the minimum of 200"},
        {"capture_url", R"({"url": "u", "width": 200, "height": 4000})", "ok"},
        {"capture_url", R"({"url": "u", "width": 4000.5})",
         "capture_url: /width: 4000.5 is greater than the maximum of 4000"},
        {"capture_url", R"({"url": "u", "width": 4001})",
         "capture_url: /width: 4001 is greater than the maximum of 4000"},
        {"capture_url", R"({"url": "u", "scale": 0.5})", "ok"},
        {"capture_url", R"({"url": "u", "scale": 2})", "ok"},
        {"capture_url", R"({"url": "u", "scale": 0.49})",
         "capture_url: /scale: 0.49 is less than the minimum of 0.5"},
        {"compare_to_reference", R"({"reference": "r", "threshold": 1.5})",
         "compare_to_reference: /threshold: 1.5 is greater than the maximum of 1"},
        {"compare_to_reference", R"({"reference": "r", "threshold": 1, "scale": 0.1})", "ok"},
        {"set_viewport", R"({"zoom": 0.01})", "set_viewport: /zoom: 0.01 is less than the minimum of 0.02"},
        {"set_viewport", R"({"zoom": 0.02})", "ok"},
        {"set_viewport", R"({"zoom": 64})", "ok"},
        {"set_viewport", R"({"zoom": 64.01})",
         "set_viewport: /zoom: 64.01 is greater than the maximum of 64"},
        {"show_page", R"({"page": 2})", "ok"},
        {"show_page", R"({"page": 2.0})", "ok"},
        {"show_page", R"({"page": "Home"})", "ok"},
        {"show_page", R"({"page": true})", "show_page: /page: true is not of type \"integer\" or \"string\""},
        {"export_image", R"({"format": "jpeg"})",
         "export_image: /format: \"jpeg\" is not one of [\"png\",\"jpg\"]"},
        {"update_nodes", R"({"updates": [{"node_id": "n1", "attributes": {"href": null}}]})", "ok"},
        {"update_nodes", R"({"updates": [{"node_id": "n1", "attributes": {"href": 3}}]})",
         "update_nodes: /updates/0/attributes/href: 3 is not of type \"string\" or \"null\""},
        {"set_texts", R"({"updates": [{"node_id": "n1"}]})",
         "set_texts: /updates/0: \"text\" is a required property"},
        {"set_debug_options", "{}",
         "set_debug_options: (root): \"continuous_redraw\" is a required property"},
        {"open_document", R"({"path": null})", "open_document: /path: null is not of type \"string\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verdict(c.tool, args(c.arguments)), c.verdict) << c.tool << " " << c.arguments;
}

TEST(ToolCatalogue, SummaryLengthLimitCountsCharacters) {
    std::string summary;
    for (int i = 0; i < 200; ++i) summary += "\u00e9";
    EXPECT_EQ(verdict("finished_working", {{"summary", summary}}), "ok");
    summary += "a";
    EXPECT_EQ(verdict("finished_working", {{"summary", summary}}).rfind("finished_working: /summary: ", 0),
              0u);
    ordered_json operations = ordered_json::array();
    for (int i = 0; i < 100; ++i)
        operations.push_back({{"tool", "undo"}, {"arguments", ordered_json::object()}});
    EXPECT_EQ(verdict("batch_edit", {{"operations", operations}}), "ok");
    operations.push_back(operations[0]);
    EXPECT_EQ(verdict("batch_edit", {{"operations", operations}}).rfind("batch_edit: /operations: [{", 0),
              0u);
}

TEST(ToolCatalogue, RegistryIsBuiltOnceAcrossThreads) {
    std::vector<const registry::Entry*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &registry::TOOLS[0]; });
    for (auto& thread : threads) thread.join();
    for (auto* entry : seen) EXPECT_EQ(entry, seen[0]);
}

TEST(ToolCatalogue, ToolRecordConversionChecksMemberTypes) {
    EXPECT_EQ(tool_from_json(args(R"({"name": 1, "inputSchema": {}})")).error(), "`name` must be a string");
    EXPECT_EQ(tool_from_json(args(R"({"name": "a"})")).error(), "`inputSchema` must be an object");
    EXPECT_EQ(
        tool_from_json(args(R"({"name": "a", "inputSchema": {}, "annotations": {"readOnlyHint": "yes"}})"))
            .error(),
        "`readOnlyHint` must be a boolean");
    auto tool = tool_from_json(
        args(R"({"name": "a", "title": "A", "inputSchema": {"type": "object"}, "_meta": {"k": 1}})"));
    ASSERT_TRUE(tool.ok());
    EXPECT_EQ(to_json(*tool).dump(),
              R"({"name":"a","title":"A","inputSchema":{"type":"object"},"_meta":{"k":1}})");
}

TEST(ToolCatalogueDeathTest, AStrayKeywordStopsTheRegistry) {
    EXPECT_DEATH(
        {
            auto schema = JsonSchema::compile(args(R"({"type": "object", "propertes": {}})"));
            if (!schema) invariant_failed("valid tool schema: " + schema.error());
        },
        "valid tool schema: schema /propertes: unsupported keyword \"propertes\"");
}

}  // namespace
}  // namespace design_mcp::tools
