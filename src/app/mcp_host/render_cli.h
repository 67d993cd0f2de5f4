#pragma once
// The command-line render: a loaded design written as a picture (what `get_screenshot` returns), or one
// layer as PNG, JPEG or its standalone HTML page, with the design's layout boxes as JSON on request.

#include <optional>
#include <string>
#include <string_view>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "design-core/base/result.h"

namespace olvik::mcp_host {

struct RenderCli {
    std::string out;
    std::optional<std::string> boxes;
    std::optional<std::string> layer;  // a layer id as the command line wrote it
    float scale = 1;
};

enum class OutputFormat { Png, Jpeg, Html };

// The text after the last "." of the last path component; none for ".name", "..", a name without a dot
// or an extension that is not valid UTF-8.
std::optional<std::string> extension_of(std::string_view path);

// With a layer: "jpg" and "jpeg" give JPEG, "html" HTML, anything else PNG (letter case counts).
// Without a layer always PNG.
OutputFormat output_format(std::string_view out, bool layer_given);

// Writes the boxes file first, then the output; the first failure ends the render with its text, and what
// was written before it stays. No window is opened: Qt lays out and renders into pictures without one.
async::Task<design_core::Result<design_core::Unit, std::string>> render_cli(EditorHandle editor, RenderCli request);

}  // namespace olvik::mcp_host
