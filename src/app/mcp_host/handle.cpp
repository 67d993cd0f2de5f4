#include "app/mcp_host/handle.h"

#include "app/async/task_target.h"
#include "app/mcp_host/asset_tools.h"
#include "app/mcp_host/local_images.h"
#include "app/mcp_host/screenshot.h"
#include "app/mcp_host/transaction.h"

namespace olvik::mcp_host {

async::Task<ToolResult> handle(documents::OpenDoc doc, std::string name, nlohmann::ordered_json arguments) {
    EditorHandle editor = doc.editor;
    if (name == "get_screenshot") co_return co_await screenshot(editor, std::move(arguments));
    if (name == "get_window_screenshot") co_return co_await get_window_screenshot(QPointer<QWidget>(documents::root_of(doc.window)));
    if (name == "export_image") co_return co_await export_image(editor, std::move(arguments));
    if (name == "get_asset") co_return co_await get_asset(editor, std::move(arguments));
    if (name == "add_asset") co_return co_await add_asset(editor, std::move(arguments));
    if (name == "get_font_family_info") co_return co_await get_font_family_info(editor, std::move(arguments));
    if (name == "capture_url") co_return co_await capture_url(editor, std::move(arguments));
    if (name == "compare_to_reference") co_return co_await compare_to_reference(editor, std::move(arguments));

    // The synchronous road: 1. the call's local pictures, read off the UI thread.
    mcp_tools::LocalImages pictures = co_await local_images(editor, name, arguments);
    // The window may have closed while they were read.
    if (auto why = async::window_unavailable(documents::root_of(doc.window))) {
        co_return ToolResult(design_core::err("window unavailable: " + *why));
    }
    Editor::Update update(*editor);
    co_return execute_edit_with(*editor, name, arguments, std::move(pictures), documents::root_of(doc.window));
}

}  // namespace olvik::mcp_host
