#include "app/mcp_tools/local_images.h"

#include <variant>

#include "app/editor/editor.h"

namespace olvik::mcp_tools {

void LocalImages::commit(LocalImages images, Editor& editor) {
    for (auto& [source, bytes] : images.pictures) {
        if (!bytes || !*bytes) continue;
        editor.images.sources.insert_or_assign(source, std::move(*bytes));
        // A picture that failed to load from its path before loads again from the stored bytes.
        if (auto entry = editor.images.rasters.find(source);
            entry != editor.images.rasters.end() && std::holds_alternative<images::Failed>(entry->second.state)) {
            editor.images.rasters.erase(entry);
        }
    }
}

}  // namespace olvik::mcp_tools
