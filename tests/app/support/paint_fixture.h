#pragma once
// Pages for the painter's tests, probe and oracle: HTML in the stored form's conventions, inserted as
// canvas roots and laid out with the font-file shaper; `canvas` elements are replaced boxes of their
// width and height attributes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/base/result.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"

namespace olvik::text {
class TextSystem;
}

namespace olvik::testing {

inline constexpr const char* kPaintFamily = "DejaVu Sans";

struct LaidOutPage {
    design_core::Document document;
    std::unique_ptr<design_core::LayoutEngine> layout;
    // The program's text system when the page was laid out with it (its glyphs can then be drawn); none
    // for the font-file shaper.
    text::TextSystem* fonts = nullptr;
};

// Laid out for a device of `device_scale` pixels per CSS pixel (border widths and text metrics snap to its
// pixels), as a browser on that screen lays it out.
design_core::Result<std::unique_ptr<LaidOutPage>, std::string> lay_out_page(std::string_view html,
                                                                            float device_scale = 2);

// The page laid out by the program's own shaper over one text system for the test process, with its
// font fallback (emoji included), so that its glyphs can be painted.
design_core::Result<std::unique_ptr<LaidOutPage>, std::string> lay_out_page_with_fonts(std::string_view html,
                                                                                       float device_scale = 2);

// Brings the page's layout up to date after an edit of its document.
void lay_out_again(LaidOutPage& page);

// The element whose data-cell attribute is `name`.
std::optional<design_core::NodeId> find_cell(const design_core::Document& document, std::string_view name);

}  // namespace olvik::testing
