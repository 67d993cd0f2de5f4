// `render FILE.html OUT.png --scale S [--node CELL] [--region X,Y,W,H]`: the page (stored-form HTML) laid
// out and rendered offscreen; the whole page's painted bounds unless a region or a data-cell node is given.
// `compare A.png B.png --threshold T [--overlay OUT.png]`: the share of differing pixels, the mean
// difference and the bounds, as JSON.
#include <QGuiApplication>
#include <QImage>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/compare.h"
#include "app/export/snapshot.h"
#include "commands.h"
#include "paint_fixture.h"

namespace probe {

namespace {

std::optional<float> number(const std::string& text) {
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> option(const Arguments& arguments, std::string_view name) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) return arguments[i + 1];
    }
    return std::nullopt;
}

olvik::RgbaImage load_png(const std::string& path, bool& ok) {
    QImage image(QString::fromStdString(path));
    ok = !image.isNull();
    image = image.convertToFormat(QImage::Format_RGBA8888);
    olvik::RgbaImage out = olvik::RgbaImage::blank(std::uint32_t(image.width()), std::uint32_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), std::size_t(image.width()) * 4, &out.pixels[std::size_t(y) * out.width * 4]);
    }
    return out;
}

bool save_png(const olvik::RgbaImage& image, const std::string& path) {
    QImage out(image.pixels.data(), int(image.width), int(image.height), int(image.width * 4), QImage::Format_RGBA8888);
    return out.save(QString::fromStdString(path), "PNG");
}

int application(int (*run)(const Arguments&), const Arguments& arguments) {
    int argc = 1;
    char name[] = "olvik-probe";
    char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return run(arguments);
}

int run_render(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe render FILE.html OUT.png --scale S [--node CELL] [--region X,Y,W,H]\n");
        return 2;
    }
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", arguments[0].c_str());
        return 1;
    }
    std::stringstream html;
    html << in.rdbuf();
    auto page = olvik::testing::lay_out_page(html.str());
    if (!page.ok()) {
        std::fprintf(stderr, "olvik-probe: %s\n", page.error().c_str());
        return 1;
    }
    const design_core::Document& document = page.value()->document;
    const design_core::LayoutEngine& layout = *page.value()->layout;
    olvik::exports::SnapshotOptions options;
    options.scale = number(option(arguments, "--scale").value_or("1")).value_or(1);
    if (auto cell = option(arguments, "--node")) {
        options.node = olvik::testing::find_cell(document, *cell);
        if (!options.node) {
            std::fprintf(stderr, "olvik-probe: no element has data-cell=\"%s\"\n", cell->c_str());
            return 1;
        }
    }
    if (auto region = option(arguments, "--region")) {
        float values[4];
        std::stringstream parts(*region);
        std::string part;
        for (float& value : values) {
            std::getline(parts, part, ',');
            value = number(part).value_or(0);
        }
        options.region = design_core::Rect{values[0], values[1], values[2], values[3]};
    } else if (options.node) {
        options.region = layout.get(*options.node)->rect;
    } else {
        bool first = true;
        for (design_core::NodeId root : document.roots()) {
            const design_core::LayoutBox* box = layout.get(root);
            if (box == nullptr) continue;
            design_core::Rect b = box->bounds;
            if (first) {
                options.region = b;
                first = false;
                continue;
            }
            float x0 = std::min(options.region.x, b.x), y0 = std::min(options.region.y, b.y);
            float x1 = std::max(options.region.x + options.region.w, b.x + b.w);
            float y1 = std::max(options.region.y + options.region.h, b.y + b.h);
            options.region = design_core::Rect{x0, y0, x1 - x0, y1 - y0};
        }
    }
    auto picture = olvik::exports::render_region({document, layout}, options);
    if (!picture.ok()) {
        std::fprintf(stderr, "render failed: %s\n", picture.error().c_str());
        return 1;
    }
    if (!save_png(picture.value(), arguments[1])) {
        std::fprintf(stderr, "olvik-probe: cannot write %s\n", arguments[1].c_str());
        return 1;
    }
    std::printf("%u %u\n", picture.value().width, picture.value().height);
    return 0;
}

int run_compare(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: olvik-probe compare A.png B.png --threshold T [--overlay OUT.png]\n");
        return 2;
    }
    bool ok_a = false, ok_b = false;
    olvik::RgbaImage a = load_png(arguments[0], ok_a), b = load_png(arguments[1], ok_b);
    if (!ok_a || !ok_b) {
        std::fprintf(stderr, "olvik-probe: cannot read %s\n", (ok_a ? arguments[1] : arguments[0]).c_str());
        return 1;
    }
    float threshold = number(option(arguments, "--threshold").value_or("0.1")).value_or(0.1f);
    olvik::compare::Comparison result = olvik::compare::diff(std::move(a), b, threshold);
    if (auto overlay = option(arguments, "--overlay")) save_png(result.overlay, *overlay);
    std::printf("{\"differing_share\": %.17g, \"mean_difference\": %.17g", result.differing_share, result.mean_difference);
    if (result.bounds) {
        std::printf(", \"bounds\": [%u, %u, %u, %u]", result.bounds->x, result.bounds->y, result.bounds->w, result.bounds->h);
    }
    std::printf(", \"regions\": %zu}\n", result.regions.size());
    return 0;
}

}  // namespace

int render(const Arguments& arguments) { return application(run_render, arguments); }
int compare(const Arguments& arguments) { return application(run_compare, arguments); }

}  // namespace probe
