#include "app/mcp_host/handle.h"

#include "app/async/task_target.h"
#include "app/mcp_host/asset_tools.h"
#include "app/mcp_host/layer_tools.h"
#include "app/mcp_host/local_images.h"
#include "app/mcp_host/registry.h"
#include "app/mcp_host/transaction.h"

namespace olvik::mcp_host {

async::Task<ToolResult> handle(documents::OpenDoc doc, std::string name, nlohmann::ordered_json arguments) {
    EditorHandle editor = doc.editor;
    if (const ToolEntry* tool = find_tool(name); tool != nullptr && tool->stage == Stage::Asynchronous) {
        ToolResult result = co_await std::get<DocumentHandler>(tool->handler)(std::move(doc), std::move(arguments));
        co_return result;
    }

    // The synchronous road: the call's local pictures, read off the UI thread.
    mcp_tools::LocalImages pictures = co_await local_images(editor, name, arguments);
    // A large insertion parsed there too, so that other calls and the window do not wait on it.
    if (name == "write_html") pictures.html = co_await parse_write_html(editor, arguments);
    // The window may have closed while they were read.
    if (auto why = async::window_unavailable(documents::root_of(doc.window))) {
        co_return ToolResult(design_core::err("window unavailable: " + *why));
    }
    Editor::Update update(*editor);
    co_return execute_edit_with(*editor, name, arguments, std::move(pictures), documents::root_of(doc.window));
}

}  // namespace olvik::mcp_host
