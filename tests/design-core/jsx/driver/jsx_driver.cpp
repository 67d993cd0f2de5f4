// jsx-driver: the JSX evaluator's stages on the command line, for oracles and debugging.
//
//   jsx-driver ast FILE         the syntax tree as ESTree JSON, or the parse failure (status 1)
//   jsx-driver ast FILE FILE... one JSON line per file: {"path","ast"} or {"path","error"}

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/jsx/syntax.h"
#include "design-core/jsx/value.h"
#include "estree.h"

namespace {

namespace jsx = design_core::jsx;

std::optional<std::string> read_input(const std::string& path) {
    if (path == "-") {
        std::ostringstream out;
        out << std::cin.rdbuf();
        return std::cin.bad() ? std::nullopt : std::optional(out.str());
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return text;
}

int ast_command(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "usage: jsx-driver ast FILE...\n";
        return 2;
    }
    if (args.size() == 1) {
        auto text = read_input(args[0]);
        if (!text) {
            std::cerr << "cannot read " << args[0] << "\n";
            return 1;
        }
        auto syntax = jsx::parse(std::move(*text), args[0]);
        if (!syntax) {
            std::cerr << syntax.error() << "\n";
            return 1;
        }
        std::cout << jsx_driver::estree_json((*syntax)->program()) << "\n";
        return 0;
    }
    for (const std::string& path : args) {
        std::string line = "{\"path\":";
        jsx::append_json_string(line, path);
        auto text = read_input(path);
        if (!text) {
            line += ",\"error\":\"cannot read\"}";
        } else if (auto syntax = jsx::parse(std::move(*text), path); !syntax) {
            line += ",\"error\":";
            jsx::append_json_string(line, syntax.error());
            line += "}";
        } else {
            line += ",\"ast\":" + jsx_driver::estree_json((*syntax)->program()) + "}";
        }
        std::cout << line << "\n";
    }
    return 0;
}

struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>&);
};

constexpr Command COMMANDS[] = {
    {"ast", ast_command},
};

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        std::cerr << "usage: jsx-driver COMMAND ARGS...\n";
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : COMMANDS)
        if (c.name == argv[1]) return c.run(args);
    std::cerr << "unknown command " << argv[1] << "\n";
    return 2;
}
