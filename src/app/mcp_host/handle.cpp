#include "app/mcp_host/handle.h"

#include "app/mcp_host/transaction.h"

namespace olvik::mcp_host {

// FIXME: the asynchronous tools (screenshots, exports, assets, fonts, captures, comparisons) and the
// local pictures of write_html and update_nodes are handled here as they are built; until then every
// tool takes the synchronous road.
async::Task<ToolResult> handle(workspace::OpenDoc doc, std::string name, nlohmann::ordered_json arguments) {
    Editor::Update update(*doc.editor);
    co_return execute_edit_with(*doc.editor, name, arguments, mcp_tools::LocalImages{}, doc.window.data());
}

}  // namespace olvik::mcp_host
