// Reading a shader fill from node attributes and its uniforms, and the shader-attribute test: the shader
// store and the editor run these per frame and per attribute.
#include <benchmark/benchmark.h>

#include "shaders/params.h"

namespace {

// The list mixes the fill's own settings with class, id and data-name, so both benchmarks also
// meet attributes that a node carries for other purposes.
std::vector<shaders::Attr> mesh_gradient_attrs() {
    return {{"data-shader", "mesh-gradient"},
            {"data-colors", R"(["#e0eaff","#241d9a","#f75092","#9f50d3"])"},
            {"data-distortion", "0.8"},
            {"data-swirl", "0.1"},
            {"data-grain-mixer", "0"},
            {"data-grain-overlay", "0"},
            {"data-speed", "1"},
            {"data-frame", "0"},
            {"data-scale", "1.2"},
            {"data-rotation", "45"},
            {"data-offset-x", "0.1"},
            {"data-offset-y", "-0.1"},
            {"data-fit", "cover"},
            {"data-world-width", "100"},
            {"data-world-height", "50"},
            {"data-origin-x", "0.4"},
            {"data-origin-y", "0.6"},
            {"class", "fill"},
            {"id", "hero"},
            {"data-name", "Hero"}};
}

void BM_FromAttrsAndUniforms(benchmark::State& state) {
    const std::vector<shaders::Attr> attrs = mesh_gradient_attrs();
    // Loads the catalog before timing; its one parse per process would otherwise fall into the
    // first pass.
    shaders::catalog();
    for (auto _ : state) {
        // The spec is rebuilt from the strings in each pass, so the time covers reading the
        // attributes as well as making the uniforms.
        const auto spec = shaders::ShaderSpec::from_attrs(attrs);
        benchmark::DoNotOptimize(spec->uniforms());
    }
}
BENCHMARK(BM_FromAttrsAndUniforms)->Unit(benchmark::kMicrosecond);

void BM_IsShaderAttr(benchmark::State& state) {
    const std::vector<shaders::Attr> attrs = mesh_gradient_attrs();
    // An untimed first call keeps any first-use setup out of the loop.
    shaders::is_shader_attr("data-shader");
    std::size_t i = 0;
    for (auto _ : state) {
        // Each pass tests one name, so the result is a mean over the mix: with 20 attributes, pass
        // 19 tests data-name and pass 20 wraps to data-shader.
        benchmark::DoNotOptimize(shaders::is_shader_attr(attrs[i++ % attrs.size()].first));
    }
}
BENCHMARK(BM_IsShaderAttr);

}  // namespace
