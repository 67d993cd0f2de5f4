/*
 * Builds a Fontconfig configuration separate from the process default and hands out the same
 * pointer on each call. The rules in memory are parsed first, the system's files second, and the
 * fonts are collected last.
 */
#include "app/text/svg_fonts.h"

namespace olvik::text {

namespace {

// Ahead of the system's rules, so that its metric aliases (Times New Roman to Liberation Serif, ...)
// then apply to these families too.
constexpr const char* kGenericFamilies = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="pattern"><test name="family"><string>serif</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Times New Roman</string></edit></match>
  <match target="pattern"><test name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Arial</string></edit></match>
  <match target="pattern"><test name="family"><string>cursive</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Comic Sans MS</string></edit></match>
  <match target="pattern"><test name="family"><string>fantasy</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Impact</string></edit></match>
  <match target="pattern"><test name="family"><string>monospace</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>Courier New</string></edit></match>
</fontconfig>
)";

FcConfig* make_config() {
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    // The order matters: rules run in the order they were loaded, and FcConfigBuildFonts scans the
    // directories that the system files name. The null name stands for the default configuration
    // file. A failing step skips the rest, and the half-built configuration is destroyed below.
    bool loaded =
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kGenericFamilies), FcTrue) &&
        FcConfigParseAndLoad(config, nullptr, FcTrue) && FcConfigBuildFonts(config);
    if (!loaded) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

}  // namespace

FcConfig* svg_fonts() {
    // A null result is kept too, so a failed load is not tried again.
    static FcConfig* config = make_config();
    return config;
}

}  // namespace olvik::text
