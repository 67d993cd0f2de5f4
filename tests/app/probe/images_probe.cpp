// olvik-probe decode FILE [--rgba OUT]   "WxH natural WxH"; OUT gets straight-alpha RGBA bytes
//             data-url URL               the bytes
//             asset-name HINT FILE       the name, or nothing with status 1
//             media FILE                 the media item's HTML, or the message with status 1
//             is-image FILE              "true" or "false"
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "commands.h"
#include "images/data_url.h"
#include "images/decode.h"
#include "app/images/media_file.h"
#include "images/media.h"

namespace probe {

namespace {

std::vector<std::uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int usage(const char* text) {
    std::fprintf(stderr, "usage: olvik-probe %s\n", text);
    return 2;
}

std::string number(float value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

int decode(const Arguments& arguments) {
    if (arguments.size() != 1 && !(arguments.size() == 3 && arguments[1] == "--rgba")) {
        return usage("decode FILE [--rgba OUT]");
    }
    auto decoded = olvik::images::decode(read_all(arguments[0]));
    if (!decoded) {
        std::fprintf(stderr, "%s\n", decoded.error().c_str());
        return 1;
    }
    const auto& frame = decoded->image->frames[0];
    std::printf("%ux%u natural %sx%s\n", frame.width, frame.height, number(decoded->natural.width).c_str(),
                number(decoded->natural.height).c_str());
    if (arguments.size() == 3) {
        std::vector<std::uint8_t> rgba = frame.bgra;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
        std::ofstream(arguments[2], std::ios::binary)
            .write(reinterpret_cast<const char*>(rgba.data()), rgba.size());
    }
    return 0;
}

int data_url(const Arguments& arguments) {
    if (arguments.size() != 1) return usage("data-url URL");
    auto bytes = olvik::images::decode_data_url(arguments[0]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    std::fwrite(bytes->data(), 1, bytes->size(), stdout);
    return 0;
}

int asset_name(const Arguments& arguments) {
    if (arguments.size() != 2) return usage("asset-name HINT FILE");
    auto name = olvik::media::asset_name(arguments[0], read_all(arguments[1]));
    if (!name) return 1;
    std::printf("%s\n", name->name.c_str());
    return 0;
}

int media(const Arguments& arguments) {
    if (arguments.size() != 1) return usage("media FILE");
    auto item = olvik::media::read_file(arguments[0]);
    if (!item) {
        std::fprintf(stderr, "%s\n", item.error().c_str());
        return 1;
    }
    std::printf("%s\n", item->html.c_str());
    return 0;
}

int is_image(const Arguments& arguments) {
    if (arguments.size() != 1) return usage("is-image FILE");
    std::printf("%s\n", olvik::images::is_image(read_all(arguments[0])) ? "true" : "false");
    return 0;
}

}  // namespace probe
