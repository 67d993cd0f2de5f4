// shader-driver: the shader library's operations on the command line, for oracle scripts.
//
//   shader-driver catalog                 the catalog as read, as JSON
//   shader-driver source ID|vertex|noise  the embedded bytes of a fragment source, the vertex source
//                                         or the noise picture
//   shader-driver spec NAME=VALUE...      the fill of these attributes: {"spec", "attrs", "uniforms"}
//   shader-driver specs                   each line of standard input a JSON list of [name, value]
//                                         pairs; one "spec" answer a line
//   shader-driver glsl ID MODE            the OpenGL ES program of a shader in render mode 0, 1 or 2
//   shader-driver render ID WxH [--preset N] [--time MS] [--mode M] [--ratio R] [--image PNG]
//                 [--param NAME=VALUE]... OUT.png
//                                         one frame written as a PNG (straight alpha)
//   shader-driver frames OUT_DIR [ID=SOURCE]...
//                                         each line of standard input "ID PRESET TIME_MS WxH [PICTURE.png]"
//                                         drawn by one renderer (Straight) into OUT_DIR/N.rgba,
//                                         red first; prints the milliseconds each frame took; a shader
//                                         named ID=SOURCE is drawn from that fragment source file instead
//   shader-driver web used FILE           the catalog ids a page uses, one a line
//   shader-driver web runtime ID...       the script block for these ids
//   shader-driver process NAME IN.png OUT.png
//                                         a picture through an image shader's processor
//   shader-driver colors                  each line of standard input read as a colour, one
//                                         [r, g, b, a] a line

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "shaders/catalog.h"
#include "shaders/embedded.h"
#include "shaders/glsl/sources.h"
#include "shaders/params.h"
#include "shaders/web.h"
#include "shaders/process.h"
#include "shaders/glsl/program.h"
#include "shaders/gpu/renderer.h"
#include "support/png.h"
#include "support/catalog_json.h"
#include "support/uniform_json.h"

