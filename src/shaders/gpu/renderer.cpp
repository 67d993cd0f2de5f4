/*
 * Renders catalog shaders off screen through EGL and OpenGL ES 3.0 and returns their pixels. A
 * renderer owns one context; each request makes it current, gets a compiled pipeline, finds or
 * builds a cached draw (uniform bytes and texture bindings), patches time and opacity into it,
 * draws to a renderbuffer and reads that back. Pipelines stay for the renderer's life, while
 * draws, textures and targets are evicted by last use. Draws hold raw texture names, so evicting a
 * texture also removes the draws of its picture. Ordinary failures come back as errors; a lost or
 * exhausted GPU throws DeviceLost.
 */
#include "shaders/gpu/renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "shaders/catalog.h"
#include "shaders/glsl/sources.h"

namespace shaders::gpu {
namespace {

constexpr std::size_t MAX_DRAWS = 16;
constexpr std::size_t MAX_TEXTURES = 16;
// Applies to the picture cache alone; the noise and blank textures are kept outside it.
constexpr std::uint64_t MAX_TEXTURE_BYTES = 64ull << 20;
constexpr std::size_t MAX_TARGETS = 4;
// Targets are counted at 8 bytes a pixel, so four of 1920x1080 (66,355,200 bytes) still fit under
// the 67,108,864 here.
constexpr std::uint64_t MAX_TARGET_BYTES = 64ull << 20;
// Upper bound for the side of a texture or frame; create lowers it when the driver allows less.
constexpr std::uint32_t TEXTURE_LIMIT = 8192;

// Two triangles over clip space.
constexpr float QUAD[24] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, -1, 1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1};

// Looks for a whole word in a space-separated list. A plain substring search would take
// "EGL_KHR_image" as present when the list only has "EGL_KHR_image_base"; a null list has no
// extensions.
bool has_extension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view all(list);
    for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        const bool starts = at == 0 || all[at - 1] == ' ';
        const bool ends = at + name.size() == all.size() || all[at + name.size()] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// eglGetError reports the thread's latest EGL call and then resets, so this has to run before any
// other EGL call once one has failed.
std::string egl_error() {
    const EGLint e = eglGetError();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "EGL error 0x%04x", static_cast<unsigned>(e));
    return buffer;
}

// Keeps an error message to one line: "a\nb" gives "a", and an empty first line gives "no log".
std::string first_line(std::string log) {
    const auto end = log.find('\n');
    if (end != std::string::npos) log.resize(end);
    return log.empty() ? std::string("no log") : log;
}

