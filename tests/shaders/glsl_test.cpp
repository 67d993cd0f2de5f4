/*
 * Checks how a fragment source becomes a program: plain uniforms move into one std140 block, while
 * samplers stay outside it and are listed by name. The first tests pin the layout and the text
 * written for single shaders, and a later one runs the whole catalog through the three render
 * modes. Small handwritten sources cover what the catalog does not isolate, such as filtering some
 * samplers but not others.
 */
#include "shaders/glsl/program.h"

#include <gtest/gtest.h>

#include "shaders/catalog.h"
#include "shaders/glsl/sources.h"

namespace shaders::glsl {
namespace {

using Kind = MemberKind;

// Shows the two std140 rules that matter here. An array of vec4 starts at a multiple of 16, so
// after u_time ends at 56, u_colors begins at 64. Its ten elements take 160 bytes, which puts
// u_colorsCount at 224. The last float ends at 244, and the block rounds up to 256.
TEST(Glsl, LaysMeshGradientsUniformsOutByStd140) {
    const Program p = program(*fragment_source("mesh-gradient"));
    struct M {
        const char* name;
        Kind kind;
        std::uint32_t offset;
        // Empty for a member that is not an array, which differs from an array of length 1.
        std::optional<std::uint32_t> count;
    };
    const std::vector<M> expected = {
        {"u_resolution", Kind::Vec2, 0, {}},  {"u_pixelRatio", Kind::Float, 8, {}},
        {"u_imageAspectRatio", Kind::Float, 12, {}}, {"u_originX", Kind::Float, 16, {}},
        {"u_originY", Kind::Float, 20, {}},    {"u_worldWidth", Kind::Float, 24, {}},
        {"u_worldHeight", Kind::Float, 28, {}}, {"u_fit", Kind::Float, 32, {}},
        {"u_scale", Kind::Float, 36, {}},      {"u_rotation", Kind::Float, 40, {}},
        {"u_offsetX", Kind::Float, 44, {}},    {"u_offsetY", Kind::Float, 48, {}},
        {"u_time", Kind::Float, 52, {}},       {"u_colors", Kind::Vec4, 64, 10},
        {"u_colorsCount", Kind::Float, 224, {}}, {"u_distortion", Kind::Float, 228, {}},
        {"u_swirl", Kind::Float, 232, {}},     {"u_grainMixer", Kind::Float, 236, {}},
        {"u_grainOverlay", Kind::Float, 240, {}}};
    // Stops the test on a length mismatch, since the loop below indexes both lists.
    ASSERT_EQ(p.members.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.members[i].name, expected[i].name);
        EXPECT_EQ(p.members[i].kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(p.members[i].offset, expected[i].offset) << expected[i].name;
        EXPECT_EQ(p.members[i].count, expected[i].count) << expected[i].name;
    }
    EXPECT_EQ(p.size, 256u);
    EXPECT_TRUE(p.samplers.empty());
    EXPECT_TRUE(p.fragment.starts_with("#version 300 es\nprecision highp float;\nprecision highp int;\n"));
    EXPECT_NE(p.fragment.find("layout(std140) uniform PaperUniforms {\n  vec2 u_resolution;\n"), std::string::npos);
    EXPECT_NE(p.fragment.find("  vec4 u_colors[10];\n"), std::string::npos);
    // Lookup needs the full name: "u_color" is a prefix of "u_colors" and must find nothing.
    EXPECT_EQ(p.member("u_colors"), &p.members[13]);
    EXPECT_EQ(p.member("u_color"), nullptr);
}

// The block holds a float with the suffix _b, and the define turns the old name into a comparison
// with 0.5. The shader's body can thus go on using u_isImage as a condition. The member list keeps
// the old name and the kind Bool.
TEST(Glsl, DeclaresBooleansAsFloatsWithADefine) {
    const Program p = program(*fragment_source("liquid-metal"));
    const Member* m = p.member("u_isImage");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, Kind::Bool);
    EXPECT_NE(p.fragment.find("  float u_isImage_b;\n"), std::string::npos);
    EXPECT_NE(p.fragment.find("#define u_isImage (u_isImage_b > 0.5)\n"), std::string::npos);
    EXPECT_EQ(p.samplers, std::vector<std::string>{"u_image"});
    EXPECT_NE(p.fragment.find("uniform sampler2D u_image;\n"), std::string::npos);
}

// The position in the list is the texture unit, so u_image has unit 0 and u_noiseTexture unit 1 in
// both shaders.
TEST(Glsl, GivesSamplersUnitsInDeclarationOrder) {
    for (const char* id : {"paper-texture", "halftone-cmyk"}) {
        EXPECT_EQ(program(*fragment_source(id)).samplers, (std::vector<std::string>{"u_image", "u_noiseTexture"})) << id;
    }
}

TEST(Glsl, GivesEveryProgramABlockAndOnlyHighPrecision) {
    // A source without uniforms still gets twelve members. The first twelve in the mesh-gradient
    // table end at byte 52, which rounds up to the 64 expected here.
    const Program bare = program("#version 300 es\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n");
    EXPECT_EQ(bare.members.size(), 12u);
    EXPECT_EQ(bare.size, 64u);
    for (const Shader& s : catalog().shaders) {
        for (RenderMode mode : {RenderMode::Premultiplied, RenderMode::Straight, RenderMode::StraightWithOpacity}) {
            const auto p = program_for(*fragment_source(s.id), mode);
            EXPECT_EQ(p->size % 16, 0u) << s.id;
            EXPECT_GE(p->size, 16u);
            for (const std::string* text : {&p->vertex, &p->fragment}) {
                EXPECT_EQ(text->find("lowp"), std::string::npos) << s.id;
                EXPECT_EQ(text->find("mediump"), std::string::npos) << s.id;
            }
            // Comparing two conditions checks both directions: the renamed main must appear in the
            // straight modes and be absent from the premultiplied one. The opacity member below is
            // tested the same way, and must come last.
            EXPECT_EQ(p->fragment.find("olvik_shader_main") != std::string::npos, mode != RenderMode::Premultiplied);
            EXPECT_EQ(p->members.back().name == "u_olvik_opacity", mode == RenderMode::StraightWithOpacity) << s.id;
        }
    }
}

// Filtered samplers read through the stage's own filter, in calls on the uniform and, where every sampler of
// the source is filtered, in the source's functions that take a sampler; the others stay texture() calls.
TEST(Glsl, FilteredSamplersReadThroughTheStagesOwnFilter) {
    const std::string source = "#version 300 es\nuniform sampler2D a;\nuniform sampler2D b;\nout vec4 fragColor;\n"
                               "vec4 f(sampler2D t) { return texture(t, vec2(0.5)); }\n"
                               "void main() { fragColor = texture(a, vec2(0.)) + texture( b , vec2(1.)) + f(a); }\n";
    const std::vector<std::string> only_a{"a"}, both{"a", "b"};
    // With only a filtered, f keeps its plain texture() call, because its parameter could also be
    // given b.
    const std::string one = program(source, only_a).fragment;
    EXPECT_NE(one.find("olvik_filtered_texture(a, vec2(0.))"), std::string::npos);
    EXPECT_NE(one.find("texture( b , vec2(1.))"), std::string::npos);
    EXPECT_NE(one.find("return texture(t, vec2(0.5))"), std::string::npos);
    const std::string all = program(source, both).fragment;
    // The leading space matters: "olvik_filtered_texture(" has an underscore before "texture(" and
    // so does not match.
    EXPECT_EQ(all.find(" texture("), std::string::npos);
    EXPECT_NE(all.find("return olvik_filtered_texture(t, vec2(0.5))"), std::string::npos);
    EXPECT_EQ(program(source).fragment.find("olvik_filtered_texture"), std::string::npos);
}

TEST(Glsl, ReadsUniformDeclarations) {
    // The precision word is skipped, so the type of b is "vec4", and spaces inside the brackets do
    // not hide its count of 5. The last declaration merely has "uniform" in its name and must not
    // be listed, which leaves three.
    const auto list = uniforms("uniform float a;\n  uniform mediump vec4 b[ 5 ];\nuniform sampler2D c; // x\nfloat uniform_d;\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "a");
    EXPECT_EQ(list[1].type, "vec4");
    EXPECT_EQ(list[1].count, 5u);
    EXPECT_EQ(list[2].type, "sampler2D");
}

}  // namespace
}  // namespace shaders::glsl
