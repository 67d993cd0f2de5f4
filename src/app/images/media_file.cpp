#include "app/images/media_file.h"

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "images/svg.h"

namespace olvik::media {

design_core::Result<Media, std::string> read_file(const std::string& path) {
    auto bytes = file::read_bounded(path, file::media_limit);
    if (!bytes) return design_core::err(std::move(bytes).error());
    // A path without a last file name (ending in "..") has the stem "image".
    const std::string stem = file::stem(path);
    const std::string shown_stem = stem.empty() ? "image" : file::display(stem);
    const std::string unreadable = file::file_name(path) + " is not an image Olvik can read";
    if (file::ascii_lower(file::extension(path)) == "svg") {
        if (!images::is_utf8(*bytes)) return design_core::err(unreadable);
        auto element =
            svg(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), shown_stem);
        if (!element) return design_core::err(unreadable);
        return Media{std::move(*element), std::nullopt, std::nullopt};
    }
    const auto size = raster_size(*bytes);
    if (!size) return design_core::err(unreadable);
    return Media{raster(shown_stem, file::display(path), size->width, size->height), std::nullopt, size};
}

}  // namespace olvik::media
