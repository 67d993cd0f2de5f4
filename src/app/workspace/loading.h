#pragma once
// The least of the documents subsystem's opening road that agents use: an opened design file applied to
// an editor. Pages are imported and made designs by file::import_page and file::import_html.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "design-core/base/result.h"
#include "design-file/key.h"

namespace olvik::workspace {

template <typename T>
using Result = design_core::Result<T, std::string>;

// Replaces the editor's document with the opened design: its file and the key that opened it, saved at
// its revision. FIXME: pages by name, the view and the web fonts come with the documents subsystem's
// own apply.
Result<design_core::Unit> apply_bundle(Editor& editor, std::string_view path, file::PreparedEntries prepared,
                                       design_file::FileKey key);

}  // namespace olvik::workspace
