#include "app/mcp_host/run_tool.h"

#include "app/mcp_host/layer_tools.h"
#include "app/mcp_host/reading_tools.h"
#include "app/mcp_tools/run.h"

namespace olvik::mcp_host {

ToolResult run_tool(Editor& editor, std::string_view name, const nlohmann::ordered_json& arguments,
                    mcp_tools::LocalImages& images, QWidget* window) {
    // By length first, so that most names are told apart without comparing their bytes.
    switch (name.size()) {
        case 4:
            if (name == "undo") return undo(editor);
            if (name == "redo") return redo(editor);
            break;
        case 8:
            if (name == "get_tree") return get_tree(editor, arguments);
            if (name == "get_node") return get_node(editor, arguments);
            if (name == "get_html") return get_html(editor, arguments);
            if (name == "set_text") return set_text(editor, arguments);
            break;
        case 10:
            if (name == "write_html") return write_html(editor, arguments, images);
            if (name == "move_nodes") return move_nodes(editor, arguments);
            break;
        case 11:
            if (name == "rename_node") return rename_node(editor, arguments);
            break;
        case 12:
            if (name == "get_document") return get_document(editor, listed_documents(editor));
            if (name == "delete_nodes") return delete_nodes(editor, arguments);
            if (name == "select_nodes") return select_nodes(editor, arguments);
            break;
        case 13:
            if (name == "get_selection") return get_selection(editor);
            if (name == "update_styles") return update_styles(editor, arguments);
            break;
        case 15:
            if (name == "create_artboard") return create_artboard(editor, arguments);
            if (name == "duplicate_nodes") return duplicate_nodes(editor, arguments);
            break;
        default:
            break;
    }
    return mcp_tools::run(editor, name, arguments, images, window);
}

}  // namespace olvik::mcp_host
