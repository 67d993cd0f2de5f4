#pragma once
// html-driver's `tailwind` subcommand: one compile of the Tailwind CSS compiler host from files.

namespace design_core::driver {

// `tailwind --v4|--v3 [--classes FILE] [--style FILE]... [--script FILE]...` (argv[0] is "tailwind"):
// prints the CSS and returns 0, or prints the error on standard error and returns 1.
int run_tailwind_command(int argc, char** argv);

}  // namespace design_core::driver
