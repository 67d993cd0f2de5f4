#pragma once
// What the HTML writers ask of the shader library: the shader names a page's HTML uses (the values of
// its `data-shader` attributes) and the script that draws them in an exported page. The shader library
// installs its answers; until it does, the writers see a catalog without shaders: no names, no script.

#include <set>
#include <string>
#include <string_view>

namespace design_core::html {

class ShaderRuntime {
  public:
    virtual ~ShaderRuntime() = default;
    // The sorted names of the shaders the HTML text draws.
    virtual std::set<std::string> used(std::string_view html) const = 0;
    // The script block drawing those shaders; empty for no shader.
    virtual std::string runtime(const std::set<std::string>& shaders) const = 0;
};

// The installed runtime, or the one without shaders. `runtime` must outlive every writer call; null
// goes back to the one without shaders.
void install_shader_runtime(const ShaderRuntime* runtime);
const ShaderRuntime& shader_runtime();

}  // namespace design_core::html
