#include "app/canvas/paper_link.h"

namespace olvik::paper {

std::optional<Link> parse_link(std::string_view) {
    return std::nullopt;
}

}  // namespace olvik::paper

namespace olvik::file {

void import_paper_link(EditorHandle, paper::Link, std::shared_ptr<WindowSide>) {}

}  // namespace olvik::file
