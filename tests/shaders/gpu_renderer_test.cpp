/*
 * Draws catalog shaders through a Renderer and checks what comes back: frame sizes, pixels, error
 * texts and the counters that show what was cached. Requests are built by request() from a
 * shader's first preset and then changed field by field. Tests that only need a working renderer
 * use the one from shared(). Tests that count from zero or swap in their own shader source make a
 * fresh one. The last test calls GL directly and therefore needs a renderer's context current on
 * this thread.
 */
#include "shaders/gpu/renderer.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include "shaders/catalog.h"

namespace shaders::gpu {
namespace {

// The source lookup is a parameter so that a test can replace shader texts by id. EXPECT_TRUE is
// used because gtest's ASSERT macros only work in functions returning void; a failed creation is
// recorded and null is returned.
std::unique_ptr<Renderer> make(FragmentSources sources = glsl::fragment_source) {
    auto r = Renderer::create(std::move(sources));
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? std::move(r).value() : nullptr;
}

// Every byte, alpha included, is set to the fill. The hash is whatever the caller passes and is
// not computed from the bytes, so a test can present equal bytes as different content. The product
// is widened to size_t before it is multiplied.
ImageData picture(std::uint32_t w, std::uint32_t h, std::uint64_t hash, std::uint8_t fill = 200) {
    return ImageData{std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h * 4, fill), hash, w, h};
}

// Starts from preset 0 at time 0, with no picture and a pixel ratio of 1. The id must be in the
// catalog, since the lookup result is dereferenced.
FrameRequest request(const char* id, std::uint32_t w = 8, std::uint32_t h = 8) {
    return FrameRequest{ShaderSpec::from_preset(*catalog().shader(id), 0), 0, std::nullopt, w, h, 1};
}

// One shared renderer: each pipeline costs a compile on llvmpipe.
Renderer& shared() {
    // Built on the first call and kept for the rest of the run, so its counters carry over from
    // test to test. Compare them with an earlier reading, not with fixed numbers.
    static std::unique_ptr<Renderer> r = make();
    return *r;
}

TEST(GpuRenderer, SizesFramesWithinTheTextureLimit) {
    Renderer& r = shared();
    // A width of 0 is drawn as 1, so the frame holds 1 × 3 × 4 = 12 bytes.
    const auto zero = r.render_mode(request("mesh-gradient", 0, 3), RenderMode::Straight);
    ASSERT_TRUE(zero) << zero.error();
    EXPECT_EQ(zero->width, 1u);
    EXPECT_EQ(zero->height, 3u);
    EXPECT_EQ(zero->pixels.size(), 12u);
    EXPECT_EQ(r.max_texture_size(), 8192u);
    // No other test here draws dot-grid on the shared renderer, so the next request still has a
    // pipeline to build, whatever order the tests run in.
    const auto built = r.counters().pipelines_built;
    const auto wide = r.render_mode(request("dot-grid", 8193, 1), RenderMode::Straight);
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error(), "shader frame exceeds the GPU texture limit");
    EXPECT_EQ(r.counters().pipelines_built, built + 1);  // the pipeline was built first
    for (RenderMode mode : {RenderMode::Premultiplied, RenderMode::Straight, RenderMode::StraightWithOpacity}) {
        FrameRequest unknown = request("mesh-gradient");
        // The id is replaced afterwards because request() can only build from a shader the catalog
        // knows.
        unknown.spec.id = "nope";
        const auto frame = r.render_mode(unknown, mode);
        ASSERT_FALSE(frame);
        EXPECT_EQ(frame.error(), "no shader nope");
    }
}

TEST(GpuRenderer, RemembersAFailedCompilePerMode) {
    auto r = make([](std::string_view id) -> std::optional<std::string_view> {
        // Nothing declares nope, so the compile log names it and the check below can look for it.
        // Every other id gets its normal source, which leaves this renderer shaders that still
        // work.
        if (id == "waves") return std::string_view("#version 300 es\nout vec4 fragColor;\nvoid main() { fragColor = nope; }\n");
        return glsl::fragment_source(id);
    });
    const auto first = r->render_mode(request("waves"), RenderMode::Straight);
    ASSERT_FALSE(first);
    EXPECT_TRUE(first.error().starts_with("waves: ")) << first.error();
    EXPECT_NE(first.error().find("nope"), std::string::npos) << first.error();
    // The second attempt returns a short text without the log, which shows that the failure was
    // remembered.
    EXPECT_EQ(r->render_mode(request("waves"), RenderMode::Straight).error(), "waves failed to compile");
    // One broken shader does not keep the same renderer from drawing others.
    EXPECT_TRUE(r->render_mode(request("mesh-gradient"), RenderMode::Straight));
}

