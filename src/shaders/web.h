#pragma once
// The script block that lets a page written from a design draw its shader fills by itself: a module
// script importing the published Paper Shaders package from a CDN, with a table of the shaders the page
// uses, mounting the package's WebGL renderer into every element with a "data-shader" attribute.

#include <set>
#include <string>
#include <string_view>

namespace shaders::web {

// The catalog ids that occur as data-shader="…" values in `html`, sorted by bytes, without duplicates.
std::set<std::string> used(std::string_view html);
// The script block for `ids` (unknown ids skipped); the empty text for an empty set.
std::string runtime(const std::set<std::string>& ids);
// The style block that shows each shader fill of `html` in its first colour until the package mounts its
// canvas in it (offline, or where a content policy refuses the CDN, the page keeps a look of its own):
// one rule per fill, matched by the fill's id and its colour attribute, never by the fill's own style;
// the empty text for a page without coloured fills. Readers of the stored form skip the block.
std::string fallbacks(std::string_view html);
// The address the block imports the package from, at the catalog's version.
std::string import_address();

}  // namespace shaders::web
