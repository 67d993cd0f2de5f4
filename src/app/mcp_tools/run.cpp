/*
 * Dispatches a tool call by name: `run` walks a fixed table and calls the handler of the entry
 * that matches. The handlers share one signature, and adapters drop what a tool does not take. A
 * batch sends its inner calls back to the host's dispatcher, so they are not limited to this
 * table.
 */
#include "app/mcp_tools/run.h"

#include <array>
#include <functional>

#include "app/mcp_host/run_tool.h"
#include "app/mcp_tools/batch.h"
#include "app/mcp_tools/families.h"

namespace olvik::mcp_tools {

namespace {

using Handler = std::function<ToolResult(Editor&, const Json&, LocalImages&, QWidget*)>;

// The tool is a template argument, so each instance is an ordinary function without captured state
// that fits `Handler`.
template <ToolResult (*tool)(Editor&, const Json&)>
ToolResult plain(Editor& editor, const Json& args, LocalImages&, QWidget*) {
    return tool(editor, args);
}

ToolResult batch(Editor& editor, const Json& args, LocalImages& images, QWidget* window) {
    // Only the window is captured; the editor and the local images of each inner call are whatever
    // `batch_edit` passes in.
    return batch_edit(editor, args, images, [window](Editor& e, std::string_view tool, const Json& arguments,
                                                     LocalImages& local) {
        return mcp_host::run_tool(e, tool, arguments, local, window);
    });
}

struct Entry {
    std::string_view name;
    Handler handler;
};

// Built on the first call and kept. The size must equal the number of rows: too small does not
// compile, while a spare slot would have an empty name and an empty handler, which a call with an
// empty name would match and throw on.
const std::array<Entry, 23>& table() {
    static const std::array<Entry, 23> entries = {{
        {"list_pages", plain<list_pages>},
        {"create_page", plain<create_page>},
        {"show_page", plain<show_page>},
        {"update_page", plain<update_page>},
        {"delete_page", plain<delete_page>},
        {"move_to_page", plain<move_to_page>},
        {"list_components", plain<list_components>},
        {"create_component", plain<create_component>},
        {"create_variant", plain<create_variant>},
        {"set_variant", plain<set_variant>},
        {"create_instance", plain<create_instance>},
        {"detach_instance", plain<detach_instance>},
        {"reset_instance", plain<reset_instance>},
        {"update_nodes", [](Editor& e, const Json& a, LocalImages& i, QWidget*) { return update_nodes(e, a, i); }},
        {"set_texts", plain<set_texts>},
        {"rename_nodes", plain<rename_nodes>},
        {"wrap_in_frame", plain<wrap_in_frame>},
        {"ungroup", plain<ungroup>},
        {"find_nodes", plain<find_nodes>},
        {"get_computed_styles", plain<get_computed_styles>},
        {"set_viewport", plain<set_viewport>},
        {"set_debug_options", plain<set_debug_options>},
        {"batch_edit", batch},
    }};
    return entries;
}

}  // namespace

ToolResult run(Editor& editor, std::string_view name, const Json& arguments, LocalImages& images,
               QWidget* window) {
    for (const Entry& entry : table())
        if (entry.name == name) return entry.handler(editor, arguments, images, window);
    return design_core::err("unknown tool `" + std::string(name) + "`");
}

}  // namespace olvik::mcp_tools
