// mcp-catalog list: the completed catalogue as `tools/list` sends it, one JSON array on one line.
// mcp-catalog validate: for each input line {"tool": name, "arguments": value}, one output line, "ok" or
// the failure text of validate_arguments.
// mcp-catalog schema: for each input line {"schema": …, "instance": …}, "ok", the failure, or
// "compile: " and the compile error.

#include <cstdio>
#include <iostream>
#include <string>

#include "design-mcp/tools.h"

using design_mcp::tools::ordered_json;

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list") {
        ordered_json list = ordered_json::array();
        for (const auto& entry : design_mcp::tools::registry::TOOLS)
            list.push_back(design_mcp::tools::to_json(entry.tool));
        std::cout << list.dump() << '\n';
        return 0;
    }
    if (mode == "validate") {
        std::ios::sync_with_stdio(false);
        std::string line;
        while (std::getline(std::cin, line)) {
            auto input = ordered_json::parse(line, nullptr, false);
            if (input.is_discarded() || !input.is_object() || !input.contains("tool") ||
                !input["tool"].is_string()) {
                std::cout << "bad input line\n";
                continue;
            }
            auto arguments = input.contains("arguments") ? input["arguments"] : ordered_json::object();
            auto verdict = design_mcp::tools::validate_arguments(input["tool"].get<std::string>(), arguments);
            std::cout << (verdict ? std::string("ok") : verdict.error()) << '\n';
        }
        return 0;
    }
    if (mode == "schema") {
        std::string line;
        while (std::getline(std::cin, line)) {
            auto input = ordered_json::parse(line, nullptr, false);
            if (input.is_discarded() || !input.is_object()) {
                std::cout << "bad input line\n";
                continue;
            }
            auto schema = design_mcp::JsonSchema::compile(input["schema"]);
            if (!schema) {
                std::cout << "compile: " << schema.error() << '\n';
                continue;
            }
            auto failure = schema->validate(input["instance"]);
            std::cout << (failure ? *failure : std::string("ok")) << '\n';
        }
        return 0;
    }
    std::fprintf(stderr, "usage: mcp-catalog list | validate | schema\n");
    return 2;
}
