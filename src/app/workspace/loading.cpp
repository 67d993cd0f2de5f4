#include "app/workspace/loading.h"

#include <memory>

#include "app/file/paths.h"
#include "design-core/html/parse.h"

namespace olvik::workspace {

namespace {

// A fresh document in the editor, filled by `fill`, announced as one change.
void replace_document(Editor& editor, design_core::Theme theme, const std::vector<design_core::ParsedNode>& nodes) {
    Editor::Update update(editor);
    editor.document = design_core::Document();
    editor.document.set_theme(std::move(theme));
    design_core::insert_parsed(editor.document, std::nullopt, std::nullopt, {0, 0}, nodes);
    editor.selection.clear();
    editor.layout->invalidate();
    editor.reset_caches();
    editor.changed();
}

}  // namespace

Result<design_core::Unit> apply_bundle(Editor& editor, std::string_view path, file::PreparedEntries prepared,
                                       design_file::FileKey key) {
    const auto& html = prepared.document_html;
    auto [nodes, theme] = design_core::html::parse_html_with_theme(
        std::string_view(reinterpret_cast<const char*>(html.data()), html.size()));
    replace_document(editor, std::move(theme), nodes);
    for (auto& [source, bytes] : prepared.images) editor.images.sources.insert_or_assign(source, std::move(bytes));
    editor.path = std::filesystem::path(std::string(path));
    editor.file_key = std::move(key);
    editor.name.reset();
    editor.saved_revision = editor.document.version();
    return design_core::Unit{};
}

}  // namespace olvik::workspace
