// html-driver: command-line access to the HTML round trip for tests and oracles, one subcommand a run.
#include <cstring>
#include <iostream>

#include "tailwind_command.h"

int main(int argc, char** argv) {
    struct Subcommand {
        const char* name;
        int (*run)(int, char**);
    };
    static const Subcommand subcommands[] = {{"tailwind", design_core::driver::run_tailwind_command}};
    if (argc >= 2) {
        for (const Subcommand& subcommand : subcommands) {
            if (std::strcmp(argv[1], subcommand.name) == 0) return subcommand.run(argc - 1, argv + 1);
        }
    }
    std::cerr << "usage: html-driver <subcommand> ...; subcommands: tailwind\n";
    return 1;
}