std::string shader_log(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the closing zero and is 0 without a log, so at least one byte
    // is kept and the string is cut back at its first zero.
    std::string log(std::max(length, 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

std::string program_log(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::max(length, 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

using TextureKey = std::pair<std::uint64_t, bool>;  // content hash, mipmapped

// A GL texture name with its accounting. Copies share the name and nothing frees it on
// destruction: drop_texture must be called exactly once for it.
struct Texture {
    GLuint id = 0;
    std::uint64_t bytes = 0;
    // Width over height of the picture as given, also when a smaller level was uploaded.
    float aspect = 1;
};

struct Pipeline {
    GLuint program = 0;
    // One uniform buffer for all draws of this pipeline, rewritten in full before each of them.
    GLuint ubo = 0;
    std::shared_ptr<const glsl::Program> layout;
};

struct Binding {
    GLuint texture;
    GLuint sampler;
};

// A cached draw: the inputs it was built from, which prepare_draw compares, and the results, which
// render_prepared uses. Time and opacity are not among the compared inputs, so an animation keeps
// reusing one entry.
struct Draw {
    std::string id;
    Json params;  // the fill's values without "image"
    // Where render_prepared patches the time and the opacity; empty when the program declares no
    // such uniform.
    std::optional<std::uint32_t> time_offset;
    std::optional<std::uint32_t> opacity_offset;
    // The cached pictures this draw reads, touched again on reuse so that they count as recently
    // used.
    std::vector<TextureKey> keys;
    // Entry i goes to texture unit i, in the order of the layout's samplers.
    std::vector<Binding> bindings;
    // The whole uniform block, ready to upload; its size is the layout's size.
    std::vector<std::uint8_t> bytes;
    // Points into the pipelines map, whose nodes do not move; an entry that holds a pipeline is
    // never erased.
    const Pipeline* pipeline = nullptr;
    std::uint64_t last_used = 0;
    // False when one of its textures was evicted while the draw was being built; it is then
    // rendered once and removed.
    bool keep = true;
    std::uint32_t width = 0, height = 0;
    float pixel_ratio = 1;
    bool has_image = false;
    // Hash of the picture supplied with the request; empty when the parameters name an image but
    // no pixels came with it.
    std::optional<std::uint64_t> image_key;
    RenderMode mode = RenderMode::Premultiplied;
};

// An offscreen colour buffer, reused for later frames of the same size and channel order.
struct Target {
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    std::uint64_t bytes = 0;
    std::uint64_t last_used = 0;
};

// Walks both objects in step, passing over "image" on either side. They are equal only if both run
// out together, so an extra key at the end of one makes them differ.
bool same_params_without_image(const Json& a, const Json& b) {
    auto ia = a.begin(), ib = b.begin();
    const auto skip = [](Json::const_iterator& it, const Json& j) {
        while (it != j.end() && it.key() == "image") ++it;
    };
    for (;;) {
        skip(ia, a);
        skip(ib, b);
        if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
        if (ia.key() != ib.key() || !json_equal(*ia, *ib)) return false;
        ++ia;
        ++ib;
    }
}

void write_float(std::vector<std::uint8_t>& bytes, std::uint32_t offset, float value) {
    // A write that would cross the end is dropped: in a 16-byte block offset 12 is written and
    // offset 13 is not.
    if (offset + 4 <= bytes.size()) std::memcpy(bytes.data() + offset, &value, 4);  // little-endian hosts
}

}  // namespace

// Leaves this thread without a current context; render_mode makes its own current again when next
// called.
void release_thread() { eglReleaseThread(); }

// Builds the picture's levels, halving each side down to 1x1 by averaging 2x2 blocks, channel by
// channel. A 5x3 picture gives 2x1 and then 1x1. Without mipmapped only the picture itself is
// returned.
std::vector<ImageData> mip_chain(const ImageData& image, bool mipmapped) {
    std::vector<ImageData> levels = {image};
    while (mipmapped && (levels.back().width >= 2 || levels.back().height >= 2)) {
        const ImageData& prev = levels.back();
        const std::uint32_t w = std::max(1u, prev.width / 2), h = std::max(1u, prev.height / 2);
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h * 4);
        const std::uint8_t* src = prev.pixels->data();
        const auto at = [&](std::uint32_t x, std::uint32_t y, int c) {
            // Matters once a side is 1 texel long: the block's second column or row would lie
            // outside, so the only one is read twice.
            x = std::min(x, prev.width - 1);
            y = std::min(y, prev.height - 1);
            return unsigned(src[(std::size_t(y) * prev.width + x) * 4 + c]);
        };
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                for (int c = 0; c < 4; ++c) {
                    // Adding 2 before dividing by 4 rounds to nearest: 1, 2, 2, 2 sum to 7 and
                    // give 2, where plain division gives 1.
                    const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                         at(2 * x + 1, 2 * y + 1, c);
                    (*pixels)[(std::size_t(y) * w + x) * 4 + c] = std::uint8_t((sum + 2) / 4);
                }
            }
        }
        // Has to be the last use of prev in the pass, since growing the vector can move the
        // element it refers to. Every level keeps the source picture's hash.
        levels.push_back(ImageData{std::move(pixels), image.hash, w, h});
    }
    return levels;
}

// All that belongs to one context: the GL objects, the caches over them and their counters. The
// methods expect the context to be current on the calling thread.
struct Renderer::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    // Null when the driver cannot report resets; check_device then relies on glGetError alone.
    PFNGLGETGRAPHICSRESETSTATUSEXTPROC reset_status = nullptr;
    std::uint32_t limit = TEXTURE_LIMIT;
    GLuint quad = 0, vao = 0;
    GLuint plain_sampler = 0, mip_sampler = 0;
    // Bound for noise uniforms, and for samplers that have no picture. Neither is in textures, so
    // trimming never removes them.
    Texture noise, blank;
    // An entry with an empty optional is a shader that failed in this mode; it is not compiled
    // again.
    std::map<std::pair<std::string, RenderMode>, std::optional<Pipeline>> pipelines;
    std::vector<Draw> draws;
    // The keys of textures from least to most recently used; both must be changed together.
    std::vector<TextureKey> texture_order;
    std::map<TextureKey, Texture> textures;
    std::map<std::tuple<std::uint32_t, std::uint32_t, bool>, Target> targets;
    // Counters that go up once per prepared draw and per rendered frame; they stamp last_used, so
    // the smallest stamp is the oldest.
    std::uint64_t draw_clock = 0, target_clock = 0;
    Counters counts;
    FragmentSources sources;

    // A lost context or an exhausted GPU ends this renderer's use.
    void check_device() const {
        if (reset_status && reset_status() != GL_NO_ERROR) throw DeviceLost("the GPU context was lost");
        // Reads until the error queue is empty, so an old error is not met again by a later check.
        // Other error codes do not end the renderer.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
            if (e == GL_OUT_OF_MEMORY) throw DeviceLost("the GPU is out of memory");
            if (e == GL_CONTEXT_LOST_KHR) throw DeviceLost("the GPU context was lost");
        }
    }

    // Creates the texture of a picture, with its full chain of levels or just one. The caller owns
    // the result. The chain is also built for an unmipmapped picture over the limit, because a
    // smaller level then stands in for it.
    Texture upload(const ImageData& image, bool mipmapped) {
        std::vector<ImageData> chain = mip_chain(image, mipmapped || image.width > limit || image.height > limit);
        // A picture past the texture limit is drawn from its first level that fits.
        std::size_t first = 0;
        while (first + 1 < chain.size() && (chain[first].width > limit || chain[first].height > limit)) ++first;
        // The levels from the first that fits down to 1x1, or that one alone.
        const std::size_t count = mipmapped ? chain.size() - first : 1;
        Texture t;
        glGenTextures(1, &t.id);
        // Binds on whichever unit is active, which may displace a picture there; render_prepared
        // rebinds every unit it uses.
        glBindTexture(GL_TEXTURE_2D, t.id);
        // The sampler filters mipmapped pictures itself. llvmpipe weighs the texels of an 8-bit texture with
        // 8-bit fixed-point weights where the browsers' WebGL weighs in floating point; the same 8-bit levels
        // stored as half floats (twice the bytes, not four times) are filtered in floating point.
        const bool as_float = mipmapped;
        glTexStorage2D(GL_TEXTURE_2D, GLsizei(count), as_float ? GL_RGBA16F : GL_RGBA8, GLsizei(chain[first].width),
                       GLsizei(chain[first].height));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        std::vector<float> floats;
        for (std::size_t i = 0; i < count; ++i) {
            const ImageData& level = chain[first + i];
            if (as_float) {
                floats.resize(level.pixels->size());
                // Scaled by hand to 0..1, the range an 8-bit normalised texture would give the
                // shader, since float formats are not normalised.
                std::transform(level.pixels->begin(), level.pixels->end(), floats.begin(),
                               [](std::uint8_t v) { return float(v) / 255.0f; });
                glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, 0, GLsizei(level.width), GLsizei(level.height), GL_RGBA,
                                GL_FLOAT, floats.data());
            } else {
                glTexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, 0, GLsizei(level.width), GLsizei(level.height), GL_RGBA,
                                GL_UNSIGNED_BYTE, level.pixels->data());
            }
            // Half floats take 8 bytes a texel and bytes take 4, so a single 1024x1024 level
            // counts 8 or 4 MiB.
            t.bytes += std::uint64_t(level.width) * level.height * (as_float ? 8 : 4);
        }
        // Taken from the full picture, since halving rounds down and would shift the ratio; a
        // height of 0 divides by 1 instead.
        t.aspect = float(image.width) / float(image.height == 0 ? 1 : image.height);
        ++counts.textures_uploaded;
        check_device();
        return t;
    }

    void drop_texture(const Texture& t) { glDeleteTextures(1, &t.id); }

    // Evicts the least recently used textures until both limits hold. The last one always stays,
    // even when it alone is over the byte limit, so the texture just uploaded survives.
    void trim_textures() {
        const auto total = [&] {
            std::uint64_t bytes = 0;
            for (const auto& [key, t] : textures) bytes += t.bytes;
            return bytes;
        };
        while (texture_order.size() >= 2 && (texture_order.size() > MAX_TEXTURES || total() > MAX_TEXTURE_BYTES)) {
            const TextureKey key = texture_order.front();
            texture_order.erase(texture_order.begin());
            drop_texture(textures.at(key));
            textures.erase(key);
            // Compares the hash alone, so draws using the picture's other variant go too; they are
            // simply rebuilt when next asked for. This can shift the indices of draws.
            std::erase_if(draws, [&](const Draw& d) { return d.image_key == key.first; });
        }
    }

    // Moves the key to the back, the end that trim_textures reaches last; a new key is just added.
    void touch(const TextureKey& key) {
        std::erase(texture_order, key);
        texture_order.push_back(key);
    }

    // Returns the compiled program for a shader and mode, building it at the first request. An
    // empty entry goes in first and is filled only on success, so a compile failure is remembered
    // and later requests get a short error at once.
    Result<const Pipeline*> pipeline(const Shader& shader, RenderMode mode) {
        auto [it, inserted] = pipelines.try_emplace({shader.id, mode});
        if (!inserted) {
            if (!it->second) return err(shader.id + " failed to compile");
            return &*it->second;
        }
        const std::optional<std::string_view> source = sources(shader.id);
        if (!source) {
            // An unknown source is not a compile failure, so the entry is taken out and the source
            // is asked for again next time.
            pipelines.erase(it);
            return err("no shader " + shader.id);
        }
        // Textures without mipmaps are filtered by the fragment stage itself, with the browsers' weights.
        std::vector<std::string> filtered;
        for (const UniformRule& rule : shader.uniforms) {
            // Only uniforms of these two kinds are textures.
            if (rule.kind != RuleKind::Noise && rule.kind != RuleKind::Image) continue;
            if (std::find(shader.mipmaps.begin(), shader.mipmaps.end(), rule.uniform) == shader.mipmaps.end()) {
                filtered.push_back(rule.uniform);
            }
        }
        auto layout = glsl::program_for(*source, mode, filtered);
        const auto compile = [](GLenum stage, const std::string& text, std::string& log) {
            const GLuint s = glCreateShader(stage);
            const char* data = text.c_str();
            glShaderSource(s, 1, &data, nullptr);
            glCompileShader(s);
            GLint ok = GL_FALSE;
            glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
            if (!ok) log = shader_log(s);
            return s;
        };
        std::string vertex_log, fragment_log;
        const GLuint vs = compile(GL_VERTEX_SHADER, layout->vertex, vertex_log);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, layout->fragment, fragment_log);
        GLuint program = 0;
        std::string link_log;
        if (vertex_log.empty() && fragment_log.empty()) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            // Must come before linking to take effect; location 0 is the attribute that create
            // sets up in the vertex array.
            glBindAttribLocation(program, 0, "a_position");
            glLinkProgram(program);
            GLint ok = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) link_log = program_log(program);
        }
        // Once attached, a shader lives on until its program is deleted, so the names can be given
        // up here in either case.
        glDeleteShader(vs);
        glDeleteShader(fs);
        check_device();
        if (!vertex_log.empty() || !fragment_log.empty() || !link_log.empty()) {
            if (program) glDeleteProgram(program);
            // The earliest stage that failed explains the error best, so its log is the one
            // reported.
            const std::string& log = !vertex_log.empty() ? vertex_log : !fragment_log.empty() ? fragment_log : link_log;
            return err(shader.id + ": " + first_line(log));  // the empty optional stays: failed for good
        }
        const GLuint block = glGetUniformBlockIndex(program, "PaperUniforms");
        // Binding point 0 is where render_prepared attaches the buffer. The index is invalid when
        // the linked program has no such active block.
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, 0);
        // glUniform1i writes to the program in use, so this one must be current before its
        // samplers are assigned.
        glUseProgram(program);
        for (std::size_t i = 0; i < layout->samplers.size(); ++i) {
            // Fixes sampler i to unit i once for the program's life; the location is -1 for a
            // sampler the linker removed, and GL ignores that.
            glUniform1i(glGetUniformLocation(program, layout->samplers[i].c_str()), GLint(i));
        }
        Pipeline p{program, 0, layout};
        glGenBuffers(1, &p.ubo);
        glBindBuffer(GL_UNIFORM_BUFFER, p.ubo);
        // Reserves the block without contents; render_prepared fills all of it before drawing.
        glBufferData(GL_UNIFORM_BUFFER, layout->size, nullptr, GL_DYNAMIC_DRAW);
        check_device();
        it->second = p;
        ++counts.pipelines_built;
        return &*it->second;
    }

    // Returns the index of a draw for this request, reusing one whose inputs are all equal or else
    // building it. The index holds only until draws next changes, so it must be rendered straight
    // away.
    std::size_t prepare_draw(const Shader& shader, const Pipeline& pipe, const FrameRequest& r, std::uint32_t width,
                             std::uint32_t height, RenderMode mode) {
        ++draw_clock;
        const Json* image = r.spec.params.contains("image") ? &r.spec.params["image"] : nullptr;
        // An absent, non-string or empty "image" counts as no picture.
        const bool has_image = image && image->is_string() && !image->get_ref<const std::string&>().empty();
        const std::optional<std::uint64_t> image_key =
            has_image && r.image ? std::optional<std::uint64_t>(r.image->hash) : std::nullopt;
        for (std::size_t i = 0; i < draws.size(); ++i) {
            Draw& d = draws[i];
            if (d.id == shader.id && d.width == width && d.height == height &&
                std::memcmp(&d.pixel_ratio, &r.pixel_ratio, sizeof(float)) == 0 && d.has_image == has_image &&
                d.image_key == image_key && d.mode == mode && same_params_without_image(d.params, r.spec.params)) {
                d.last_used = draw_clock;
                // Keeps the pictures of a reused draw from ageing out while they are still being
                // drawn.
                for (const TextureKey& key : d.keys) touch(key);
                return i;
            }
        }

        // Built as a local and added at the end, because trimming textures on the way can erase
        // elements of draws.
        Draw d;
        d.id = shader.id;
        d.params = Json::object();
        for (const auto& [name, value] : r.spec.params.items()) {
            if (name != "image") d.params[name] = value;
        }
        d.pipeline = &pipe;
        d.width = width;
        d.height = height;
        d.pixel_ratio = r.pixel_ratio;
        d.has_image = has_image;
        d.image_key = image_key;
        d.mode = mode;
        const glsl::Program& layout = *pipe.layout;
        const Uniforms values = r.spec.uniforms();
        // Tells whether the named uniform asks for the noise texture, by its value rather than its
        // name.
        const auto holds_noise = [&](const std::string& name) {
            for (const auto& [n, u] : values) {
                if (n == name && std::holds_alternative<uniform::Noise>(u)) return true;
            }
            return false;
        };
        std::vector<float> aspects;
        for (const std::string& name : layout.samplers) {
            const bool mipmapped = std::find(shader.mipmaps.begin(), shader.mipmaps.end(), name) != shader.mipmaps.end();
            // Stays the choice when the sampler is not noise and no picture is at hand.
            const Texture* t = &blank;
            if (holds_noise(name)) {
                t = &noise;
            } else if (has_image && r.image) {
                // The same picture can be cached twice, once with mipmaps and once without,
                // because the two differ in format and levels.
                const TextureKey key{r.image->hash, mipmapped};
                auto found = textures.find(key);
                if (found == textures.end()) {
                    found = textures.emplace(key, upload(*r.image, mipmapped)).first;
                    // Goes to the back of the order before trimming, so the new texture is not the
                    // one evicted.
                    touch(key);
                    trim_textures();
                    // Looked up again after the trim; the newest texture always stays, so it is
                    // found.
                    found = textures.find(key);
                } else {
                    touch(key);
                }
                d.keys.push_back(key);
                t = &found->second;
            }
            d.bindings.push_back({t->id, mipmapped ? mip_sampler : plain_sampler});
            // Collected in sampler order, to fill each sampler's "AspectRatio" uniform below.
            aspects.push_back(t->aspect);
        }

        // Starts at zero, so padding and uniforms that get no value read as 0.
        d.bytes.assign(layout.size, 0);
        // Writes one float if the program has such a member; a uniform the shader does not declare
        // is passed over.
        const auto put = [&](std::string_view name, float value) {
            if (const glsl::Member* m = layout.member(name)) write_float(d.bytes, m->offset, value);
        };
        put("u_time", float(r.time_ms * 0.001));
        if (const glsl::Member* m = layout.member("u_resolution")) {
            write_float(d.bytes, m->offset, float(width));
            // The second component of the vector follows 4 bytes after the first.
            write_float(d.bytes, m->offset + 4, float(height));
        }
        put("u_pixelRatio", r.pixel_ratio);
        for (std::size_t i = 0; i < layout.samplers.size(); ++i) put(layout.samplers[i] + "AspectRatio", aspects[i]);
        // Runs after the built-in values above, so a parameter of the same name overrides them.
        for (const auto& [name, value] : values) {
            const glsl::Member* m = layout.member(name);
            if (!m) continue;
            if (const float* f = std::get_if<float>(&value)) write_float(d.bytes, m->offset, *f);
            // A bool goes into the block as a float, 1.0 or 0.0.
            if (const bool* b = std::get_if<bool>(&value)) write_float(d.bytes, m->offset, *b ? 1.0f : 0.0f);
            const auto put_color = [&](std::uint32_t offset, const Color& c) {
                // A colour is written whole or not at all.
                if (offset + 16 > d.bytes.size()) return;
                write_float(d.bytes, offset, c.r);
                write_float(d.bytes, offset + 4, c.g);
                write_float(d.bytes, offset + 8, c.b);
                write_float(d.bytes, offset + 12, c.a);
            };
            if (const Color* c = std::get_if<Color>(&value)) put_color(m->offset, *c);
            if (const auto* list = std::get_if<std::vector<Color>>(&value)) {
                // Never more colours than the shader declares: with 10 declared and 3 given, 48
                // bytes are written and the other 112 stay zero. A member without a count takes
                // one.
                const std::size_t n = std::min<std::size_t>(list->size(), m->count.value_or(1));
                // Elements of a std140 vec4 array lie 16 bytes apart.
                for (std::size_t i = 0; i < n; ++i) put_color(m->offset + 16 * std::uint32_t(i), (*list)[i]);
            }
        }
        if (const glsl::Member* m = layout.member("u_time")) d.time_offset = m->offset;
        if (const glsl::Member* m = layout.member("u_olvik_opacity")) d.opacity_offset = m->offset;

        // Removes the least recently used draw by moving the last one into its place. The order of
        // draws carries no meaning, since they are found by comparing inputs.
        if (draws.size() >= MAX_DRAWS) {
            const auto oldest = std::min_element(draws.begin(), draws.end(),
                                                 [](const Draw& a, const Draw& b) { return a.last_used < b.last_used; });
            *oldest = std::move(draws.back());
            draws.pop_back();
        }
        d.keep = std::all_of(d.keys.begin(), d.keys.end(), [&](const TextureKey& k) { return textures.count(k) > 0; });
        d.last_used = draw_clock;
        draws.push_back(std::move(d));
        ++counts.draws_made;
        return draws.size() - 1;
    }

    // Draws one prepared entry and reads it back. The index must come from the prepare_draw just
    // before, as the entry may be erased at the end.
    Frame render_prepared(std::size_t index, double time_ms, float opacity) {
        Draw& d = draws[index];
        // Multiplied as a double and narrowed afterwards, so large times lose as little as
        // possible; 1500 ms becomes 1.5.
        if (d.time_offset) write_float(d.bytes, *d.time_offset, float(time_ms * 0.001));
        // Clamped to 0..1, so 1.7 draws as fully opaque.
        if (d.opacity_offset) write_float(d.bytes, *d.opacity_offset, std::clamp(opacity, 0.0f, 1.0f));
        const Pipeline& pipe = *d.pipeline;
        glBindBuffer(GL_UNIFORM_BUFFER, pipe.ubo);
        // The buffer is shared by the pipeline's draws and may hold another one's values, so the
        // whole block is sent each time.
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(d.bytes.size()), d.bytes.data());

        ++target_clock;
        // Both straight modes return blue, green, red, alpha; the premultiplied mode returns red
        // first.
        const bool blue_first = d.mode != RenderMode::Premultiplied;
        auto [it, made] = targets.try_emplace({d.width, d.height, blue_first});
        Target& target = it->second;
        if (made) {
            glGenFramebuffers(1, &target.framebuffer);
            glGenRenderbuffers(1, &target.renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(d.width), GLsizei(d.height));
            glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.renderbuffer);
            target.bytes = 8ull * d.width * d.height;
            ++counts.targets_made;
        }
        target.last_used = target_clock;

        // Binds for drawing and reading at once, so glReadPixels below reads this same target.
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, GLsizei(d.width), GLsizei(d.height));
        // The shader's output, alpha included, is stored as it is.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(pipe.program);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, pipe.ubo);
        for (std::size_t i = 0; i < d.bindings.size(); ++i) {
            glActiveTexture(GL_TEXTURE0 + GLenum(i));
            glBindTexture(GL_TEXTURE_2D, d.bindings[i].texture);
            // A sampler object overrides the texture's own filter and wrap settings on its unit.
            glBindSampler(GLuint(i), d.bindings[i].sampler);
        }
        glBindVertexArray(vao);
        // The six vertices of the two triangles that cover the whole target.
        glDrawArrays(GL_TRIANGLES, 0, 6);

        const std::size_t row = std::size_t(d.width) * 4;
        Frame frame{std::vector<std::uint8_t>(row * d.height), d.width, d.height};
        // Rows are width times 4 bytes, already a multiple of 4, so they arrive without padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Always RGBA: Mesa's BGRA read-back converts pixel by pixel, slower than the swap below.
        glReadPixels(0, 0, GLsizei(d.width), GLsizei(d.height), GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
        // Checked before the pixels are used, since a lost context can leave them unwritten.
        check_device();

        // GL's rows run bottom to top (the origin the sources are written for); frames run top to bottom.
        // Flipped in place, red and blue swapped on the way for the blue-first orders.
        const auto order = [&](std::uint8_t* line) {
            if (!blue_first) return;
            for (std::uint32_t x = 0; x < d.width; ++x) {
                std::uint32_t v;
                std::memcpy(&v, line + 4 * x, 4);
                v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
                std::memcpy(line + 4 * x, &v, 4);
            }
        };
        std::vector<std::uint8_t> spare(row);
        // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
        // places.
        for (std::uint32_t y = 0; y < d.height / 2; ++y) {
            std::uint8_t* top = frame.pixels.data() + row * y;
            std::uint8_t* bottom = frame.pixels.data() + row * (d.height - 1 - y);
            std::memcpy(spare.data(), top, row);
            std::memcpy(top, bottom, row);
            std::memcpy(bottom, spare.data(), row);
            order(top);
            order(bottom);
        }
        // The middle row of an odd height stays where it is but still needs its channels put in
        // order.
        if (d.height % 2 == 1) order(frame.pixels.data() + row * (d.height / 2));
        std::uint8_t* px = frame.pixels.data();
        const std::size_t count = std::size_t(d.width) * d.height;
        // Divides the colours by alpha here, so this mode too yields straight alpha; the other
        // modes do that in the fragment stage.
        if (d.mode == RenderMode::Premultiplied) {
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* p = px + 4 * i;
                const unsigned a = p[3];
                // Nothing can be recovered without alpha, and dividing by it would fail, so the
                // colour becomes black.
                if (a == 0) {
                    p[0] = p[1] = p[2] = 0;
                } else if (a != 255) {
                    // Half of alpha is added to round to nearest: colour 64 at alpha 128 gives
                    // (16320 + 64) / 128 = 128. The cap holds colours larger than their alpha at
                    // 255.
                    for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::min(255u, (p[c] * 255u + a / 2) / a));
                }
            }
        }

        // Runs after the read-back, because it may delete even the target just drawn to.
        trim_targets();
        // Erased last, since d refers to this element throughout the method.
        if (!draws[index].keep) draws.erase(draws.begin() + std::ptrdiff_t(index));
        return frame;
    }

    // Deletes the least recently used targets until both limits hold. Unlike trim_textures it may
    // empty the cache: a 4096x4096 target counts 128 MiB and is gone after its frame.
    void trim_targets() {
        const auto total = [&] {
            std::uint64_t bytes = 0;
            for (const auto& [key, t] : targets) bytes += t.bytes;
            return bytes;
        };
        while (!targets.empty() && (targets.size() > MAX_TARGETS || total() > MAX_TARGET_BYTES)) {
            auto oldest = std::min_element(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
                return a.second.last_used < b.second.last_used;
            });
            glDeleteFramebuffers(1, &oldest->second.framebuffer);
            glDeleteRenderbuffers(1, &oldest->second.renderbuffer);
            targets.erase(oldest);
        }
    }
};

