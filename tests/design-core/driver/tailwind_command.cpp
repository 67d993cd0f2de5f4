/*
 * Reads the files named on the command line into memory, hands their texts to the Tailwind
 * compiler in one call and prints the resulting CSS. Arguments are taken from left to right and
 * each file is read as soon as its option is met, so an unreadable file ends the run before a
 * later mistake is noticed. Nothing goes to standard output until the compile has succeeded.
 */
#include "tailwind_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/tailwind/tailwind.h"

namespace design_core::driver {
namespace {

constexpr const char* k_usage = "usage: html-driver tailwind --v4|--v3 [--classes FILE] [--style FILE]... [--script FILE]...";

std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "could not open " << path << ": " << std::strerror(errno) << "\n";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

}  // namespace

int run_tailwind_command(int argc, char** argv) {
    std::optional<tailwind::Mode> mode;
    std::vector<std::string> class_values, styles, scripts;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--v4" || arg == "--v3") {
            // When both flags are given, the later one wins.
            mode = arg == "--v4" ? tailwind::Mode::v4 : tailwind::Mode::v3;
            continue;
        }
        std::vector<std::string>* list = arg == "--classes" ? &class_values
                                         : arg == "--style" ? &styles
                                         : arg == "--script" ? &scripts
                                                             : nullptr;
        // An unknown option and a known option with no value after it both end here, which keeps
        // argv[++i] below argc.
        if (!list || i + 1 >= argc) {
            std::cerr << k_usage << "\n";
            return 1;
        }
        auto text = read_file(argv[++i]);
        if (!text) return 1;
        list->push_back(std::move(*text));
    }
    if (!mode) {
        std::cerr << k_usage << "\n";
        return 1;
    }
    auto css = tailwind::generate(*mode, class_values, styles, scripts);
    if (!css.ok()) {
        std::cerr << "tailwind: " << css.error() << "\n";
        return 1;
    }
    std::cout << *css;
    // Flushing before the check turns a failed write of buffered text into exit code 1.
    return std::cout.flush() ? 0 : 1;
}

}  // namespace design_core::driver
