#pragma once
// What agents learn of this machine's fonts: the installed families, as the text system lists them,
// and the family a CSS font-family list renders with through an editor's font resolver.

#include <span>
#include <string>
#include <vector>

#include "app/editor/editor.h"

namespace olvik::mcp_tools {

// The installed family names in the text system's order, as the editor's font resolver knows them.
const std::vector<std::string>& installed_families(const Editor& editor);

// The installed family `families` resolves to; "the system font" for a hidden system face (a name
// starting with ".").
std::string rendered_family(Editor& editor, std::span<const std::string> families);

}  // namespace olvik::mcp_tools
