#pragma once
// The shader library's answers to the HTML writers and the React export: which catalog shaders a page
// uses, the script that draws them in an exported page, and the React component of a shader element.
// The program installs it once at start-up, before any page is written.

#include "design-core/html/shader_runtime.h"

namespace olvik::shaders {

class CatalogRuntime final : public design_core::html::ShaderRuntime {
  public:
    std::set<std::string> used(std::string_view html) const override;
    std::string runtime(const std::set<std::string>& shaders) const override;
    std::string fallbacks(std::string_view html) const override;
    std::vector<std::string> components() const override;
    std::optional<design_core::html::ShaderComponent> component_for(
        const std::vector<std::pair<std::string, std::string>>& attributes) const override;
};

// Installs the catalog-backed runtime for the whole process; later calls change nothing.
void install_html_runtime();

}  // namespace olvik::shaders
