#pragma once
// A CSS gradient background layer as a colour at every point of its box (CSS Images 4 §3): linear, radial
// and conic, repeating or not, interpolated in the colour space the layer names (CSS Color 4 §12) or
// premultiplied in sRGB.

#include <optional>
#include <string>
#include <vector>

#include "design-core/color/color.h"
#include "design-core/css/background.h"
#include "images/render_image.h"

namespace olvik::images {

class GradientSampler {
  public:
    enum class Kind { Linear, Radial, Conic };
    struct Stop {
        float position = 0;
        design_core::Color color;
    };

    // The layer on a box of `width` × `height` CSS pixels; nothing for a url() layer.
    static std::optional<GradientSampler> make(const design_core::BgImage& layer, float width, float height);

    // The colour at a point of the box (origin at its top-left corner, CSS pixels).
    design_core::Color at(float x, float y) const;

    const std::vector<Stop>& stops() const { return stops_; }
    Kind kind() const { return kind_; }
    // Linear: the angle in degrees and the gradient length; radial: the radii.
    float angle() const { return angle_; }
    float length() const { return length_; }
    float rx() const { return rx_; }
    float ry() const { return ry_; }

  private:
    std::vector<Stop> stops_;
    std::optional<std::string> space_;
    Kind kind_ = Kind::Linear;
    float width_ = 0, height_ = 0;
    float dx_ = 0, dy_ = 0, length_ = 0, angle_ = 0;
    float cx_ = 0, cy_ = 0, rx_ = 0, ry_ = 0, start_ = 0;
    float span_ = 1;
    bool repeating_ = false;
    // With an interpolation space: each segment's colours sampled evenly once, read back by linear
    // interpolation between neighbours (the colour curves are smooth within a segment; the error stays
    // below 1e-4 a channel).
    std::vector<std::vector<design_core::Color>> segments_;
};

// The layer sampled at the centres of a texture's pixels spread over the box: straight-alpha RGBA.
RgbaBuffer gradient_texture(const GradientSampler& sampler, float box_width, float box_height,
                            std::uint32_t width, std::uint32_t height);

}  // namespace olvik::images
