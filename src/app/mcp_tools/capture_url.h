#pragma once
// `capture_url`: a web page fetched and imported without running its scripts, then placed in the
// document either as its layers or as one picture layer of its render (cropped to the viewport unless
// `full_page`). The fetch and the render run off the document; only the placement edits it.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/capture/capture.h"
#include "app/editor/editor.h"
#include "design-core/base/result.h"
#include "images/image_store.h"

namespace olvik::mcp_tools {

struct CaptureRequest {
    std::string url;
    capture::CaptureOptions options;
    bool as_image = true;
    bool full_page = true;
};

// `url` (required), `width` and `height` (1440 and 900, 200 … 4000), `color_scheme` ("dark" or light),
// `as` ("image" or "layers"), `full_page` (true unless false), `scale` (1, 0.5 … 2).
design_core::Result<CaptureRequest, std::string> read_capture(const nlohmann::ordered_json& arguments);

// What is placed: the page's layers, or the picture of its render.
struct CapturedPage {
    CaptureRequest request;
    capture::Capture page;
    std::optional<std::string> asset;  // the picture's name, as an image
    images::SharedBytes png;
    float width = 0, height = 0;  // the picture layer's size in CSS pixels
};

// The fetch, and for a picture the render of the page in an editor of its own and its PNG.
async::Task<design_core::Result<CapturedPage, std::string>> capture_page(CaptureRequest request);

// Inside an update of the editor: places the captured page beside the canvas's layers; the new layer.
design_core::Result<design_core::NodeId, std::string> place_capture(Editor& editor, CapturedPage& captured);

// {"node_id", "as", "url", "title", "width", "height"} of a placed capture.
nlohmann::ordered_json capture_report(const CapturedPage& captured, const Editor& editor, design_core::NodeId placed);

}  // namespace olvik::mcp_tools
