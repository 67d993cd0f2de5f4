#pragma once
// html-driver's cascade subcommands: the declarations matched for one element, the computed custom
// properties of a declaration text, and one var() substitution.

namespace design_core::driver {

// `matched FILE --id ID [--pseudo before|after] [--page]` (argv[0] is "matched").
int run_matched_command(int argc, char** argv);
// `custom 'DECLS'`: each declared custom property with its computed value, or null.
int run_custom_command(int argc, char** argv);
// `substitute VALUE [--var NAME=VALUE]...`: the substituted value, or null.
int run_substitute_command(int argc, char** argv);

}  // namespace design_core::driver
