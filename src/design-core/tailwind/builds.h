#pragma once
// The Tailwind CSS compiler builds and the host's own scripts, embedded at build time from node_modules
// (scripts/tailwind/builds.mjs).

#include <string_view>

namespace design_core::tailwind {

// @tailwindcss/browser 4.3.3, dist/index.global.js as published.
std::string_view v4_build();
// tailwindcss 3.4.17 bundled into one page script that acts as the framework's play CDN.
std::string_view v3_build();
// The browser objects the compilers touch; evaluated before either build.
std::string_view prelude();
// Calls every registered mutation observer once: starts the version 3 compile.
std::string_view trigger();
// The licence texts of every package the builds hold.
std::string_view licences();

}  // namespace design_core::tailwind
