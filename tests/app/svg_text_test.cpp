// Text inside SVG pictures, under the font configuration the program installs: generic families resolve
// as browsers' SVG resolves them.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/text/svg_fonts.h"
#include "images/decode.h"
#include "images/svg.h"

namespace olvik {
namespace {

std::vector<std::uint8_t> svg_text_pixels(std::string_view family) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"30\"><text x=\"2\" y=\"22\" "
        "font-size=\"20\" font-family=\"" +
        std::string(family) + "\">Mgjy 0Il</text></svg>";
    auto decoded = images::decode(images::Bytes(svg.begin(), svg.end()));
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? decoded->image->frames[0].bgra : std::vector<std::uint8_t>{};
}

// Monospace is led by "Courier New" (here its substitute), where the system's own configuration would
// pick another face. Every drawing thread gets the same configuration.
TEST(SvgText, GenericFamiliesResolveAsInBrowsersSvg) {
    images::install_svg_font_config(&text::svg_fonts);
    const auto generic = svg_text_pixels("monospace");
    ASSERT_FALSE(generic.empty());
    EXPECT_EQ(generic, svg_text_pixels("Courier New"));
    EXPECT_NE(generic, svg_text_pixels("DejaVu Sans Mono"));
    std::vector<std::uint8_t> other_thread;
    std::thread([&] { other_thread = svg_text_pixels("monospace"); }).join();
    EXPECT_EQ(other_thread, generic);
}

}  // namespace
}  // namespace olvik