TEST(GpuRenderer, KeepsDrawingWhenAnotherRendererOfItsThreadEnds) {
    Renderer& r = shared();
    const auto before = r.render_mode(request("mesh-gradient"), RenderMode::Straight);
    ASSERT_TRUE(before) << before.error();
    {
        // The inner scope matters: the second renderer has to be destroyed before the shared one
        // draws again, which then has to make its own context current.
        auto other = make();
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->render_mode(request("dot-grid"), RenderMode::Straight));
    }  // releases its context, leaving none current
    const auto after = r.render_mode(request("mesh-gradient"), RenderMode::Straight);
    ASSERT_TRUE(after) << after.error();
    // Same request, same time: the frames must match byte for byte.
    EXPECT_EQ(after->pixels, before->pixels);
}

TEST(GpuRenderer, UnpremultipliesInEveryMode) {
    // A constant premultiplied (100, 50, 0, 128) reads back straight as (199, 100, 0, 128).
    auto r = make([](std::string_view) -> std::optional<std::string_view> {
        // The lookup ignores the id, so asking for mesh-gradient draws this constant colour.
        return std::string_view("#version 300 es\nprecision mediump float;\nout vec4 fragColor;\n"
                                "void main() { fragColor = vec4(100.0, 50.0, 0.0, 128.0) / 255.0; }\n");
    });
    const auto pre = r->render_mode(request("mesh-gradient", 2, 2), RenderMode::Premultiplied);
    ASSERT_TRUE(pre) << pre.error();
    // Red is 100 × 255 / 128 = 199.2, giving 199, and green 50 × 255 / 128 = 99.6, giving 100.
    // This mode also returns colours already divided by alpha, with red first.
    EXPECT_EQ(std::vector<std::uint8_t>(pre->pixels.begin(), pre->pixels.begin() + 4),
              (std::vector<std::uint8_t>{199, 100, 0, 128}));
    const auto straight = r->render_mode(request("mesh-gradient", 2, 2), RenderMode::Straight);
    ASSERT_TRUE(straight) << straight.error();
    EXPECT_EQ(std::vector<std::uint8_t>(straight->pixels.begin(), straight->pixels.begin() + 4),
              (std::vector<std::uint8_t>{0, 100, 199, 128}));  // blue first
    const auto half = r->render_mode(request("mesh-gradient", 2, 2), RenderMode::StraightWithOpacity, 0.5f);
    ASSERT_TRUE(half) << half.error();
    EXPECT_EQ(half->pixels[3], 64);  // round(128 × 0.5)
}

TEST(GpuRenderer, TakesDerivativesOncePerQuad) {
    // v = x·y/64 at the pixel centres: the browsers' dFdx is the quad's lower row's y/64 for all four pixels,
    // and dFdy its left column's x/64.
    auto r = make([](std::string_view) -> std::optional<std::string_view> {
        // fwidth is |dFdx| + |dFdy|, so blue holds half the sum of red and green. Alpha is 1, so
        // dividing by it leaves the channels as they are.
        return std::string_view("#version 300 es\nprecision mediump float;\nout vec4 fragColor;\n"
                                "void main() { float v = gl_FragCoord.x * gl_FragCoord.y / 64.0;\n"
                                "  fragColor = vec4(dFdx(v), dFdy(v), fwidth(v) / 2.0, 1.0); }\n");
    });
    const auto frame = r->render_mode(request("mesh-gradient", 8, 8), RenderMode::Premultiplied);
    ASSERT_TRUE(frame) << frame.error();
    // Converts 0..1 to the nearest byte: 2.5 / 64 × 255 = 9.96 becomes 10.
    const auto level = [](double v) { return int(v * 255.0 + 0.5); };
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < 8; ++x) {
            const int y = 7 - row;  // rows come top first
            // Integer division finds the quad's first row and column. For y = 5, (5 / 2) * 2 + 0.5
            // = 4.5, the same as for y = 4.
            const double lower = (y / 2) * 2 + 0.5, left = (x / 2) * 2 + 0.5;
            const std::uint8_t* p = &frame->pixels[(row * 8 + x) * 4];
            EXPECT_EQ(p[0], level(lower / 64)) << x << ", " << y;
            EXPECT_EQ(p[1], level(left / 64)) << x << ", " << y;
            EXPECT_EQ(p[2], level((lower + left) / 128)) << x << ", " << y;
        }
    }
}

