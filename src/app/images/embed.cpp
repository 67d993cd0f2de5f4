#include "app/images/embed.h"

#include "app/disk/disk.h"

namespace olvik::images {

design_core::Result<SharedBytes, std::string> embed_bytes(const EmbedSource& source) {
    return source.read(
        [](std::string_view path, std::uint64_t limit) { return file::read_bounded(path, limit); });
}

}  // namespace olvik::images
