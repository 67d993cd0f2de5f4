// `bg-layer --box W,H [--borders T,R,B,L] [--padding T,R,B,L] [--decl 'NAME: VALUE']... --layer CSS [--px P]`:
// where one background layer's tiles go on a box at the origin: the clip and origin boxes, the tile size,
// the tiles (the first 20, then the count) and a gradient's texture size at P device pixels per unit.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/backgrounds.h"
#include "commands.h"
#include "design-core/css/background.h"
#include "design-core/css/value.h"

namespace probe {

namespace {

bool numbers(const std::string& text, std::size_t count, std::vector<float>& out) {
    out.clear();
    for (std::string_view part : design_core::split_commas(text)) {
        part = design_core::trim_ws(part);
        float value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size()) return false;
        out.push_back(value);
    }
    return out.size() == count;
}

void print_rect(const char* name, const design_core::Rect& r) {
    std::printf("%s %g %g %g %g\n", name, r.x, r.y, r.w, r.h);
}

}  // namespace

int bg_layer(const Arguments& arguments) {
    design_core::LayoutBox box;
    design_core::Declarations declarations;
    std::string layer_text;
    float px = 1;
    std::vector<float> values;
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        const std::string& value = arguments[i + 1];
        if (name == "--box" && numbers(value, 2, values)) {
            box.rect = design_core::Rect{0, 0, values[0], values[1]};
        } else if ((name == "--borders" || name == "--padding") && numbers(value, 4, values)) {
            auto& side = name == "--borders" ? box.border : box.padding;
            for (int k = 0; k < 4; ++k) side[k] = values[k];
        } else if (name == "--decl" && value.find(':') != std::string::npos) {
            std::size_t colon = value.find(':');
            declarations.emplace_back(std::string(design_core::trim_ws(std::string_view(value).substr(0, colon))),
                                      std::string(design_core::trim_ws(std::string_view(value).substr(colon + 1))));
        } else if (name == "--layer") {
            layer_text = value;
        } else if (name == "--px" && numbers(value, 1, values)) {
            px = values[0];
        } else {
            std::fprintf(stderr, "bg-layer: bad argument %s %s\n", name.c_str(), value.c_str());
            return 2;
        }
    }
    std::optional<design_core::BgImage> layer = design_core::parse_bg_image(layer_text);
    if (!layer) {
        std::fprintf(stderr, "bg-layer: not a background layer: %s\n", layer_text.c_str());
        return 1;
    }
    bool gradient = !std::holds_alternative<design_core::BgImage::Url>(layer->layer);
    auto plan = olvik::paint::backgrounds::plan(box, declarations, 0, std::nullopt,
                                                olvik::paint::backgrounds::length_context(16));
    if (!plan) {
        std::printf("no tiles\n");
        return 0;
    }
    print_rect("clip", plan->clip);
    print_rect("origin", plan->origin);
    std::printf("tile %g %g\n", plan->tile_w, plan->tile_h);
    for (std::size_t i = 0; i < std::min<std::size_t>(plan->tiles.size(), 20); ++i) print_rect("at", plan->tiles[i]);
    std::printf("tiles %zu\n", plan->tiles.size());
    if (gradient) {
        auto [w, h] = olvik::paint::backgrounds::texture_size(*plan, px);
        std::printf("%s %u %u\n", plan->tiles.size() < olvik::paint::backgrounds::max_tiles ? "texture" : "pattern", w, h);
    }
    return 0;
}

}  // namespace probe
