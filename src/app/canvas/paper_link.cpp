// Nothing once the Paper import itself is built in.
#if !__has_include("app/paper/link.h")
#include "app/canvas/paper_link.h"

namespace olvik::paper {

std::optional<Link> parse_link(std::string_view) {
    return std::nullopt;
}

}  // namespace olvik::paper

namespace olvik::file {

void import_paper_link(EditorHandle, paper::Link, std::shared_ptr<WindowSide>) {}

}  // namespace olvik::file

#endif
