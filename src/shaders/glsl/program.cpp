#include "shaders/glsl/program.h"

#include <algorithm>
#include <charconv>

#include "shaders/check.h"
#include "shaders/glsl/regex.h"
#include "shaders/glsl/sources.h"

namespace shaders::glsl {
namespace {

const Regex& uniform_pattern() {
    static const Regex re(R"((?m)^[ \t]*uniform\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;[^\n]*)");
    return re;
}
const Regex& precision_pattern() {
    static const Regex re(R"((?m)^[ \t]*precision\s+\w+\s+\w+\s*;[^\n]*)");
    return re;
}
const Regex& qualifier_pattern() {
    static const Regex re(R"(\b(?:lowp|mediump|highp)\s+)");
    return re;
}

// Every stage computes at highp: llvmpipe honours lowp and mediump, and the sources are written for
// browsers, whose GPUs mostly compute at full precision whatever is declared.
constexpr std::string_view PRECISION = "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";

// clamp(x, lo, hi) with lo above hi is undefined (GLSL ES 3.00 §8.3), and the sources call clamp(0., 1., x)
// (grain-gradient's Blob, heatmap). llvmpipe answers min(max(x, lo), hi); the browsers' WebGL on SwiftShader
// answers max(min(x, hi), lo), which the fragment stage is held to. Both agree wherever lo <= hi.
constexpr std::string_view CLAMP = "#define clamp(x, lo, hi) max(min((x), (hi)), (lo))\n";

// pow(x, y) with x below 0 is undefined too, and fluted-glass's Waves calls pow(2. * (x - .5), 6.) over the
// whole band: llvmpipe's exp2(y * log2(x)) gives NaN there, the browsers' SwiftShader the power of |x| (for
// odd and fractional exponents alike), which the fragment stage is held to.
constexpr std::string_view POW = "#define pow(x, y) pow(abs(x), (y))\n";

// smoothstep(e0, e1, x) with e0 >= e1 is undefined as well, and liquid-metal's picture frame calls
// smoothstep(0., 0., x): llvmpipe answers 0, the browsers a step at the edge (the definition's formula,
// whose division by zero saturates). The fragment stage computes that itself.
std::string smoothstep_functions() {
    std::string out;
    for (std::string_view type : {"float", "vec2", "vec3", "vec4"}) {
        for (std::string_view edge : {std::string_view("float"), type}) {
            const std::string t(type), e(edge);
            const std::string ramp = "clamp((x - e0) / (e1 - e0), 0.0, 1.0)";
            const std::string select = edge == "float" ? "e1 == e0 ? step(e0, x) : " + ramp
                                                       : "mix(" + ramp + ", step(e0, x), equal(e0, e1))";
            out += t + " olvik_smoothstep(" + e + " e0, " + e + " e1, " + t + " x) {\n    " + t + " t = " + select +
                   ";\n    return t * t * (3.0 - 2.0 * t);\n}\n";
            if (type == "float") break;
        }
    }
    return out + "#define smoothstep(e0, e1, x) olvik_smoothstep(e0, e1, x)\n";
}

// The geometric built-ins leave their rounding to the implementation, and hashes such as perlin-noise's
// fract(p.x * (p.y + p.z)) after p += dot(p, p.yzx + 19.19) turn a last-bit difference into another
// gradient: llvmpipe's dot of a vec3 differs from the browsers' in the last bit at a quarter of the
// pixels, and with it length, distance and normalize. SwiftShader computes them as the plain sums of
// products in component order, normalize with inversesqrt, which the fragment stage does as well.
std::string geometric_functions() {
    std::string out;
    const std::string_view sums[] = {"a * b", "a.x * b.x + a.y * b.y", "a.x * b.x + a.y * b.y + a.z * b.z",
                                     "a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w"};
    int n = 0;
    for (std::string_view type : {"float", "vec2", "vec3", "vec4"}) {
        const std::string t(type);
        out += "float olvik_dot(" + t + " a, " + t + " b) { return " + std::string(sums[n++]) + "; }\n";
        out += "float olvik_length(" + t + " v) { return sqrt(olvik_dot(v, v)); }\n";
        out += "float olvik_distance(" + t + " a, " + t + " b) { return olvik_length(a - b); }\n";
        if (type != "float") out += t + " olvik_normalize(" + t + " v) { return v * inversesqrt(olvik_dot(v, v)); }\n";
    }
    return out + "#define dot(a, b) olvik_dot(a, b)\n#define length(v) olvik_length(v)\n"
                 "#define distance(a, b) olvik_distance(a, b)\n#define normalize(v) olvik_normalize(v)\n";
}

// mix(a, b, t) is a * (1 - t) + b * t in the GLSL text, with the rounding left open: SwiftShader computes
// a + (b - a) * t, llvmpipe another form that differs in the last bit at 40 % of the pixels. The fragment
// stage uses the browsers' form; the selecting mix with a boolean third argument stays the built-in.
std::string mix_functions() {
    std::string out;
    for (std::string_view type : {"float", "vec2", "vec3", "vec4"}) {
        const std::string t(type);
        out += t + " olvik_mix(" + t + " a, " + t + " b, " + t + " t) { return a + (b - a) * t; }\n";
        if (type == "float") {
            out += "float olvik_mix(float a, float b, bool t) { return mix(a, b, t); }\n";
        } else {
            out += t + " olvik_mix(" + t + " a, " + t + " b, float t) { return a + (b - a) * t; }\n";
            out += t + " olvik_mix(" + t + " a, " + t + " b, b" + t + " t) { return mix(a, b, t); }\n";
        }
    }
    return out + "#define mix(a, b, t) olvik_mix(a, b, t)\n";
}

// dFdx and dFdy may be taken per pixel row or once per 2 × 2 quad (GLSL ES 3.00 §8.9). llvmpipe differences
// each row (and column) of a quad; SwiftShader takes the quad's lower row (left column) for all four
// pixels, and the fwidth-smoothed edges of the dots, balls and noise thresholds follow. The fragment
// stage takes the coarse difference from the fine ones: on the quad's upper row, dFdx(v) less the row-to-
// row change of the differences; where the device is coarse already, that change is 0. Quads start at even
// window coordinates.
std::string derivative_functions() {
    std::string out;
    for (std::string_view type : {"float", "vec2", "vec3", "vec4"}) {
        const std::string t(type);
        out += t + " olvik_dFdx(" + t + " v) { " + t + " d = dFdx(v); return d - dFdy(d) * mod(floor(gl_FragCoord.y), 2.0); }\n";
        out += t + " olvik_dFdy(" + t + " v) { " + t + " d = dFdy(v); return d - dFdx(d) * mod(floor(gl_FragCoord.x), 2.0); }\n";
        out += t + " olvik_fwidth(" + t + " v) { return abs(olvik_dFdx(v)) + abs(olvik_dFdy(v)); }\n";
    }
    return out + "#define dFdx(v) olvik_dFdx(v)\n#define dFdy(v) olvik_dFdy(v)\n#define fwidth(v) olvik_fwidth(v)\n";
}

// The textures are 8-bit and the sources sample them between their texels (the noise texture above all),
// where the precision of the filtering weights is left to the implementation (OpenGL ES 3.0 §3.8.10):
// llvmpipe weighs with 8-bit fixed point, the browsers' SwiftShader in floating point, and the edges the
// sources draw by thresholding the noise move with the weights. The fragment stage filters a texture without
// mipmaps itself, in floating point: linear filtering of the base level with its edges clamped, as the
// sampler it is bound with. (With mipmaps the level comes from derivatives, which the sources take in
// non-uniform control flow: those stay the device's.)
constexpr std::string_view FILTERED_TEXTURE =
    "vec4 olvik_filtered_texture(sampler2D s, vec2 uv) {\n"
    "    ivec2 size = textureSize(s, 0);\n"
    "    vec2 p = uv * vec2(size) - 0.5;\n"
    "    vec2 f = p - floor(p);\n"
    "    ivec2 i = ivec2(floor(p));\n"
    "    ivec2 lo = clamp(i, ivec2(0), size - 1);\n"
    "    ivec2 hi = clamp(i + 1, ivec2(0), size - 1);\n"
    "    vec4 top = mix(texelFetch(s, lo, 0), texelFetch(s, ivec2(hi.x, lo.y), 0), f.x);\n"
    "    vec4 bottom = mix(texelFetch(s, ivec2(lo.x, hi.y), 0), texelFetch(s, hi, 0), f.x);\n"
    "    return mix(top, bottom, f.y);\n"
    "}\n";
// The texture() calls on the samplers of `names` read through `function`; where the source has no other
// samplers, every call does (the sources pass samplers to functions of their own).
std::string filter_samplers(std::string text, std::span<const std::string> names, std::span<const std::string> all,
                            std::string_view function) {
    if (names.empty()) return text;
    const bool every = std::all_of(all.begin(), all.end(), [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    });
    if (every) return Regex("\\btexture\\s*\\(").replace(text, std::string(function) + "(");
    for (const std::string& name : names) {
        const Regex call("\\btexture\\s*\\(\\s*" + Regex::escape(name) + "\\s*,");
        text = call.replace(text, std::string(function) + "(" + name + ",");
    }
    return text;
}

std::string replace_first(std::string text, std::string_view from, std::string_view to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The rewriting both stages share: no precision statements, uniforms or precision qualifiers of the
// source's own; the header (precision, block, samplers, defines) after the "#version" line.
std::string base(std::string_view source, std::string_view header) {
    std::string text = precision_pattern().replace(source, "");
    text = uniform_pattern().replace(text, "");
    text = qualifier_pattern().replace(text, "");
    const auto line_end = text.find('\n');
    text.insert(line_end == std::string::npos ? text.size() : line_end + 1, header);
    return text;
}

std::string wrapper(RenderMode mode) {
    const bool opacity = mode == RenderMode::StraightWithOpacity;
    const std::string a = opacity ? "fragColor.a = floor(255.0 * u_olvik_opacity + 0.5) / 255.0;" : "";
    const std::string b = opacity ? "fragColor.a = floor(p.a * u_olvik_opacity + 0.5) / 255.0;" : "";
    return "\nvoid main() {\n"
           "    olvik_shader_main();\n"
           "    if (fragColor.a >= 1.0) {\n"
           "        " + a + "\n"
           "        return;\n"
           "    }\n"
           "    vec4 p = floor(clamp(fragColor, 0.0, 1.0) * 255.0 + 0.5);\n"
           "    if (p.a == 0.0) {\n"
           "        fragColor = vec4(0.0);\n"
           "    } else {\n"
           "        vec3 rgb = min(floor((p.rgb * 255.0 + floor(p.a / 2.0)) / p.a), vec3(255.0));\n"
           "        fragColor = vec4(rgb, p.a) / 255.0;\n"
           "    }\n"
           "    " + b + "\n"
           "}\n";
}

}  // namespace

const Member* Program::member(std::string_view name) const {
    for (const Member& m : members) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

std::vector<Declaration> uniforms(std::string_view source) {
    std::vector<Declaration> out;
    for (const auto& groups : uniform_pattern().matches(source)) {
        Declaration d{groups[1], groups[2], std::nullopt};
        if (!groups[3].empty()) {
            std::uint32_t n = 0;
            std::from_chars(groups[3].data(), groups[3].data() + groups[3].size(), n);
            d.count = n;
        }
        out.push_back(std::move(d));
    }
    return out;
}

Program program(std::string_view fragment_source, std::span<const std::string> filtered) {
    // 1. The vertex source's uniforms first, then the fragment's; the first declaration of a name wins.
    std::vector<Declaration> list = uniforms(vertex_source());
    for (Declaration& d : uniforms(fragment_source)) {
        bool seen = false;
        for (const Declaration& e : list) seen |= e.name == d.name;
        if (!seen) list.push_back(std::move(d));
    }

    // 2. Block members by the std140 rules (OpenGL ES 3.0 §2.12.6.4): scalars align to 4, vec2 to 8,
    // vec4 and every array element to 16.
    Program p;
    std::uint32_t offset = 0;
    std::string block = "layout(std140) uniform PaperUniforms {\n";
    std::string defines;
    for (const Declaration& d : list) {
        if (d.type == "sampler2D") {
            p.samplers.push_back(d.name);
            continue;
        }
        MemberKind kind;
        std::uint32_t align, size;
        if (d.type == "float" || d.type == "bool") {
            kind = d.type == "float" ? MemberKind::Float : MemberKind::Bool;
            align = size = 4;
        } else if (d.type == "vec2") {
            kind = MemberKind::Vec2;
            align = size = 8;
        } else if (d.type == "vec4") {
            kind = MemberKind::Vec4;
            align = size = 16;
        } else {
            invariant_failed("Paper shaders use no " + d.type + " uniforms");
        }
        if (d.count) align = 16, size = 16 * *d.count;
        offset = (offset + align - 1) / align * align;
        p.members.push_back({d.name, kind, offset, d.count});
        offset += size;
        const bool boolean = kind == MemberKind::Bool;
        block += std::string("  ") + (boolean ? "float" : d.type) + " " + d.name + (boolean ? "_b" : "") +
                 (d.count ? "[" + std::to_string(*d.count) + "]" : "") + ";\n";
        if (boolean) defines += "#define " + d.name + " (" + d.name + "_b > 0.5)\n";
    }
    block += "};\n";
    p.size = std::max<std::uint32_t>(16, (offset + 15) / 16 * 16);

    std::string samplers;
    for (const std::string& name : p.samplers) samplers += "uniform sampler2D " + name + ";\n";
    const std::string header = std::string(PRECISION) + block + defines;
    p.vertex = base(vertex_source(), header);
    const std::string built_ins = std::string(CLAMP) + std::string(POW) + smoothstep_functions() + geometric_functions() +
                                  mix_functions() + derivative_functions();
    std::vector<std::string> plain;
    for (const std::string& name : filtered) {
        if (std::find(p.samplers.begin(), p.samplers.end(), name) != p.samplers.end()) plain.push_back(name);
    }
    const std::string text = filter_samplers(std::string(fragment_source), plain, p.samplers, "olvik_filtered_texture");
    const std::string_view functions = plain.empty() ? "" : FILTERED_TEXTURE;
    p.fragment = base(text, std::string(PRECISION) + block + samplers + defines + built_ins + std::string(functions));
    return p;
}

std::shared_ptr<const Program> program_for(std::string_view shader_fragment_source, RenderMode mode,
                                           std::span<const std::string> filtered) {
    std::string source(shader_fragment_source);
    if (mode == RenderMode::StraightWithOpacity) source += "\nuniform float u_olvik_opacity;\n";
    Program p = program(source, filtered);
    if (mode != RenderMode::Premultiplied) {
        p.fragment = replace_first(std::move(p.fragment), "void main()", "void olvik_shader_main()") + wrapper(mode);
    }
    return std::make_shared<const Program>(std::move(p));
}

}  // namespace shaders::glsl
