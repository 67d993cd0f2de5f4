#pragma once
// FIXME: stands in for the Paper import's link reading and import (app/paper/link.h and import.h, with
// these names) where they are not built yet: no text is a link. Where they are, the build leaves this
// stand-in out and paste.cpp includes them (src/app/CMakeLists.txt); delete it once they are everywhere.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/documents/window_side.h"
#include "app/editor/editor.h"

namespace olvik::paper {

// A link to one frame of a Paper file.
struct Link {
    std::string file_id;
    std::string node_id;
    bool operator==(const Link&) const = default;
};

std::optional<Link> parse_link(std::string_view text);

}  // namespace olvik::paper

namespace olvik::file {

// Imports the linked frames into the editor's design in the background; reports its own failures.
void import_paper_link(EditorHandle editor, paper::Link link, std::shared_ptr<WindowSide> window);

}  // namespace olvik::file
