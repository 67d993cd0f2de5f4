#include "app/canvas/paper_link.h"

namespace olvik::paper {

std::optional<PaperLink> parse_link(std::string_view) {
    return std::nullopt;
}

}  // namespace olvik::paper

namespace olvik::file {

void import_paper_link(EditorHandle, paper::PaperLink, std::shared_ptr<WindowSide>) {}

}  // namespace olvik::file
