// libFuzzer target for pictures from outside: every raster format and SVG, through the sniffing test and
// the decoder that pasted, dropped and agents' pictures go through. A picture that decodes has as many
// pixels as its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "images/decode.h"

// As in the test program: the SVG font configuration lives as long as the process, and Fontconfig loses a
// few blocks while it parses the system's configuration for it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)olvik::images::is_image(bytes);
    auto decoded = olvik::images::decode(bytes);
    auto raster = olvik::images::decode_raster(bytes);
    if (raster.ok() && raster->rgba.size() != std::size_t(raster->width) * raster->height * 4) std::abort();
    (void)decoded;
    return 0;
}
