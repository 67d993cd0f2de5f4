#pragma once
// Image references of converted nodes passed through a mapping: image sources and the url()
// references of `background-image`, at every depth.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/document/parsed_node.h"

namespace design_core::import {

// A URL to its replacement; nothing leaves it as it is.
using UrlMapping = std::function<std::optional<std::string>(std::string_view url)>;

// Passes every image source and background-image url() of the trees through `map`; each url() comes
// out double-quoted, replaced or not.
void rewrite_urls(std::vector<ParsedNode>& nodes, const UrlMapping& map);

// The mapping of references relative to a page in `base` to paths in it (RFC 3986 §4.2 relative
// references, joined as paths without resolving dot segments): absolute URLs, data: URLs and
// references starting with "/" or "#" stay. Maps only; whoever reads the files keeps the reads
// inside the folder.
UrlMapping absolutize_urls(const std::filesystem::path& base);

}  // namespace design_core::import
