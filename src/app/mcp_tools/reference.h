#pragma once
// The pieces of `compare_to_reference`: the reference picture loaded (stored bytes, a local file or a
// download), a render and a reference lined up and compared, the report agents read, and the reference
// laid over the compared layer as a locked, half-transparent picture layer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/editor/editor.h"
#include "app/images/compare.h"
#include "design-core/base/result.h"
#include "images/image_store.h"

namespace olvik::mcp_tools {

// The most bytes of a reference file or download.
inline constexpr std::uint64_t max_reference_bytes = 64ull << 20;

// The attribute that marks the layer `place_reference` made, with the compared layer's id as its value.
inline constexpr const char* reference_attribute = "data-olvik-reference";

struct LoadedReference {
    images::Bytes bytes;  // as read
    RgbaImage picture;
};

// A reference that is no layer: a web address (`text`), or what the image store yields for it.
struct ReferenceSource {
    std::string text;
    std::optional<images::EmbedSource> stored;
};

// The bytes and the decoded picture. Runs on the background executor.
design_core::Result<LoadedReference, std::string> load_reference(ReferenceSource source, bool fetch_from_web);

// The decoded straight-RGBA pixels of picture bytes (the first frame of an animation).
design_core::Result<RgbaImage, std::string> decode_picture(std::span<const std::uint8_t> bytes);

// The reference brought to the render's frame: scaled to the render's width (keeping its proportions),
// lined up at the top, cut or extended with transparency to the render's height.
RgbaImage line_up(const RgbaImage& reference, std::uint32_t width, std::uint32_t height);

// `compare::diff` of the render against the lined-up reference; the picture shows the render in grey
// with the differing pixels in red. Runs on the background executor.
compare::Comparison compare_to(RgbaImage render, const RgbaImage& reference, float threshold);

struct ComparisonSizes {
    std::uint32_t render_width = 0, render_height = 0;        // pixels
    std::uint32_t reference_width = 0, reference_height = 0;  // pixels, as loaded
    float scale = 1;                                          // the scale asked for
    float scale_used = 1;                                     // the scale the render used
};

// The report object ("differing_share", "differing_pixels", "mean_difference", "bounds", "regions",
// "render", "reference", "scale", "scale_used", "overlay_node_id") and the short text of the reply.
std::pair<nlohmann::ordered_json, std::string> comparison_report(const compare::Comparison& comparison,
                                                                 const ComparisonSizes& sizes);

// Inside an update of the editor: stores the picture under `asset` and lays it over `compared` as a
// locked layer at half opacity, named "Reference", removing the one placed before. The new layer's id.
design_core::Result<design_core::NodeId, std::string> place_reference(Editor& editor, design_core::NodeId compared,
                                                                      const std::string& asset,
                                                                      images::SharedBytes bytes);

// Stores picture bytes in the document's image store under `name`, replacing what was stored under it.
void store_asset(Editor& editor, const std::string& name, images::SharedBytes bytes);

}  // namespace olvik::mcp_tools
