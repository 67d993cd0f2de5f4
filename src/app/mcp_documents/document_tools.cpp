/*
 * Answers two document-level tool calls, one listing the open documents and one making a new
 * document and naming it. Neither coroutine awaits anything, so each runs from its checks to its
 * answer in one go. Both describe documents through `info`, as `open_document` does.
 */
#include "app/mcp_documents/document_tools.h"

#include "app/documents/list.h"
#include "app/mcp_documents/open.h"

namespace olvik::mcp_documents {

async::Task<mcp_tools::ToolResult> list_documents(nlohmann::ordered_json) {
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    for (const documents::OpenDoc& doc : documents::Documents::all()) documents.push_back(info(doc));
    co_return mcp_tools::structured(nlohmann::ordered_json{{"documents", std::move(documents)}});
}

async::Task<mcp_tools::ToolResult> create_document(nlohmann::ordered_json arguments) {
    std::optional<documents::OpenDoc> doc = documents::new_document();
    if (!doc) co_return mcp_tools::ToolResult(design_core::err(std::string("could not create a document window")));
    {
        Editor::Update update(*doc->editor);
        // The end iterator stands for "no name": a missing name or one that is not a string, such
        // as 5, clears the name instead of failing the call.
        const auto given = arguments.is_object() ? arguments.find("name") : arguments.end();
        doc->editor->name = given != arguments.end() && given->is_string()
                                ? std::optional<std::string>(given->get<std::string>())
                                : std::nullopt;
        doc->editor->notify();
    }
    co_return mcp_tools::structured(info(*doc));
}

}  // namespace olvik::mcp_documents
