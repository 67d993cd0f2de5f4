#include "app/workspace/loading.h"

#include <memory>

#include "app/file/import.h"
#include "app/file/paths.h"
#include "design-core/html/parse.h"
#include "design-core/import/import.h"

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

PageImport import_page(std::string_view html, std::optional<std::string> folder, bool fetch) {
    design_core::import::ImportOptions options;
    options.page_import = true;
    file::SheetFetchOptions sheets;
    sheets.fetch = fetch;
    options.loader = file::page_loader(std::move(folder), std::move(sheets), std::make_shared<file::FontRanges>());
    design_core::import::Imported imported = design_core::import::import(html, options);
    design_core::Theme theme = imported.theme;
    return PageImport{std::move(imported).for_canvas_as(false), std::move(theme)};
}

Result<design_core::Unit> import_html(Editor& editor, std::string_view path, PageImport page) {
    replace_document(editor, std::move(page.theme), page.nodes);
    editor.path.reset();
    editor.key_slot.reset();
    editor.name = file::stem(path);
    editor.saved_revision = editor.document.version();
    return design_core::Unit{};
}

Result<design_core::Unit> apply_bundle(Editor& editor, std::string_view path, file::PreparedBundle prepared,
                                       design_file::FileKey key, std::uint64_t generation) {
    file::apply_bundle(editor, path, std::move(prepared), std::move(key), generation);
    return design_core::Unit{};
}

}  // namespace olvik::workspace