TEST(GpuRenderer, ReusesPreparedDrawsAndEvictsTheOldest) {
    auto r = make();
    FrameRequest req = request("mesh-gradient");
    ASSERT_TRUE(r->render_mode(req, RenderMode::Straight));
    // Time is not part of what identifies a prepared draw, so the count stays at 1.
    req.time_ms = 500;
    ASSERT_TRUE(r->render_mode(req, RenderMode::Straight));
    EXPECT_EQ(r->counters().draws_made, 1u);
    req.spec.set("image", Json("a.png"));  // no picture handed over: the same draw as without
    EXPECT_EQ(r->counters().draws_made, 1u);
    // Swirl runs from 0.50 to 0.65, and none of these equals the preset's 0.1. Sixteen new draws
    // follow the first, so 17 are made while 16 are held and the first is gone.
    for (int i = 0; i < 16; ++i) {
        FrameRequest other = request("mesh-gradient");
        other.spec.set("swirl", Json(0.5 + 0.01 * i));
        ASSERT_TRUE(r->render_mode(other, RenderMode::Straight));
    }
    EXPECT_EQ(r->counters().draws, 16u);
    EXPECT_EQ(r->counters().draws_made, 17u);
    ASSERT_TRUE(r->render_mode(request("mesh-gradient"), RenderMode::Straight));  // evicted: made again
    EXPECT_EQ(r->counters().draws_made, 18u);
    // This differs from the request just drawn only in its pixel ratio, and that alone needs a new
    // draw.
    FrameRequest ratio = request("mesh-gradient");
    ratio.pixel_ratio = 2;
    ASSERT_TRUE(r->render_mode(ratio, RenderMode::Straight));
    EXPECT_EQ(r->counters().draws_made, 19u);
}

TEST(GpuRenderer, CachesPicturesByContent) {
    auto r = make();
    // Varies the image text and the content hash independently, to show which of the two decides
    // about reuse.
    const auto with = [](std::uint64_t hash, const char* text, std::uint32_t w = 4, std::uint32_t h = 4) {
        FrameRequest req = request("image-dithering");
        req.spec.set("image", Json(text));
        req.image = picture(w, h, hash);
        return req;
    };
    ASSERT_TRUE(r->render_mode(with(1, "a.png"), RenderMode::Straight));
    ASSERT_TRUE(r->render_mode(with(1, "b.png"), RenderMode::Straight));  // same content: same draw
    EXPECT_EQ(r->counters().draws_made, 1u);
    EXPECT_EQ(r->counters().textures_uploaded, 1u);
    // Hashes 2 to 17 bring the uploads to 17, one more than the cache holds, so hash 1 has to be
    // uploaded again afterwards as number 18.
    for (std::uint64_t h = 2; h <= 17; ++h) ASSERT_TRUE(r->render_mode(with(h, "c.png"), RenderMode::Straight));
    EXPECT_EQ(r->counters().textures, 16u);
    ASSERT_TRUE(r->render_mode(with(1, "a.png"), RenderMode::Straight));  // evicted with its draw
    EXPECT_EQ(r->counters().textures_uploaded, 18u);

    // One picture above 64 MiB stays; the next insertion evicts it.
    ASSERT_TRUE(r->render_mode(with(100, "big.png", 4200, 4200), RenderMode::Straight));
    // 4200 × 4200 × 4 is 70,560,000 bytes against a limit of 67,108,864. All the smaller pictures
    // go, but the newest stays although it is over the limit alone.
    EXPECT_EQ(r->counters().textures, 1u);
    ASSERT_TRUE(r->render_mode(with(101, "small.png"), RenderMode::Straight));
    EXPECT_EQ(r->counters().textures, 1u);
    // The 4 × 4 picture takes 64 bytes at full size, so a small total proves that the big one has
    // left the byte count too.
    EXPECT_LT(r->counters().texture_bytes, 1000u);
}

