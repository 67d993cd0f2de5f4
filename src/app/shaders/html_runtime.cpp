#include "app/shaders/html_runtime.h"

#include "shaders/catalog.h"
#include "shaders/params.h"
#include "shaders/web.h"

namespace olvik::shaders {

std::set<std::string> CatalogRuntime::used(std::string_view html) const { return ::shaders::web::used(html); }

std::string CatalogRuntime::runtime(const std::set<std::string>& shaders) const {
    return ::shaders::web::runtime(shaders);
}

std::string CatalogRuntime::fallbacks(std::string_view html) const { return ::shaders::web::fallbacks(html); }

std::vector<std::string> CatalogRuntime::components() const {
    std::vector<std::string> names;
    for (const ::shaders::Shader& shader : ::shaders::catalog().shaders) names.push_back(shader.component);
    return names;
}

std::optional<design_core::html::ShaderComponent> CatalogRuntime::component_for(
    const std::vector<std::pair<std::string, std::string>>& attributes) const {
    const std::optional<::shaders::ShaderSpec> spec = ::shaders::ShaderSpec::from_attrs(attributes);
    if (!spec) return std::nullopt;
    const ::shaders::Shader* shader = ::shaders::catalog().shader(spec->id);
    if (!shader) return std::nullopt;
    design_core::html::ShaderComponent out;
    out.component = shader->component;
    // The props in the order the fill writes its attributes; "data-shader" names no parameter.
    for (const auto& [name, value] : spec->to_attrs()) {
        if (!name.starts_with("data-")) continue;
        const std::string prop = ::shaders::camel(std::string_view(name).substr(5));
        if (auto it = spec->params.find(prop); it != spec->params.end()) {
            out.props.emplace_back(prop, nlohmann::json::parse(it->dump()));
        }
    }
    return out;
}

void install_html_runtime() {
    static const CatalogRuntime runtime;
    design_core::html::install_shader_runtime(&runtime);
}

}  // namespace olvik::shaders
