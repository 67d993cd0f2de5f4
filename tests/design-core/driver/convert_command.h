#pragma once
// html-driver's import subcommands: what the import makes of a page, its top-level nodes or all of it.

#include <nlohmann/json.hpp>

#include "design-core/document/parsed_node.h"

namespace design_core::driver {

// {"tag","name","style","attrs","content":{"children"|"text"|"image"|"vector":...},"spans":[...]}, styles
// as CSS text.
nlohmann::ordered_json parsed_node_json(const ParsedNode& node);

// `convert FILE [--page] [--keep-inline]` (argv[0] is "convert"): one JSON line per top-level node of
// the import.
int run_convert_command(int argc, char** argv);
// `import FILE [--page] [--fit-content] [--keep-inline] [--viewport W,H,R] [--dark] [--base DIR]`: the
// whole import result as one JSON line, linked sheets read below the file's folder.
int run_import_command(int argc, char** argv);
// `parse FILE`: what the paste entry point makes of the file, one JSON line per node.
int run_parse_command(int argc, char** argv);
// `store FILE [--page] [--ids]`: a stored form read back into a design (roots on the pages data-page
// names) and written again.
int run_store_command(int argc, char** argv);
// `node FILE --index K [--standalone|--fragment]`: node K of the design (document order, from 0) written
// alone.
int run_node_command(int argc, char** argv);
// `react FILE --index K [--font F] --out DIR`: node K exported as DIR/Name.tsx and DIR/theme.css.
int run_react_command(int argc, char** argv);

}  // namespace design_core::driver