TEST(GpuRenderer, DrawsAPictureWiderThanTheTextureLimit) {
    auto r = make();
    FrameRequest req = request("water", 64, 32);
    req.spec.set("image", Json("wide.png"));
    // 9000 is above the 8192 limit checked earlier. For a picture this is no error, unlike for a
    // frame, and the frame keeps its requested size.
    req.image = picture(9000, 300, 7);
    const auto frame = r->render_mode(req, RenderMode::Straight);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->width, 64u);
}

TEST(GpuRenderer, BuildsMipChainsByBoxFiltering) {
    const auto sizes = [](std::uint32_t w, std::uint32_t h) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const ImageData& level : mip_chain(picture(w, h, 0), true)) out.emplace_back(level.width, level.height);
        return out;
    };
    EXPECT_EQ(sizes(1, 1), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}}));
    // Each side is halved rounding down but never below 1, until both are 1: 5, 2, 1 and 3, 1, 1.
    EXPECT_EQ(sizes(5, 3), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 3}, {2, 1}, {1, 1}}));
    EXPECT_EQ(mip_chain(picture(5, 3, 0), false).size(), 1u);
    auto px = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255, 1, 2, 3, 4, 10, 20, 30, 40});
    const auto two = mip_chain(ImageData{px, 0, 2, 2}, true);
    // For red, 0 + 255 + 1 + 10 = 266, and (266 + 2) / 4 = 67. Each channel is averaged on its
    // own, alpha included.
    EXPECT_EQ(*two[1].pixels, (std::vector<std::uint8_t>{67, 69, 72, 75}));  // (sum + 2) div 4
}

TEST(GpuRenderer, BlockLayoutsMatchGlReflection) {
    ASSERT_TRUE(shared().render_mode(request("mesh-gradient", 1, 1), RenderMode::Straight));  // its context current
    for (const Shader& s : catalog().shaders) {
        for (RenderMode mode : {RenderMode::Premultiplied, RenderMode::StraightWithOpacity}) {
            const auto p = glsl::program_for(*glsl::fragment_source(s.id), mode);
            // No compile status is read here: a shader that fails to compile makes the link fail,
            // which is asserted below.
            const auto compile = [](GLenum stage, const std::string& text) {
                const GLuint sh = glCreateShader(stage);
                const char* data = text.c_str();
                glShaderSource(sh, 1, &data, nullptr);
                glCompileShader(sh);
                return sh;
            };
            const GLuint program = glCreateProgram();
            const GLuint vs = compile(GL_VERTEX_SHADER, p->vertex), fs = compile(GL_FRAGMENT_SHADER, p->fragment);
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            ASSERT_TRUE(linked) << s.id;
            const GLuint block = glGetUniformBlockIndex(program, "PaperUniforms");
            GLint size = 0;
            glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            EXPECT_EQ(std::uint32_t(size), p->size) << s.id;
            for (const glsl::Member& m : p->members) {
                // These are the names GL knows the members by: a Bool member carries the suffix
                // _b, and an array, marked by a nonzero count, is looked up by its first element.
                const std::string name = m.name + (m.kind == glsl::MemberKind::Bool ? "_b" : "") + (m.count ? "[0]" : "");
                const char* names[] = {name.c_str()};
                GLuint index = GL_INVALID_INDEX;
                glGetUniformIndices(program, 1, names, &index);
                ASSERT_NE(index, GL_INVALID_INDEX) << s.id << " " << name;
                // Starts at -1 so that a query that writes nothing cannot pass by chance as offset
                // 0.
                GLint offset = -1;
                glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
                EXPECT_EQ(std::uint32_t(offset), m.offset) << s.id << " " << name;
            }
            // Shaders still attached are only marked for deletion; GL frees them once the program
            // is deleted.
            glDeleteShader(vs);
            glDeleteShader(fs);
            glDeleteProgram(program);
        }
    }
}

}  // namespace
}  // namespace shaders::gpu
