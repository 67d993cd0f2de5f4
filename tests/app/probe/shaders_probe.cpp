// olvik-probe shaders prepare IN [--processor NAME] OUT.png: prepares a picture as an image shader draws
// it and writes the result, printing its size and content hash. Reads any picture the program reads.
#include <png.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/shaders/prepare.h"
#include "commands.h"

namespace probe {

int shaders(const Arguments& arguments) {
    std::optional<std::string> processor;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--processor" && i + 1 < arguments.size()) processor = arguments[++i];
        else paths.push_back(arguments[i]);
    }
    if (arguments.empty() || arguments[0] != "prepare" || paths.size() != 2) {
        std::fprintf(stderr, "usage: olvik-probe shaders prepare IN [--processor NAME] OUT.png\n");
        return 2;
    }
    std::ifstream in(paths[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", paths[0].c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = olvik::shaders::prepare_image(bytes, processor);
    if (!image) {
        std::fprintf(stderr, "%s\n", image.error().c_str());
        return 1;
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = image->width;
    out.height = image->height;
    out.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&out, paths[1].c_str(), 0, image->pixels->data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", paths[1].c_str(), out.message);
        return 1;
    }
    std::printf("%" PRIu32 " × %" PRIu32 " %016" PRIx64 "\n", image->width, image->height, image->hash);
    return 0;
}

}  // namespace probe
