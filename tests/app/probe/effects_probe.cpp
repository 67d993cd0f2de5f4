// `filter IN.png OUT.png --scale S 'FUNCTION'...`: the picture through CSS filter functions, in order, at S
// pixels per CSS pixel. `effect-key FILE.html CELL`: the effect tests of one element (needs effects, needs a
// round mask, translucent at its inherited opacity), that opacity and its content key, as JSON.
#include <QImage>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/effects/filters/filters.h"
#include "app/effects/keys.h"
#include "commands.h"
#include "paint_fixture.h"

namespace probe {

namespace {

// The probe's pages hold no pictures from a store: nothing is ready.
class NoImages final : public olvik::effects::ImageReadiness {
public:
    bool ready(std::string_view) const override { return false; }
    bool shader_frame_ready(design_core::NodeId) const override { return false; }
    void mark_used(std::string_view) override {}
};

int filter(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe filter IN.png OUT.png --scale S 'FUNCTION'...\n");
        return 2;
    }
    QImage in(QString::fromStdString(arguments[0]));
    if (in.isNull()) {
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", arguments[0].c_str());
        return 1;
    }
    in = in.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> rgba(std::size_t(in.width()) * in.height() * 4);
    for (int y = 0; y < in.height(); ++y) {
        std::copy_n(in.constScanLine(y), std::size_t(in.width()) * 4, &rgba[std::size_t(y) * in.width() * 4]);
    }
    olvik::effects::Canvas canvas = olvik::effects::Canvas::from_image(rgba, in.width(), in.height());
    float scale = 1;
    design_core::LengthContext context{1440, 900, 16, 16};
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--scale" && i + 1 < arguments.size()) {
            std::from_chars(arguments[i + 1].data(), arguments[i + 1].data() + arguments[i + 1].size(), scale);
            ++i;
            continue;
        }
        for (const design_core::Filter& f : design_core::parse_filters(arguments[i], context)) {
            olvik::effects::apply_filter(canvas, f, {0, 0, 0, 1}, scale);
        }
    }
    std::vector<std::uint8_t> out = canvas.to_rgba();
    QImage picture(out.data(), int(canvas.width), int(canvas.height), int(canvas.width) * 4, QImage::Format_RGBA8888);
    if (!picture.save(QString::fromStdString(arguments[1]), "PNG")) {
        std::fprintf(stderr, "olvik-probe: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    return 0;
}

int effect_key(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe effect-key FILE.html CELL\n");
        return 2;
    }
    std::ifstream file(arguments[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", arguments[0].c_str());
        return 1;
    }
    std::stringstream html;
    html << file.rdbuf();
    auto page = olvik::testing::lay_out_page(html.str());
    if (!page.ok()) {
        std::fprintf(stderr, "olvik-probe: %s\n", page.error().c_str());
        return 1;
    }
    const design_core::Document& document = page.value()->document;
    const design_core::LayoutEngine& layout = *page.value()->layout;
    auto node = olvik::testing::find_cell(document, arguments[1]);
    if (!node) {
        std::fprintf(stderr, "olvik-probe: no element has data-cell=\"%s\"\n", arguments[1].c_str());
        return 1;
    }
    NoImages images;
    float inherited = olvik::effects::inherited_opacity(document, layout, *node);
    std::printf("{\"needs_effects\": %s, \"needs_round_mask\": %s, \"translucent_image\": %s, "
                "\"inherited_opacity\": %.9g, \"content_key\": \"%016" PRIx64 "\"}\n",
                olvik::effects::needs_effects(layout, *node) ? "true" : "false",
                olvik::effects::needs_round_mask(document, layout, *node) ? "true" : "false",
                olvik::effects::translucent_image(document, layout, *node, inherited) ? "true" : "false", inherited,
                olvik::effects::content_key(document, layout, images, *node));
    return 0;
}

}  // namespace

int filter_command(const Arguments& arguments) { return filter(arguments); }
int effect_key_command(const Arguments& arguments) { return effect_key(arguments); }

}  // namespace probe