namespace {

// Returns 2 so that callers can write "return usage()". Scripts can then tell a malformed request,
// 2, from a run that failed, 1. Malformed lines on standard input end here as well as bad
// arguments.
int usage() {
    std::cerr << "usage: shader-driver catalog | source ID|vertex|noise | spec NAME=VALUE... | specs | colors |"
                 " glsl ID MODE | render ID WxH [options] OUT.png\n";
    return 2;
}

// Writes by length, so zero bytes inside the PNG come through. Flushing here instead of at exit
// lets a failure to empty the buffer become exit code 1.
int write_bytes(std::span<const char> bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The words "vertex" and "noise" are matched before the lookup by shader id, so they take
// precedence over a shader of the same name.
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

// Gives the same three keys whether or not the attributes describe a fill. Without one, "spec" is
// null, "attrs" an empty list and "uniforms" an empty object, so a script can read the keys
// without testing for them first.
std::string spec_answer(const std::vector<shaders::Attr>& attrs) {
    const std::optional<shaders::ShaderSpec> fill = shaders::ShaderSpec::from_attrs(attrs);
    shaders::Json out = shaders::Json::object();
    out["spec"] = fill ? shaders::Json{{"id", fill->id}, {"params", fill->params}} : shaders::Json();
    out["attrs"] = shaders::Json::array();
    if (fill) {
        // Pushing a braced pair onto an array appends a two-element list, such as ["a", "1"].
        // Pushed onto an object it would become a key and its value, so "attrs" has to be made an
        // array first.
        for (const auto& [name, value] : fill->to_attrs()) out["attrs"].push_back({name, value});
    }
    out["uniforms"] = fill ? shaders::testing::to_json(fill->uniforms()) : shaders::Json::object();
    // Indent -1 keeps the answer on one line, which the line-by-line output of specs() relies on.
    // Invalid UTF-8 taken from the arguments is replaced; the default handler would throw.
    return out.dump(-1, ' ', false, shaders::Json::error_handler_t::replace);
}

int spec(std::span<char*> args) {
    std::vector<shaders::Attr> attrs;
    for (const char* arg : args) {
        const std::string_view text = arg;
        // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c", and "a="
        // gives an empty value.
        const auto eq = text.find('=');
        if (eq == std::string_view::npos) return usage();
        attrs.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    std::cout << spec_answer(attrs) << "\n";
    return 0;
}

// Collects the answers and prints them after the last line has been read, so a bad line ends the
// run with nothing on standard output. Answers keep the order of the input lines.
int specs() {
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
        // The false argument turns parse exceptions off: broken JSON comes back as a discarded
        // value, tested below. An empty line is not JSON either and ends the run.
        const shaders::Json pairs = shaders::Json::parse(line, nullptr, false);
        if (pairs.is_discarded() || !pairs.is_array()) {
            std::cerr << "not a JSON list: " << line.substr(0, 80) << "\n";
            return 1;
        }
        std::vector<shaders::Attr> attrs;
        // Pairs are kept in list order and repeated names are passed on as they are; settling
        // duplicates is left to from_attrs().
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

// Gives one answer for each input line, blank ones included, so answer N belongs to line N. A line
// that is no colour still gets an answer, since color::parse returns a colour for it and not an
// error.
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

// Compares whole texts, so "01" or "1 " is no mode. Callers must test the result before using it.
std::optional<shaders::glsl::RenderMode> mode_of(std::string_view text) {
    if (text == "0") return shaders::glsl::RenderMode::Premultiplied;
    if (text == "1") return shaders::glsl::RenderMode::Straight;
    if (text == "2") return shaders::glsl::RenderMode::StraightWithOpacity;
    return std::nullopt;
}

// Treats an unknown id as wrong usage with exit code 2, whereas source() answers it with 1.
int glsl(std::string_view id, std::string_view mode_text) {
    const auto source = shaders::glsl::fragment_source(id);
    const auto mode = mode_of(mode_text);
    if (!source || !mode) return usage();
    const auto program = shaders::glsl::program_for(*source, *mode);
    // The two marker lines let a script cut the output back into its stages.
    std::cout << "// vertex\n" << program->vertex << "// fragment\n" << program->fragment;
    return 0;
}

// Works in three steps: read the options into locals, build a request from the preset and lay the
// parameters over it, then render and write the PNG. Parameters wait in a list because their
// parsing needs the spec, which exists only once the shader and preset are known.
int render(std::span<char*> args) {
    if (args.size() < 3) return usage();
    // May be null. The check comes after the option loop, so a bad option is reported before an
    // unknown id.
    const shaders::Shader* shader = shaders::catalog().shader(args[0]);
    unsigned width = 0, height = 0;
    // Both numbers must be read: "640x480" gives 2 conversions, while "640" gives 1 and ends in
    // usage().
    if (std::sscanf(args[1], "%ux%u", &width, &height) != 2) return usage();
    std::size_t preset = 0;
    double time_ms = 0;
    float ratio = 1, opacity = 1;
    auto mode = shaders::glsl::RenderMode::Straight;
    std::optional<shaders::ImageData> image;
    std::vector<std::pair<std::string, std::string>> params;
    // Walks option and value in pairs and stops before the last argument, the output path. For ID
    // WxH --mode 1 OUT.png there are five arguments: i = 2 reads the pair, and i = 4 fails the
    // test because 5 < 5 is false.
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        const std::string_view option = args[i];
        const char* value = args[i + 1];
        // A repeated option overwrites the earlier value, except --param, which adds to a list. A
        // --mode with a bad value matches none of the branches and falls through to usage().
        if (option == "--preset") preset = std::stoul(value);
        else if (option == "--time") time_ms = std::stod(value);
        else if (option == "--ratio") ratio = std::stof(value);
        else if (option == "--opacity") opacity = std::stof(value);
        else if (option == "--mode" && mode_of(value)) mode = *mode_of(value);
        else if (option == "--image") {
            auto read = shaders::testing::read_png(value);
            if (!read) {
                std::cerr << read.error() << "\n";
                return 1;
            }
            image = std::move(read).value();
        } else if (option == "--param") {
            const std::string_view text = value;
            const auto eq = text.find('=');
            if (eq == std::string_view::npos) return usage();
            params.emplace_back(text.substr(0, eq), text.substr(eq + 1));
        } else {
            return usage();
        }
    }
    if (!shader) {
        std::cerr << "no shader " << args[0] << "\n";
        return 1;
    }
    shaders::gpu::FrameRequest request{shaders::ShaderSpec::from_preset(*shader, preset), time_ms, image, width, height, ratio};
    for (const auto& [name, text] : params) {
        // The value now in the spec is handed to parse_value together with the text. Parameters
        // apply in the order given, so a later one for the same name sees the earlier result. A
        // text that yields no value leaves the current one in place.
        const auto value = shaders::parse_value(text, request.spec.get(name));
        if (value) request.spec.set(name, *value);
    }
    // Gives the spec an "image" entry when a picture was supplied but neither the preset nor a
    // --param set one. The pixels themselves travel in the request.
    if (image && !request.spec.params.contains("image")) request.spec.set("image", shaders::Json("picture"));
    auto renderer = shaders::gpu::Renderer::create();
    if (!renderer) {
        std::cerr << renderer.error() << "\n";
        return 1;
    }
    auto frame = (*renderer)->render_mode(request, mode, opacity);
    if (!frame) {
        std::cerr << frame.error() << "\n";
        return 1;
    }
    if (mode != shaders::glsl::RenderMode::Premultiplied) {
        // Exchanges the first and third byte of each four-byte pixel, so 10, 20, 30, 255 becomes
        // 30, 20, 10, 255. Premultiplied frames skip this and are written in the order they were
        // rendered.
        for (std::size_t i = 0; i + 3 < frame->pixels.size(); i += 4) std::swap(frame->pixels[i], frame->pixels[i + 2]);
    }
    const auto written = shaders::testing::write_png(args.back(), frame->pixels, frame->width, frame->height);
    if (!written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    return 0;
}

// Uses one renderer for the whole run, so the input lines share whatever it keeps between frames.
// The first bad line or failed frame ends the run; files written for earlier lines stay.
int frames(const std::string& out_dir, std::span<char*> overrides) {
    // The transparent comparator lets the source lookup search by string_view without building a
    // string for it.
    std::map<std::string, std::string, std::less<>> replaced;
    for (const char* arg : overrides) {
        const std::string_view text = arg;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos) return usage();
        std::ifstream file(std::string(text.substr(eq + 1)), std::ios::binary);
        if (!file) {
            std::cerr << "cannot read " << text.substr(eq + 1) << "\n";
            return 1;
        }
        // If an ID is given twice, the later file replaces the earlier text.
        replaced[std::string(text.substr(0, eq))].assign(std::istreambuf_iterator<char>(file), {});
    }
    // The returned views point into the strings held by replaced. That map is complete before the
    // renderer is created, is not changed afterwards, and outlives the renderer because it is
    // declared first.
    const auto sources = [&replaced](std::string_view id) -> std::optional<std::string_view> {
        if (const auto at = replaced.find(id); at != replaced.end()) return at->second;
        return shaders::glsl::fragment_source(id);
    };
    auto renderer = shaders::gpu::Renderer::create(sources);
    if (!renderer) {
        std::cerr << renderer.error() << "\n";
        return 1;
    }
    // Pictures by path, so a file named on many lines is read and decoded once.
    std::map<std::string, shaders::ImageData> pictures;
    std::string line;
    for (int n = 0; std::getline(std::cin, line); ++n) {
        std::istringstream in(line);
        std::string id, picture;
        std::size_t preset = 0;
        double time_ms = 0;
        unsigned width = 0, height = 0;
        // Stays 0 if the id, preset, time or width could not be read, so the 'x' test below also
        // catches lines that break off early.
        char x = 0;
        in >> id >> preset >> time_ms >> width >> x >> height >> picture;
        // An override replaces the source text alone; the id must still be in the catalog, which
        // supplies the preset.
        const shaders::Shader* shader = shaders::catalog().shader(id);
        if (!shader || x != 'x') return usage();
        shaders::gpu::FrameRequest request{shaders::ShaderSpec::from_preset(*shader, preset), time_ms, std::nullopt,
                                           width, height, 1};
        if (!picture.empty()) {
            if (!pictures.count(picture)) {
                auto read = shaders::testing::read_png(picture);
                if (!read) {
                    std::cerr << read.error() << "\n";
                    return 1;
                }
                pictures.emplace(picture, std::move(read).value());
            }
            request.image = pictures.at(picture);
            request.spec.set("image", shaders::Json(picture));
        }
        // Only the render call lies between the two clock readings; decoding the picture and
        // writing the file are left out of the printed time.
        const auto start = std::chrono::steady_clock::now();
        auto frame = (*renderer)->render_mode(request, shaders::glsl::RenderMode::Straight);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!frame) {
            std::cerr << frame.error() << "\n";
            return 1;
        }
        for (std::size_t i = 0; i + 3 < frame->pixels.size(); i += 4) std::swap(frame->pixels[i], frame->pixels[i + 2]);
        // Raw pixel bytes without a header, so the reader must know the size from its own request.
        // Numbering starts at 0: the third input line gives 2.rgba.
        std::ofstream file(out_dir + "/" + std::to_string(n) + ".rgba", std::ios::binary);
        file.write(reinterpret_cast<const char*>(frame->pixels.data()), std::streamsize(frame->pixels.size()));
        std::cout << ms << "\n" << std::flush;
    }
    return 0;
}

int web(std::span<char*> args) {
    if (args.size() == 2 && std::string_view(args[0]) == "used") {
        std::ifstream file(args[1], std::ios::binary);
        if (!file) {
            std::cerr << "cannot read " << args[1] << "\n";
            return 1;
        }
        const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const std::string& id : shaders::web::used(html)) std::cout << id << "\n";
        return 0;
    }
    if (!args.empty() && std::string_view(args[0]) == "runtime") {
        // The set sorts the ids and drops repeats, so "b a b" asks for the same script as "a b".
        // With no ids it passes an empty set.
        std::cout << shaders::web::runtime(std::set<std::string>(args.begin() + 1, args.end()));
        return 0;
    }
    return usage();
}

// Reads the picture before looking up the name, so an unreadable input is reported ahead of an
// unknown processor. On success it prints the result's size and hash, which lets a script compare
// results without decoding the output.
int process(std::string_view name, const std::string& in, const std::string& out) {
    auto picture = shaders::testing::read_png(in);
    if (!picture) {
        std::cerr << picture.error() << "\n";
        return 1;
    }
    const shaders::process::RasterSource source(std::move(picture).value());
    const auto result = shaders::process::apply(name, source);
    if (!result) {
        std::cerr << "unknown processor " << name << "\n";
        return 1;
    }
    const auto written = shaders::testing::write_png(out, *result->pixels, result->width, result->height);
    if (!written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    std::cout << result->width << "x" << result->height << " " << result->hash << "\n";
    return 0;
}

}  // namespace

// Commands with a fixed form also test the argument count, so a missing or extra argument falls
// through to usage(). The others take a span of the remaining arguments, possibly empty, and check
// it themselves.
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
    if (command == "process" && argc == 5) return process(argv[2], argv[3], argv[4]);
    if (command == "web") return web(std::span<char*>(argv + 2, argv + argc));
    if (command == "frames" && argc >= 3) return frames(argv[2], std::span<char*>(argv + 3, argv + argc));
    if (command == "glsl" && argc == 4) return glsl(argv[2], argv[3]);
    if (command == "render") return render(std::span<char*>(argv + 2, argv + argc));
    return usage();
}
