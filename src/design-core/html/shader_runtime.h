#pragma once
// What the HTML writers ask of the shader library: the shader names a page's HTML uses (the values of
// its `data-shader` attributes) and the script that draws them in an exported page. The shader library
// installs its answers; until it does, the writers see a catalog without shaders: no names, no script,
// no components.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace design_core::html {

// A shader element as a React component of the shader package: the catalog's component name and its
// props, the spec's parameters in attribute order, named in camel case.
struct ShaderComponent {
    std::string component;
    std::vector<std::pair<std::string, nlohmann::json>> props;
};

class ShaderRuntime {
  public:
    virtual ~ShaderRuntime() = default;
    // The sorted names of the shaders the HTML text draws.
    virtual std::set<std::string> used(std::string_view html) const = 0;
    // The script block drawing those shaders; empty for no shader.
    virtual std::string runtime(const std::set<std::string>& shaders) const = 0;
    // The style block showing each shader fill of the HTML text in its first colour until its canvas is
    // mounted; empty for none. Kept apart from the fills' own styles: reading a page skips it.
    virtual std::string fallbacks(std::string_view /*html*/) const { return {}; }
    // The React component names of the catalog, in catalog order.
    virtual std::vector<std::string> components() const { return {}; }
    // The component an element with these attributes stands for; nothing for an element that is no
    // shader of the catalog.
    virtual std::optional<ShaderComponent> component_for(
        const std::vector<std::pair<std::string, std::string>>& /*attributes*/) const {
        return std::nullopt;
    }
};

// The installed runtime, or the one without shaders. `runtime` must outlive every writer call; null
// goes back to the one without shaders.
void install_shader_runtime(const ShaderRuntime* runtime);
const ShaderRuntime& shader_runtime();

}  // namespace design_core::html
