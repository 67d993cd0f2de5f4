#pragma once
// The standalone HTML export: one file that shows layers of a design with nothing left to fetch. Every
// picture the exported layers use becomes a data URL (RFC 2397) and every downloaded web font the page
// names an @font-face rule with the font file in base64. Preparing (`make`, `layer`, `artboards`) reads
// the document and its stores; `build` touches only the export's own copies and may run on any thread.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/text/web_font.h"
#include "design-core/document/document.h"
#include "images/image_store.h"

namespace olvik::exports {

// What an export is prepared from: the design's document, its image store, its downloaded web fonts and
// its default font family.
struct HtmlExportSource {
    const design_core::Document& document;
    const images::ImageStore& images;
    const std::vector<WebFont>& fonts;
    std::string font_family;
};

struct HtmlExport {
    std::optional<design_core::NodeId> layer;
    design_core::Document document;
    std::vector<design_core::NodeId> roots;
    std::string font_family;
    std::string name;
    std::vector<std::pair<std::string, images::EmbedSource>> images;
    std::vector<WebFont> fonts;

    // An export of `roots` (none: every top-level layer of every page) under `name`.
    static HtmlExport make(const HtmlExportSource& source, std::optional<design_core::NodeId> layer,
                           std::vector<design_core::NodeId> roots, std::string name);
    // One layer alone, named after it ("Export" when it does not exist).
    static HtmlExport of_layer(const HtmlExportSource& source, design_core::NodeId layer);
    // The artboards holding the given layers, each once.
    static HtmlExport artboards(const HtmlExportSource& source, std::span<const design_core::NodeId> layers,
                                std::string name);

    // The page; never fails: a picture that cannot be embedded keeps its reference.
    std::string build() &&;
};

// A node's picture sources in order: its image, a shader fill's "data-image", its url() background layers.
std::vector<std::string> image_srcs(const design_core::Node& node);
// The same sources, each handed to `each` as it is found, without copying them.
void for_each_image_src(const design_core::Node& node, const std::function<void(const std::string&)>& each);

// The media type of picture bytes from their content ("image/svg+xml" for SVG text); none when no
// picture format is recognised.
std::optional<std::string_view> picture_media_type(std::span<const std::uint8_t> bytes);

// "data:{media type};base64,{bytes}" for picture bytes; nothing for bytes that are no picture.
std::optional<std::string> image_data_url(std::span<const std::uint8_t> bytes);

// Each root followed by its descendants depth first, root by root.
std::vector<design_core::NodeId> subtree_nodes(const design_core::Document& document,
                                               std::span<const design_core::NodeId> roots);

// The page with an @font-face rule for each web font whose family it mentions, before its "</head>".
std::string with_font_faces(const std::string& page, const std::vector<WebFont>& fonts);

}  // namespace olvik::exports