// Sets up display, context and the shared GL objects, each step relying on the one before. A
// display that fails to initialise is reset to none, which lets the next platform be tried.
Result<std::unique_ptr<Renderer>> Renderer::create(FragmentSources sources) {
    auto s = std::make_unique<State>();
    s->sources = std::move(sources);
    // EGL 1.5 §3.2; EGL_MESA_platform_surfaceless, then EGL_EXT_platform_device, then the default display.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    bool need_surface = false;
    if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
        s->display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (s->display != EGL_NO_DISPLAY && !eglInitialize(s->display, nullptr, nullptr)) s->display = EGL_NO_DISPLAY;
    }
    // Asks for one device only, the first the driver lists.
    if (s->display == EGL_NO_DISPLAY && has_extension(client, "EGL_EXT_device_enumeration")) {
        auto query = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT device = nullptr;
        EGLint found = 0;
        if (query && query(1, &device, &found) && found > 0) {
            s->display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
            if (s->display != EGL_NO_DISPLAY && !eglInitialize(s->display, nullptr, nullptr)) s->display = EGL_NO_DISPLAY;
        }
    }
    if (s->display == EGL_NO_DISPLAY) {
        s->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        // The default display always gets a small surface, even if it could do without one.
        need_surface = true;
        if (s->display == EGL_NO_DISPLAY || !eglInitialize(s->display, nullptr, nullptr)) {
            return err("No GPU for shaders: " + egl_error());
        }
    }
    const char* display_extensions = eglQueryString(s->display, EGL_EXTENSIONS);
    // Without this extension a context cannot be made current unless it has a surface.
    need_surface |= !has_extension(display_extensions, "EGL_KHR_surfaceless_context");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return err("No GPU device for shaders: " + egl_error());

    const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                        need_surface ? EGL_PBUFFER_BIT : 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(s->display, config_attributes, &config, 1, &configs) || configs == 0) {
        return err("No GPU device for shaders: no OpenGL ES 3 configuration (" + egl_error() + ")");
    }
    // Asks for a context that reports GPU resets where the display offers it. If creating that one
    // fails, the plain attributes are tried.
    const bool robust = has_extension(display_extensions, "EGL_EXT_create_context_robustness");
    const EGLint robust_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT, EGL_TRUE,
                                        EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                                        EGL_LOSE_CONTEXT_ON_RESET_EXT, EGL_NONE};
    const EGLint plain_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    if (robust) s->context = eglCreateContext(s->display, config, EGL_NO_CONTEXT, robust_attributes);
    if (s->context == EGL_NO_CONTEXT) s->context = eglCreateContext(s->display, config, EGL_NO_CONTEXT, plain_attributes);
    if (s->context == EGL_NO_CONTEXT) return err("No GPU device for shaders: " + egl_error());
    if (need_surface) {
        // One pixel is enough, because frames are drawn to framebuffers of their own.
        const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        s->surface = eglCreatePbufferSurface(s->display, config, pbuffer);
        if (s->surface == EGL_NO_SURFACE) return err("No GPU device for shaders: " + egl_error());
    }
    if (!eglMakeCurrent(s->display, s->surface, s->surface, s->context)) {
        return err("No GPU device for shaders: " + egl_error());
    }

    const char* gl_extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The function is used only if the context lists the extension, since eglGetProcAddress may
    // return a pointer for one it does not support.
    if (robust && has_extension(gl_extensions, "GL_EXT_robustness")) {
        s->reset_status = reinterpret_cast<PFNGLGETGRAPHICSRESETSTATUSEXTPROC>(eglGetProcAddress("glGetGraphicsResetStatusEXT"));
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // The driver's answer is raised to at least 1 before it becomes unsigned, so a failed query
    // cannot turn into a huge limit.
    s->limit = std::min<std::uint32_t>(TEXTURE_LIMIT, std::uint32_t(std::max(max_size, 1)));

    glGenBuffers(1, &s->quad);
    glBindBuffer(GL_ARRAY_BUFFER, s->quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof QUAD, QUAD, GL_STATIC_DRAW);
    glGenVertexArrays(1, &s->vao);
    glBindVertexArray(s->vao);
    glEnableVertexAttribArray(0);
    // Four floats a vertex, 16 bytes apart, read from the quad buffer bound above; the vertex
    // array remembers this, so a draw only binds the array.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    const auto sampler = [](GLenum min_filter) {
        GLuint id = 0;
        glGenSamplers(1, &id);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, min_filter);
        glSamplerParameterf(id, GL_TEXTURE_MIN_LOD, 0.0f);
        glSamplerParameterf(id, GL_TEXTURE_MAX_LOD, 32.0f);
        return id;
    };
    // For textures with a single level, where the choice between levels has no effect.
    s->plain_sampler = sampler(GL_LINEAR_MIPMAP_NEAREST);
    // Blends linearly between the two nearest levels as well as within each.
    s->mip_sampler = sampler(GL_LINEAR_MIPMAP_LINEAR);
    s->noise = s->upload(noise_image(), false);
    static const std::vector<std::uint8_t> BLANK(4, 0);
    // One transparent black texel, whose aspect ratio is 1.
    s->blank = s->upload(ImageData{std::make_shared<std::vector<std::uint8_t>>(BLANK), 0, 1, 1}, false);
    // The two built-in uploads are not counted, so the counter starts with the first picture.
    s->counts.textures_uploaded = 0;
    try {
        s->check_device();
    } catch (const DeviceLost& e) {
        return err(std::string("No GPU device for shaders: ") + e.what());
    }
    return std::unique_ptr<Renderer>(new Renderer(std::move(s)));
}

