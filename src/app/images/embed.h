#pragma once
// The bytes a save, an export, a copy or an agent tool embeds for an image source: what the store holds,
// or the file the source names, read only when it holds a picture. Every embedding goes through here.

#include <string>

#include "design-core/base/result.h"
#include "images/image_store.h"

namespace olvik::images {

design_core::Result<SharedBytes, std::string> embed_bytes(const EmbedSource& source);

}  // namespace olvik::images
