#pragma once
// A component (JSX or TSX) rendered to a complete HTML page by the JSX evaluator, the files of its
// project read through ProjectFiles.

#include <string>
#include <string_view>

#include "design-core/base/result.h"

namespace olvik::file {

// The page of the component `source` read from `path`; `fetch` lets its packages, registry items and
// fonts come from the web. A failure the evaluator places reads "{file}:{line}: {error}"; any other reads
// "Could not render {file name}: {error}".
design_core::Result<std::string, std::string> component_html_with(std::string_view source, std::string_view path,
                                                                   bool fetch);

}  // namespace olvik::file
