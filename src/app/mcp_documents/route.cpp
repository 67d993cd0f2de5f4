/*
 * Compares a tool name with the document-level tools and runs the one that matches. An empty
 * optional means the name is not handled here; a handled call that fails still fills the optional,
 * with a ToolResult holding the error, so the caller can tell the two apart.
 */
#include "app/mcp_documents/route.h"

#include "app/documents/list.h"
#include "app/mcp_documents/open.h"

namespace olvik::mcp_documents {

async::Task<std::optional<mcp_host::ToolResult>> route(std::string name, nlohmann::ordered_json arguments) {
    if (name == "list_documents") {
        nlohmann::ordered_json documents = nlohmann::ordered_json::array();
        for (const documents::OpenDoc& doc : documents::Documents::all()) documents.push_back(info(doc));
        co_return mcp_host::structured(nlohmann::ordered_json{{"documents", std::move(documents)}});
    }
    if (name == "create_document") {
        std::optional<documents::OpenDoc> doc = documents::new_document();
        if (!doc) co_return mcp_host::ToolResult(design_core::err(std::string("could not create a document window")));
        {
            Editor::Update update(*doc->editor);
            // Arguments without a string under "name" leave the document's own name empty; they
            // are not an error.
            const auto given = arguments.is_object() ? arguments.find("name") : arguments.end();
            doc->editor->name = given != arguments.end() && given->is_string()
                                    ? std::optional<std::string>(given->get<std::string>())
                                    : std::nullopt;
            doc->editor->notify();
        }
        co_return mcp_host::structured(info(*doc));
    }
    if (name == "open_document") {
        // `arguments` can be moved away because the function returns right after this call.
        mcp_host::ToolResult opened = co_await open(std::move(arguments));
        co_return opened;
    }
    co_return std::nullopt;
}

}  // namespace olvik::mcp_documents
