#pragma once
// The pictures an agent's HTML names by local path, copied into the document from the bytes read off
// the UI thread before the call, so the files may go away afterwards.

#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/mcp_tools/local_images.h"
#include "design-core/document/node.h"

namespace olvik::mcp_tools {

// For each given image layer whose source is a local file (an absolute path or a file:// address) that
// the image store holds no bytes for, stores the bytes read before the call; gives the sources no bytes
// were read for, each once, in layer order.
std::vector<std::string> embed_local_images(Editor& editor, const std::vector<design_core::NodeId>& ids,
                                            const LocalImages& images);

}  // namespace olvik::mcp_tools