Renderer::Renderer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Renderer::~Renderer() {
    State& s = *state_;
    if (s.context == EGL_NO_CONTEXT) return;
    // GL deletes act on the current context, and another renderer's may be current on this thread.
    eglMakeCurrent(s.display, s.surface, s.surface, s.context);
    for (auto& [key, p] : s.pipelines) {
        if (p) {
            // Failed entries hold no program or buffer and are passed over.
            glDeleteProgram(p->program);
            glDeleteBuffers(1, &p->ubo);
        }
    }
    for (auto& [key, t] : s.textures) s.drop_texture(t);
    s.drop_texture(s.noise);
    s.drop_texture(s.blank);
    for (auto& [key, t] : s.targets) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteRenderbuffers(1, &t.renderbuffer);
    }
    // The display is shared by every renderer of the process, so it is left initialised.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Comes after the context is released, because EGL puts off destroying one that is still
    // current. The quad, vertex array and samplers go with it.
    eglDestroyContext(s.display, s.context);
    if (s.surface != EGL_NO_SURFACE) eglDestroySurface(s.display, s.surface);
}

// Renders one request in the given mode. Unknown shaders, compile failures and oversized frames
// come back as errors, while device loss is thrown; the renderer is not meant to be used after
// that.
Result<Frame> Renderer::render_mode(const FrameRequest& request, RenderMode mode, float opacity) {
    State& s = *state_;
    // Another renderer of this thread may have been made current, or released its context, since.
    if (eglGetCurrentContext() != s.context && !eglMakeCurrent(s.display, s.surface, s.surface, s.context))
        throw DeviceLost("the GPU context cannot be made current");
    const Shader* shader = catalog().shader(request.spec.id);
    if (!shader) return err("no shader " + request.spec.id);
    Result<const Pipeline*> pipe = s.pipeline(*shader, mode);
    if (!pipe) return err(pipe.error());
    // A size of 0 is drawn as 1, since a target needs at least one pixel.
    const std::uint32_t width = std::max(1u, request.width), height = std::max(1u, request.height);
    // Tested before prepare_draw, so a refused frame neither uploads pictures nor evicts cached
    // ones.
    if (width > s.limit || height > s.limit) return err("shader frame exceeds the GPU texture limit");
    const std::size_t index = s.prepare_draw(*shader, **pipe, request, width, height, mode);
    return s.render_prepared(index, request.time_ms, opacity);
}

// Adds the present cache sizes to a copy of the running totals. Pipelines include those that
// failed to compile, and the texture figures leave out noise and blank.
Counters Renderer::counters() const {
    Counters c = state_->counts;
    c.pipelines = state_->pipelines.size();
    c.draws = state_->draws.size();
    c.textures = state_->textures.size();
    c.targets = state_->targets.size();
    for (const auto& [key, t] : state_->textures) c.texture_bytes += t.bytes;
    return c;
}

std::uint32_t Renderer::max_texture_size() const { return state_->limit; }

}  // namespace shaders::gpu
