#pragma once
// The program's own pictures as the build embeds them (scripts/assets/embed.mjs): SVG texts under their
// asset paths and the application icon's PNG bytes, held in the executable for the life of the process.

#include <cstdint>
#include <span>
#include <string_view>

namespace olvik::assets::embedded {

struct Entry {
    std::string_view path;
    std::span<const std::uint8_t> bytes;
};

// The interface icons under "icons/", in the program's order.
std::span<const Entry> icons();
// The widget kit's icons under "icons/": menu, ellipsis and the notices' circle-check, triangle-alert,
// circle-x.
std::span<const Entry> kit_icons();
// The agent clients' logos under "agents/": claude, codex, cursor, grok.
std::span<const Entry> logos();
// The application icon: 1024 by 1024 pixels, 8-bit RGBA.
std::span<const std::uint8_t> app_icon_png();

}  // namespace olvik::assets::embedded
