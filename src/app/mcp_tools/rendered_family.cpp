/*
 * Answers font questions through the editor's font resolver, replacing dot-prefixed family names
 * with a phrase that agents can read.
 */
#include "app/mcp_tools/rendered_family.h"

namespace olvik::mcp_tools {

const std::vector<std::string>& installed_families(const Editor& editor) { return editor.fonts.installed(); }

std::string rendered_family(Editor& editor, std::span<const std::string> families) {
    SharedString family = editor.fonts.family_name(families);
    if (family->starts_with('.')) return "the system font";
    return *family;
}

}  // namespace olvik::mcp_tools
