#pragma once
// The one font configuration of the process under which text inside SVG images is laid out: the
// system's Fontconfig configuration with the generic families led by fixed families, as browsers
// render SVG text: serif by "Times New Roman", sans-serif by "Arial", cursive by "Comic Sans MS",
// fantasy by "Impact" and monospace by "Courier New" (each then by its installed substitutes).

#include <fontconfig/fontconfig.h>

namespace olvik::text {

// Made on the first call, under a once-only guard, and never changed or freed afterwards, so any
// thread may read it. Null only when Fontconfig cannot load the system configuration.
FcConfig* svg_fonts();

}  // namespace olvik::text
