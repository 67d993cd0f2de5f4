// olvik-probe assets list PREFIX   the asset paths that begin with PREFIX, one a line
// olvik-probe assets load PATH     the asset's bytes on standard output
// olvik-probe assets app-icon      the application icon's PNG bytes on standard output
#include <cstdio>

#include "app/assets/app_assets.h"
#include "app/look/app_icon.h"
#include "commands.h"

namespace probe {

namespace {

int write_bytes(std::span<const std::uint8_t> bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

}  // namespace

int assets(const Arguments& arguments) {
    const olvik::assets::AppAssets source;
    if (arguments.size() == 2 && arguments[0] == "list") {
        for (const std::string& path : source.list(arguments[1])) std::printf("%s\n", path.c_str());
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "load") {
        auto loaded = source.load(arguments[1]);
        if (!loaded.ok()) {
            std::fprintf(stderr, "%s\n", loaded.error().c_str());
            return 1;
        }
        return write_bytes(loaded.value());
    }
    if (arguments.size() == 1 && arguments[0] == "app-icon")
        return write_bytes(olvik::app_icon::IMAGE->bytes);
    std::fprintf(stderr, "usage: olvik-probe assets list PREFIX | load PATH | app-icon\n");
    return 2;
}

}  // namespace probe
