#pragma once
// The least of the documents subsystem's opening road that agents use: a page imported off the UI
// thread and put into an editor, and an opened design file applied to an editor.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "design-core/base/result.h"
#include "design-core/document/parsed_node.h"
#include "design-core/style/theme.h"
#include "design-file/key.h"

namespace olvik::workspace {

template <typename T>
using Result = design_core::Result<T, std::string>;

// An imported page, ready for the canvas.
struct PageImport {
    std::vector<design_core::ParsedNode> nodes;
    design_core::Theme theme;
};

// Imports a page; relative style sheets load from `folder` only, web sheets only when `fetch` allows.
// Blocking: runs on the background executor.
PageImport import_page(std::string_view html, std::optional<std::string> folder, bool fetch);

// Replaces the editor's document with the page: no file, no file key, the page file's stem as its name,
// saved at its revision.
Result<design_core::Unit> import_html(Editor& editor, std::string_view path, PageImport page);

// Replaces the editor's document with the opened design (file::apply_bundle): pages, view, images,
// web fonts, its file and the key that opened it with the keyring generation the caller pairs with it.
Result<design_core::Unit> apply_bundle(Editor& editor, std::string_view path, file::PreparedBundle prepared,
                                       design_file::FileKey key, std::uint64_t generation);

}  // namespace olvik::workspace
