#pragma once
// The picture tools of agents: a layer's screenshot, the window's frame and a layer exported as PNG or
// JPEG, with the shared reply of a screenshot. Each runs its steps on the UI thread and waits for the
// render and for encoding on the background executor, so other calls and the person's input run meanwhile.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/images/compare.h"
#include "app/mcp_host/tool_kit.h"
#include "design-core/base/result.h"

namespace olvik::mcp_host {

// The picture as PNG in base64, encoded on the background executor.
async::Task<design_core::Result<std::string, std::string>> png_base64(RgbaImage picture);

// The reply of a screenshot: the picture as PNG in base64, the caption, then {"width", "height",
// "mime_type"}. The encoding runs on the background executor.
async::Task<ToolResult> png_result(RgbaImage picture, std::string caption);

// `get_screenshot`: `node_id` (none: the first artboard), `scale` (1, clamped to 0.1 … 4).
async::Task<ToolResult> screenshot(EditorHandle editor, nlohmann::ordered_json arguments);

// "{w}×{h} px at scale {s}": the region times the scale used, rounded; the scale to one decimal.
std::string screenshot_caption(float width, float height, float scale);

// `get_window_screenshot`: the frame `window` shows now, panels and selection included.
async::Task<ToolResult> get_window_screenshot(QPointer<QWidget> window);

// `export_image`: `node_id`, `scale`, `format` ("png" or "jpg"), `path` (checked where files may be
// written), `overwrite`. Replies with the picture and {"width", "height", "scale", "mime_type", "bytes",
// "path"}, no text.
async::Task<ToolResult> export_image(EditorHandle editor, nlohmann::ordered_json arguments);

}  // namespace olvik::mcp_host
