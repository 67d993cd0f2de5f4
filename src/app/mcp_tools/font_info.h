#pragma once
// The background body of `get_font_family_info`: for each family, the faces Fontconfig has installed
// under that name and the document's own web fonts of that family, each read with FreeType (face and
// PostScript names, weight, italic, variable axes). Nothing is downloaded.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/text/web_font.h"
#include "design-core/base/result.h"

namespace olvik::mcp_tools {

// {"families": [{"family", "installed", "substitute" (only when nothing is installed), "faces"}]}; a
// face is {"source" ("installed" or "document"), "file" (installed only), "index", "family", "style",
// "full_name", "postscript_name", "weight", "italic", "axes": [{"tag", "name", "min", "default", "max"}]}.
design_core::Result<nlohmann::ordered_json, std::string> font_info(std::vector<std::string> families,
                                                                   std::vector<WebFont> web_fonts);

}  // namespace olvik::mcp_tools
