#pragma once
// The effect keys' view of the design's image store: a source is ready when its decoded picture is held,
// and meeting a source while painting marks it used (and wanted when not loaded yet), as the store's own
// raster lookup does.

#include "app/effects/keys.h"
#include "images/image_store.h"

namespace olvik::effects {

class StoreReadiness final : public ImageReadiness {
public:
    explicit StoreReadiness(images::ImageStore& store) : store_(store) {}

    bool ready(std::string_view source) const override;
    // A node's fill counts as ready once the shader store holds a frame of it.
    bool shader_frame_ready(design_core::NodeId node) const override { return store_.shaders.frame_ready(node); }
    void mark_used(std::string_view source) override { store_.raster(source); }

private:
    images::ImageStore& store_;
};

}  // namespace olvik::effects
