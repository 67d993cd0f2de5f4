#pragma once
// html-driver's `convert` subcommand: the top-level nodes that the import's converter makes of a page.

#include <nlohmann/json.hpp>

#include "design-core/document/parsed_node.h"

namespace design_core::driver {

// {"tag","name","style","attrs","content":{"children"|"text"|"image"|"vector":...},"spans":[...]}, styles
// as CSS text.
nlohmann::ordered_json parsed_node_json(const ParsedNode& node);

// `convert FILE [--page] [--keep-inline]` (argv[0] is "convert"): one JSON line per top-level node.
int run_convert_command(int argc, char** argv);

}  // namespace design_core::driver
