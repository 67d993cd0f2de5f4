#pragma once
// html-driver's cascade subcommands: the declarations matched for one element, the computed custom
// properties of a declaration text, one var() substitution, the resolved values of a page's elements
// and the node style emitted for resolved values.

namespace design_core::driver {

// `matched FILE --id ID [--pseudo before|after] [--page]` (argv[0] is "matched").
int run_matched_command(int argc, char** argv);
// `custom 'DECLS'`: each declared custom property with its computed value, or null.
int run_custom_command(int argc, char** argv);
// `substitute VALUE [--var NAME=VALUE]...`: the substituted value, or null.
int run_substitute_command(int argc, char** argv);
// `resolve FILE [--page] [--dark] [--id ID]`: per element in document order, its resolved values.
int run_resolve_command(int argc, char** argv);
// `emit TAG 'DECLS' [--page]`: the node style written for the declarations as resolved values.
int run_emit_command(int argc, char** argv);

}  // namespace design_core::driver
