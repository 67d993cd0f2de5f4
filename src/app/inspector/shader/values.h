#pragma once
// What the Shader section shows and reads, apart from its widgets: row captions from parameter names,
// number texts and typed numbers, the slider step of a control, the preset a fill matches, the image
// label, and the colour conversions between a fill's colour texts and the pickers' HSLA.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/look/theme.h"
#include "shaders/catalog.h"
#include "shaders/params.h"

namespace olvik::inspector::shader {

// "colorBack" → "Color back", "offsetX" → "Offset x", "fit" → "Fit".
std::string label(std::string_view name);
// The catalog's own copy of a control name or option equal to `text` (the first over every shader's
// controls, name then options); empty when none is.
std::string_view catalog_str(std::string_view text);

// A parameter's number as its field shows it: rounded to six decimals, a whole number below 10^15
// without a point ("3"), anything else in the shortest plain decimal form ("0.123457"), never an exponent.
std::string number_text(double value);
// A typed number: trimmed, trailing "°" removed, then a decimal number (sign, fraction, exponent) or
// the infinity and not-a-number words in any case. None when it does not read.
std::optional<double> typed_number(std::string_view text);

// A number control's slider: its bounds (0 and 1 when absent) and its step.
struct SliderRange {
    double min = 0;
    double max = 1;
    double step = 0.01;
};
SliderRange slider_range(const ::shaders::Control& control);
// `value` on the step's grid: value ÷ step rounded half away from zero, times step.
double snapped(double value, double step);

// The first preset whose every value the spec has (numbers within 0.000001); none: "Custom".
std::optional<std::size_t> matching_preset(const ::shaders::Shader& shader, const ::shaders::ShaderSpec& spec);
// The image row's text: "Embedded image", the path's last part, or "None".
std::string image_label(const ::shaders::ShaderSpec& spec);
// Whether a fill of the shader must keep an image: an image uniform and no "present" one.
bool image_required(const ::shaders::Shader& shader);
bool has_image_uniform(const ::shaders::Shader& shader);

// A colour text to the pickers' HSLA (hue a fraction of a turn) and back ("#rrggbb", "#rrggbbaa").
kit::Hsla to_picker(std::string_view color);
std::string from_picker(kit::Hsla color);

}  // namespace olvik::inspector::shader
