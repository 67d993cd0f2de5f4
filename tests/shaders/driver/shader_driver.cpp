// shader-driver: the shader library's operations on the command line, for oracle scripts.
//
//   shader-driver catalog                 the catalog as read, as JSON
//   shader-driver source ID|vertex|noise  the embedded bytes of a fragment source, the vertex source
//                                         or the noise picture

#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "shaders/catalog.h"
#include "shaders/embedded.h"
#include "shaders/glsl/sources.h"
#include "support/catalog_json.h"

namespace {

int usage() {
    std::cerr << "usage: shader-driver catalog | source ID|vertex|noise\n";
    return 2;
}

int write_bytes(std::span<const char> bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int source(std::string_view what) {
    if (what == "vertex") return write_bytes(shaders::glsl::vertex_source());
    if (what == "noise") {
        const auto png = shaders::embedded::noise_png();
        return write_bytes({reinterpret_cast<const char*>(png.data()), png.size()});
    }
    const auto fragment = shaders::glsl::fragment_source(what);
    if (!fragment) {
        std::cerr << "no shader " << what << "\n";
        return 1;
    }
    return write_bytes(*fragment);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    if (command == "catalog" && argc == 2) {
        std::cout << shaders::testing::to_json(shaders::catalog()).dump() << "\n";
        return 0;
    }
    if (command == "source" && argc == 3) return source(argv[2]);
    return usage();
}
