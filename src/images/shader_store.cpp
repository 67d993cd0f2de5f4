#include "images/shader_store.h"

namespace olvik::images {

bool ShaderStore::request_image(const std::string& source, const std::optional<std::string>& processor) {
    ImageKey key{source, processor};
    if (pending_.contains(key) || images_.contains(key)) return false;
    pending_.insert(std::move(key));
    return true;
}

void ShaderStore::finish_image(const std::string& source, const std::optional<std::string>& processor,
                               design_core::Result<SharedImage, std::string> result) {
    ImageKey key{source, processor};
    pending_.erase(key);
    ++generation_;
    auto found = images_.find(key);
    if (found != images_.end()) {
        if (found->second.ok() && *found->second) retired_.push_back(retirement_handle(**found->second));
        images_.erase(found);
    }
    images_.emplace(std::move(key), std::move(result));
}

void ShaderStore::prune(const design_core::Document& document) {
    // Shader images are keyed by source; with no node carrying "data-shader" none stays in use.
    bool shaders_in_use = false;
    for (design_core::NodeId id : document.all_in_order(document.roots())) {
        const design_core::Node* node = document.get(id);
        if (node != nullptr && node->attr("data-shader")) shaders_in_use = true;
    }
    if (!shaders_in_use) retire_all();
}

void ShaderStore::reset() {
    retire_all();
    pending_.clear();
}

void ShaderStore::retire_all() {
    ++generation_;
    retire_atlas();
    images_.clear();
}

void ShaderStore::retire_atlas() {
    for (const auto& [key, result] : images_) {
        if (result.ok() && *result) retired_.push_back(retirement_handle(**result));
    }
}

}  // namespace olvik::images
