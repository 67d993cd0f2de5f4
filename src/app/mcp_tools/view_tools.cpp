// The viewport and diagnostics tools. Neither edits the design: they change how the canvas shows it.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include <QWidget>

#include "app/mcp_tools/families.h"
#include "design-core/css/value.h"

namespace olvik::mcp_tools {

namespace {

// A single-precision camera value as the double that prints like it: 0.02f reads 0.02,
// not 0.0199999995529651.
double shortest(float value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::strtod(std::string(text, end).c_str(), nullptr) : double(value);
}

}  // namespace

ToolResult set_viewport(Editor& editor, const Json& args) {
    auto ids = arg_ids(editor, args, "node_ids");
    if (!ids) return design_core::err(std::move(ids).error());
    Editor::Update update(editor);
    // Fit first, so that an explicit zoom or pan given with it has the last word.
    const bool fit = arg_bool(args, "fit").value_or(false) || !ids->empty();
    // A new fit replaces one still waiting for the canvas.
    if (fit) editor.pending_fit.reset();
    if (fit) editor.zoom_to_fit(ids->empty() ? std::nullopt : std::optional(*ids));
    const bool fit_pending = fit && editor.pending_fit.has_value();
    if (auto zoom = arg_number(args, "zoom")) editor.set_zoom(std::clamp(*zoom, min_zoom, max_zoom));
    const std::optional<float> pan_x = arg_number(args, "pan_x"), pan_y = arg_number(args, "pan_y");
    if (pan_x || pan_y) {
        if (pan_x) editor.camera.pan_x = *pan_x;
        if (pan_y) editor.camera.pan_y = *pan_y;
        editor.notify();
    }
    if (arg_bool(args, "activate").value_or(false) && editor.window) {
        QWidget* window = editor.window->window();
        window->show();
        window->raise();
        window->activateWindow();
    }
    const Camera& camera = editor.camera;
    std::string text = "Viewport: zoom " + design_core::fmt_num(camera.zoom * 100) + "%, pan (" +
                       design_core::fmt_num(camera.pan_x) + ", " + design_core::fmt_num(camera.pan_y) + ")";
    text += fit_pending ? "; the fit is applied when the canvas is next drawn." : ".";
    Json data = Json::object();
    data["zoom"] = shortest(camera.zoom);
    data["pan_x"] = shortest(camera.pan_x);
    data["pan_y"] = shortest(camera.pan_y);
    data["fit_pending"] = fit_pending;
    return text_data(std::move(text), std::move(data));
}

ToolResult set_debug_options(Editor& editor, const Json& args) {
    const std::optional<bool> redraw = arg_bool(args, "continuous_redraw");
    if (!redraw) return design_core::err(std::string("continuous_redraw is required"));
    editor.continuous_redraw = *redraw;
    editor.peak_paint_ms = 0;
    editor.notify();
    Json data = Json::object();
    data["continuous_redraw"] = *redraw;
    return text_data(std::string("Continuous redraw ") + (*redraw ? "on." : "off."), std::move(data));
}

}  // namespace olvik::mcp_tools
