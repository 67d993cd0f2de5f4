// shader-driver: the shader library's operations on the command line, for oracle scripts.
//
//   shader-driver catalog                 the catalog as read, as JSON
//   shader-driver source ID|vertex|noise  the embedded bytes of a fragment source, the vertex source
//                                         or the noise picture
//   shader-driver spec NAME=VALUE...      the fill of these attributes: {"spec", "attrs", "uniforms"}
//   shader-driver specs                   each line of standard input a JSON list of [name, value]
//                                         pairs; one "spec" answer a line
//   shader-driver colors                  each line of standard input read as a colour, one
//                                         [r, g, b, a] a line

#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "shaders/catalog.h"
#include "shaders/embedded.h"
#include "shaders/glsl/sources.h"
#include "shaders/params.h"
#include "support/catalog_json.h"
#include "support/uniform_json.h"

namespace {

int usage() {
    std::cerr << "usage: shader-driver catalog | source ID|vertex|noise | spec NAME=VALUE... | colors\n";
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

std::string spec_answer(const std::vector<shaders::Attr>& attrs) {
    const std::optional<shaders::ShaderSpec> fill = shaders::ShaderSpec::from_attrs(attrs);
    shaders::Json out = shaders::Json::object();
    out["spec"] = fill ? shaders::Json{{"id", fill->id}, {"params", fill->params}} : shaders::Json();
    out["attrs"] = shaders::Json::array();
    if (fill) {
        for (const auto& [name, value] : fill->to_attrs()) out["attrs"].push_back({name, value});
    }
    out["uniforms"] = fill ? shaders::testing::to_json(fill->uniforms()) : shaders::Json::object();
    return out.dump(-1, ' ', false, shaders::Json::error_handler_t::replace);
}

int spec(std::span<char*> args) {
    std::vector<shaders::Attr> attrs;
    for (const char* arg : args) {
        const std::string_view text = arg;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos) return usage();
        attrs.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    std::cout << spec_answer(attrs) << "\n";
    return 0;
}

int specs() {
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        const shaders::Json pairs = shaders::Json::parse(line, nullptr, false);
        if (pairs.is_discarded() || !pairs.is_array()) {
            std::cerr << "not a JSON list: " << line.substr(0, 80) << "\n";
            return 1;
        }
        std::vector<shaders::Attr> attrs;
        for (const shaders::Json& pair : pairs) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return usage();
            attrs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
        out += spec_answer(attrs);
        out += '\n';
    }
    std::cout << out;
    return 0;
}

int colors() {
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        out += shaders::testing::to_json(shaders::color::parse(line)).dump();
        out += '\n';
    }
    std::cout << out;
    return 0;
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
    if (command == "spec") return spec(std::span<char*>(argv + 2, argv + argc));
    if (command == "colors" && argc == 2) return colors();
    if (command == "specs" && argc == 2) return specs();
    return usage();
}
