#include "app/mcp_tools/embed_local_images.h"

#include <algorithm>

namespace olvik::mcp_tools {

namespace {

// An absolute path or a file:// address; relative sources resolve against the design's folder and
// were never read for the call.
bool is_local_file(std::string_view source) { return source.starts_with('/') || source.starts_with("file://"); }

}  // namespace

std::vector<std::string> embed_local_images(Editor& editor, const std::vector<design_core::NodeId>& ids,
                                            const LocalImages& images) {
    std::vector<std::string> unread;
    for (design_core::NodeId id : ids) {
        const design_core::Node* node = editor.document.get(id);
        const std::string* source = node != nullptr ? node->content.image_src() : nullptr;
        if (source == nullptr || !is_local_file(*source)) continue;
        // Bytes the store already holds (an asset of that name) are what the layer shows.
        if (editor.images.sources.find(*source) != editor.images.sources.end()) continue;
        const auto read = images.pictures.find(*source);
        if (read == images.pictures.end() || !read->second || !*read->second) {
            if (std::find(unread.begin(), unread.end(), *source) == unread.end()) unread.push_back(*source);
            continue;
        }
        LocalImages picture;
        picture.pictures.emplace(*source, read->second);
        LocalImages::commit(std::move(picture), editor);
    }
    return unread;
}

}  // namespace olvik::mcp_tools
