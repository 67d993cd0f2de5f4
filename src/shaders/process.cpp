/*
 * Turns a source picture into the picture that the processor of a given name makes from it.
 * apply() picks the way: one packs three blurs of the picture's brightness into the colour
 * channels, the other solves a smooth field inside the picture's shape and packs it with the
 * alpha. Both draw the source through place(), which gives a canvas of exact size whatever the
 * source returns, and both results leave through finish(), which computes the hash that caches
 * know them by. The functions share no changing state, so each call stands alone.
 */
#include "shaders/process.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace shaders::process {
namespace {

constexpr std::uint64_t FNV_PRIME = 0x100000001b3ull;
// The renderer's texture limit: no working canvas or result side goes past it.
constexpr double MAX_SIDE = 8192;

// Halves go up for negative values too: -2.5 gives -2, where std::round gives -3.
double round_half_up(double v) { return std::floor(v + 0.5); }

ImageData finish(std::string_view processor, std::vector<std::uint8_t> pixels, std::uint32_t width,
                 std::uint32_t height) {
    Fnv1a h;
    // Name and size go into the hash with the pixels, so that the same bytes from another
    // processor, or as 2 × 8 instead of 4 × 4, are another picture to the caches.
    h.write({reinterpret_cast<const std::uint8_t*>(processor.data()), processor.size()});
    h.write_u32(width);
    h.write_u32(height);
    // Must run before the move in the next line, which empties the vector.
    h.write(pixels);
    return ImageData{std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels)), h.finish(), width, height};
}

ImageData heatmap(const Source& source) {
    // 1. The longer side is 1000 pixels.
    const auto [nw, nh] = source.natural();
    // A source without a size counts as square.
    const double a = nw > 0 && nh > 0 ? double(nw) / double(nh) : 1.0;
    // For 1600 × 400, a is 4, giving 1000 × 250 and a canvas of 1750 × 1000. The lower bound of 1
    // matters for very thin pictures: 1 × 5000 would floor to a width of 0.
    const std::uint32_t w = a > 1 ? 1000 : std::max(1u, std::uint32_t(std::floor(1000 * a)));
    const std::uint32_t h = a > 1 ? std::max(1u, std::uint32_t(std::floor(1000 / a))) : 1000;
    // 2. A margin of 375 pixels on every side.
    const std::uint32_t cw = w + 750, ch = h + 750;
    const std::vector<std::uint8_t> canvas = place(source, cw, ch, 375, 375, w, h);
    // 3. Luma over white.
    std::vector<std::uint8_t> grey(std::size_t(cw) * ch);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint8_t* p = &canvas[4 * i];
        const double alpha = p[3];
        // The colour's share is rounded before white's share is added: black at alpha 128 gives 0
        // + 127, and a fully transparent pixel gives 255 whatever its colour bytes are.
        const auto over_white = [&](int c) { return std::floor(p[c] * alpha / 255.0 + 0.5) + (255.0 - alpha); };
        // Keep the grouping of the sums: floating-point addition depends on order, and the cast
        // below truncates, so a sum landing just under a whole number loses one.
        const double luma = 0.114 * over_white(2) + (0.587 * over_white(1) + 0.299 * over_white(0));
        grey[i] = std::uint8_t(std::clamp(luma, 0.0, 255.0));
    }
    // 4. Three blurs.
    std::vector<std::uint8_t> wide = grey, middle = grey;
    // Repeating a box blur brings it close to a Gaussian; each pass reads the result of the one
    // before.
    for (int i = 0; i < 3; ++i) wide = blur(wide, cw, ch, 150);
    for (int i = 0; i < 3; ++i) middle = blur(middle, cw, ch, 18);
    const std::vector<std::uint8_t> narrow = blur(grey, cw, ch, 5);
    // 5. red: radius 5, green: radius 150, blue: radius 18.
    std::vector<std::uint8_t> out(std::size_t(cw) * ch * 4);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        out[4 * i] = narrow[i];
        out[4 * i + 1] = wide[i];
        out[4 * i + 2] = middle[i];
        out[4 * i + 3] = 255;
    }
    return finish("heatmap", std::move(out), cw, ch);
}

// Bilinear resampling with alpha-weighted colours, in 32-bit floats.
std::vector<std::uint8_t> resample(const ImageData& image, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    const std::uint8_t* src = image.pixels->data();
    const float sx = float(image.width) / float(width), sy = float(image.height) / float(height);
    // n must be at least 1, because n - 1 is unsigned and would wrap; RasterSource::draw turns
    // empty pictures away before they get here.
    const auto clamp_index = [](float v, std::uint32_t n) {
        return std::uint32_t(std::clamp(v, 0.0f, float(n - 1)));
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        // Maps pixel centres to pixel centres. Shrinking 4 rows to 2, row 0 lands at 0.5 × 2 - 0.5
        // = 0.5, half of source row 0 and half of row 1. Enlarging 2 to 4, it lands at -0.25, and
        // clamping both indices repeats the edge row.
        const float fy = (float(y) + 0.5f) * sy - 0.5f, fy0 = std::floor(fy), ty = fy - fy0;
        const std::uint32_t y0 = clamp_index(fy0, image.height), y1 = clamp_index(fy0 + 1, image.height);
        for (std::uint32_t x = 0; x < width; ++x) {
            const float fx = (float(x) + 0.5f) * sx - 0.5f, fx0 = std::floor(fx), tx = fx - fx0;
            const std::uint32_t x0 = clamp_index(fx0, image.width), x1 = clamp_index(fx0 + 1, image.width);
            const std::uint8_t* q[4] = {src + (std::size_t(y0) * image.width + x0) * 4, src + (std::size_t(y0) * image.width + x1) * 4,
                                        src + (std::size_t(y1) * image.width + x0) * 4, src + (std::size_t(y1) * image.width + x1) * 4};
            const float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
            float alpha = 0, c[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const float a = float(q[k][3]) / 255.0f;
                alpha += w[k] * a;
                // Weighting by alpha keeps the hidden colour of transparent pixels out: opaque red
                // and transparent green at half each sum to red 127.5 and alpha 0.5, and the
                // division below gives back red 255, green 0.
                for (int ch = 0; ch < 3; ++ch) c[ch] += w[k] * float(q[k][ch]) * a;
            }
            std::uint8_t* o = &out[(std::size_t(y) * width + x) * 4];
            // Also avoids dividing by zero below; the output was filled with zeros at the start.
            if (alpha == 0) continue;  // transparent black
            for (int ch = 0; ch < 3; ++ch) o[ch] = std::uint8_t(std::clamp(std::round(c[ch] / alpha), 0.0f, 255.0f));
            o[3] = std::uint8_t(std::clamp(std::round(alpha * 255.0f), 0.0f, 255.0f));
        }
    }
    return out;
}

}  // namespace

// Returns at least one pixel, even for a size of 0, and a transparent picture when there is
// nothing to draw. At the picture's own size the bytes are copied unchanged.
std::vector<std::uint8_t> RasterSource::draw(std::uint32_t width, std::uint32_t height) const {
    width = std::max(1u, width);
    height = std::max(1u, height);
    if (!image_.pixels || image_.width == 0 || image_.height == 0) return std::vector<std::uint8_t>(std::size_t(width) * height * 4);
    if (width == image_.width && height == image_.height) return *image_.pixels;
    return resample(image_, width, height);
}

// Linear reaches 1 pixel and cubic 2, and the loop range in taps() depends on that reach. With b =
// 0 and c = 0.5 the cubic is 1 at distance 0, 0 at 1 and -0.0625 at 1.5; such negative weights let
// resampled values overshoot.
double Filter::weight(double d) const {
    d = std::fabs(d);
    if (kind == Kind::Linear) return std::max(0.0, 1.0 - d);
    if (d < 1) return ((12 - 9 * b - 6 * c) * d * d * d + (-18 + 12 * b + 6 * c) * d * d + (6 - 2 * b)) / 6;
    if (d < 2) return ((-b - 6 * c) * d * d * d + (6 * b + 30 * c) * d * d + (-12 * b - 48 * c) * d + (8 * b + 24 * c)) / 6;
    return 0;
}

// Draws the source at w × h, rounded half up, with its top left corner at (x, y) of a transparent
// canvas. What passes the right or bottom edge is cut off, but a corner outside the canvas,
// negative included, leaves the whole canvas empty.
std::vector<std::uint8_t> place(const Source& source, std::uint32_t width, std::uint32_t height, std::int64_t x,
                                std::int64_t y, double w, double h) {
    std::vector<std::uint8_t> canvas(std::size_t(width) * height * 4, 0);
    const double rw = std::max(0.0, round_half_up(w)), rh = std::max(0.0, round_half_up(h));
    if (x < 0 || y < 0 || x >= std::int64_t(width) || y >= std::int64_t(height) || rw <= 0 || rh <= 0) return canvas;
    const std::uint32_t dw = std::uint32_t(rw), dh = std::uint32_t(rh);
    const std::vector<std::uint8_t> drawn = source.draw(dw, dh);
    // A source that returns too few bytes leaves the canvas transparent; the copy below would
    // otherwise read past its end.
    if (drawn.size() < std::size_t(dw) * dh * 4) return canvas;
    const std::size_t columns = std::min<std::size_t>(dw, width - std::size_t(x));
    for (std::size_t row = 0; row < dh && std::size_t(y) + row < height; ++row) {
        std::memcpy(&canvas[((std::size_t(y) + row) * width + std::size_t(x)) * 4], &drawn[row * dw * 4], columns * 4);
    }
    return canvas;
}

// Mean over a square of 2 × radius + 1 pixels, at a cost per pixel that does not grow with the
// radius. At the borders the window is cut and divided by the pixels it really holds, so edges are
// not darkened.
std::vector<std::uint8_t> blur(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t height,
                               std::uint32_t radius) {
    // Summed-area table with a zero row and column in front; 32-bit sums hold 255 × 1750 × 1750.
    const std::size_t sw = std::size_t(width) + 1;
    std::vector<std::uint32_t> sat(sw * (std::size_t(height) + 1), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t row = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            row += grey[std::size_t(y) * width + x];
            // Each entry is the sum of all pixels above and to the left, its own included: the row
            // so far plus the entry one row up, which must already be filled.
            sat[(y + 1) * sw + x + 1] = sat[y * sw + x + 1] + row;
        }
    }
    std::vector<std::uint8_t> out(grey.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        // y0 is included and y1 is not: radius 5 at y = 2 covers rows 0 to 7, eight in all.
        const std::uint32_t y0 = y > radius ? y - radius : 0, y1 = std::min(height, y + radius + 1);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t x0 = x > radius ? x - radius : 0, x1 = std::min(width, x + radius + 1);
            // The differences may dip below zero and wrap before the last term is added; unsigned
            // arithmetic makes the final sum right all the same.
            const std::uint64_t sum = std::uint64_t(sat[y1 * sw + x1]) - sat[y0 * sw + x1] - sat[y1 * sw + x0] + sat[y0 * sw + x0];
            const std::uint64_t count = std::uint64_t(x1 - x0) * (y1 - y0);
            // Integer division rounded to nearest, halves up: sum 7 over 2 pixels gives (14 + 2) /
            // 4 = 4.
            out[std::size_t(y) * width + x] = std::uint8_t(std::min<std::uint64_t>(255, (2 * sum + count) / (2 * count)));
        }
    }
    return out;
}

// Lists, for each target pixel, the source pixels to read and their weights. target_length is the
// exact, possibly fractional length behind target and sets the scale. The weights are not
// normalised, and the filter is not widened when shrinking.
std::vector<std::vector<Tap>> taps(std::uint32_t source, std::uint32_t target, double target_length, Filter filter) {
    std::vector<std::vector<Tap>> out(target);
    if (target == source) {
        for (std::uint32_t i = 0; i < target; ++i) out[i] = {{std::min(i, source - 1), 1.0}};
        return out;
    }
    const double scale = double(source) / target_length;
    // Linear needs the two pixels around the centre, cubic one more on each side.
    const std::int64_t r = filter.kind == Filter::Kind::Linear ? 0 : 1;
    for (std::uint32_t i = 0; i < target; ++i) {
        // Enlarging 512 to 1024, target 0 has its centre at 0.5 × 0.5 - 0.5 = -0.25. Linear then
        // gives pixel -1 the weight 0.25 and pixel 0 the weight 0.75; clamping sends both to pixel
        // 0, so an index can appear twice.
        const double centre = (i + 0.5) * scale - 0.5;
        const std::int64_t base = std::int64_t(std::floor(centre));
        for (std::int64_t j = base - r; j <= base + r + 1; ++j) {
            const double w = filter.weight(centre - double(j));
            if (w == 0) continue;
            out[i].emplace_back(std::uint32_t(std::clamp<std::int64_t>(j, 0, std::int64_t(source) - 1)), w);
        }
    }
    return out;
}

// Works at a reduced or enlarged working size, where the field is solved with its value held at 0
// outside the interior, then resamples to the output size. The returned hash is 0; apply() sends
// the pixels through finish() to get a real one.
ImageData poisson(const Source& source, PoissonParams params) {
    // 1. Output size.
    const auto [nw, nh] = source.natural();
    double ow, oh;
    if (source.is_svg()) {
        const double a = nw > 0 && nh > 0 ? double(nw) / double(nh) : 1.0;
        // A vector source has its longer side set to 4096, so 2 : 1 gives 4096 × 2048; a raster
        // source keeps its own size.
        ow = nh < nw ? 4096 : 4096 * a;
        oh = nh < nw ? 4096 / a : 4096;
    } else {
        ow = nw;
        oh = nh;
    }
    ow = std::max(1.0, ow);
    oh = std::max(1.0, oh);
    // 2. Working size: the shorter side 512. AD-HOC: and the longer side at most the texture limit, so a
    // long thin picture (1 × 20,000) does not ask for a 512 × 10,240,000 canvas; up to 16 : 1 nothing changes.
    double s = 512 / std::min(ow, oh);
    if (std::max(ow, oh) * s > MAX_SIDE) s = MAX_SIDE / std::max(ow, oh);
    const std::uint32_t W = std::uint32_t(std::max(1.0, round_half_up(ow * s)));
    const std::uint32_t H = std::uint32_t(std::max(1.0, round_half_up(oh * s)));
    // 3. The picture, inset.
    const std::int64_t px = std::int64_t(std::ceil(params.inset * W)), py = std::int64_t(std::ceil(params.inset * H));
    const std::vector<std::uint8_t> canvas =
        place(source, W, H, px, py, std::max(0.0, double(W) - 2.0 * double(px)), std::max(0.0, double(H) - 2.0 * double(py)));
    // 4. and 5. Mask and interior, split by the parity of x + y.
    const auto inside = [&](std::size_t i) { return canvas[4 * i + 3] != 0; };
    std::vector<std::uint32_t> even, odd;
    // Leaving out the outermost rows and columns keeps every neighbour index below inside the
    // field. A pixel is interior only when its whole 3 × 3 block has some alpha, so the shape's
    // own rim stays at 0.
    for (std::uint32_t y = 1; y + 1 < H; ++y) {
        for (std::uint32_t x = 1; x + 1 < W; ++x) {
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy) {
                for (int dx = -1; dx <= 1 && all; ++dx) all = inside((std::size_t(y) + dy) * W + x + dx);
            }
            // The four direct neighbours of an even pixel are all odd and the other way round, so
            // updates within one list never read each other and their order does not matter.
            if (all) ((x + y) % 2 == 0 ? even : odd).push_back(y * W + x);
        }
    }
    // 6. Red-black over-relaxation (factor 1.9) with a source term of 0.01 per pixel.
    std::vector<float> field(std::size_t(W) * H, 0.0f);
    const auto neighbours = [&](const std::vector<float>& f, std::size_t i) {
        return double(f[i - 1]) + double(f[i + 1]) + double(f[i - W]) + double(f[i + W]);
    };
    for (int it = 0; it < params.iterations; ++it) {
        for (const auto* list : {&even, &odd}) {
            for (const std::uint32_t i : *list) {
                // The new value is -0.9 times the old plus 1.9 times the neighbours' mean with its
                // source term. From an all-zero field, the first even pixel becomes 0.01 × 0.25 ×
                // 1.9 = 0.00475.
                field[i] = float((1 - 1.9) * double(field[i]) + (neighbours(field, i) + 0.01) * 0.25 * 1.9);
            }
        }
    }
    // 7. Smoothing.
    for (int pass = 0; pass < params.smoothing; ++pass) {
        // Every pixel must see its neighbours as they were before the pass, hence the copy. The
        // result is half the pixel and half the mean of its neighbours.
        const std::vector<float> copy = field;
        for (const auto* list : {&even, &odd}) {
            for (const std::uint32_t i : *list) field[i] = float((double(copy[i]) + 0.25 * neighbours(copy, i)) * 0.5);
        }
    }
    // 8. The largest value.
    double m = 0;
    for (const auto* list : {&even, &odd}) {
        for (const std::uint32_t i : *list) m = std::max(m, double(field[i]));
    }
    // 9. Value and coverage: edges bright, the middle dark.
    std::vector<float> value(std::size_t(W) * H, 0.0f), coverage(std::size_t(W) * H, 0.0f);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!inside(i)) continue;
        // The rim, with field 0, gives 255 and the peak gives 0. A shape too thin for any interior
        // pixel has m = 0, and 0 / 0 is NaN, which clamp passes on and the next line turns into 0.
        const double v = std::clamp((1 - double(field[i]) / m) * 255, 0.0, 255.0);
        value[i] = std::isnan(v) ? 0.0f : float(std::nearbyint(v));
        coverage[i] = 255;
    }
    // 10. Resample to the output size, rows then columns.
    const std::uint32_t outw = std::uint32_t(std::floor(ow)), outh = std::uint32_t(std::floor(oh));
    Filter filter;
    // Cubic only when neither side shrinks: an output of 4096 × 2048 has a working size of 1024 ×
    // 512 and uses it, while 1000 × 250 comes down from 2048 × 512 with linear.
    if (W <= ow && H <= oh) filter.kind = Filter::Kind::Cubic;
    const auto row_taps = taps(W, outw, ow, filter), column_taps = taps(H, outh, oh, filter);
    // The first pass changes only the width, so these hold outw × H values; the column pass below
    // brings the height to outh.
    std::vector<float> rv(std::size_t(outw) * H), rc(std::size_t(outw) * H);
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < outw; ++x) {
            double v = 0, c = 0;
            for (const auto& [j, w] : row_taps[x]) {
                v += w * value[std::size_t(y) * W + j];
                c += w * coverage[std::size_t(y) * W + j];
            }
            rv[std::size_t(y) * outw + x] = float(v);
            rc[std::size_t(y) * outw + x] = float(c);
        }
    }
    // 12. The picture again at output size, for the green channel.
    const std::int64_t ix = std::int64_t(std::ceil(ow * params.inset)), iy = std::int64_t(std::ceil(oh * params.inset));
    const std::vector<std::uint8_t> redrawn = place(source, outw, outh, ix, iy, ow - 2.0 * double(ix), oh - 2.0 * double(iy));
    std::vector<std::uint8_t> out(std::size_t(outw) * outh * 4);
    for (std::uint32_t y = 0; y < outh; ++y) {
        const double fy = std::clamp(oh - y, 0.0, 1.0);
        for (std::uint32_t x = 0; x < outw; ++x) {
            double v = 0, c = 0;
            for (const auto& [j, w] : column_taps[y]) {
                v += w * rv[std::size_t(j) * outw + x];
                c += w * rc[std::size_t(j) * outw + x];
            }
            // 11. The fractional last row and column.
            const double fx = std::clamp(ow - x, 0.0, 1.0);
            // Cubic weights can push sums below 0 or above 255. Holding the value at or below the
            // coverage keeps their ratio at 1 or less.
            const double cov = std::clamp(c * fx * fy, 0.0, 255.0);
            const double val = std::clamp(v * fx * fy, 0.0, cov);
            const std::uint8_t cov_byte = std::uint8_t(round_half_up(cov)), val_byte = std::uint8_t(round_half_up(val));
            // 13. Red: the value un-premultiplied by coverage, 255 outside the shape; green: its alpha.
            const std::size_t i = std::size_t(y) * outw + x;
            const std::uint8_t alpha = redrawn[4 * i + 3];
            // Value 100 at coverage 200 gives 127.5 + 0.5 = 128. The test for zero coverage must
            // precede the division: a pixel can have alpha in the redrawn picture yet none in the
            // resampled mask.
            out[4 * i] = alpha == 0 ? 255 : cov_byte == 0 ? 0 : std::uint8_t(std::clamp(val_byte * 255.0 / cov_byte + 0.5, 0.0, 255.0));
            out[4 * i + 1] = alpha;
            out[4 * i + 2] = 255;
            out[4 * i + 3] = 255;
        }
    }
    return ImageData{std::make_shared<const std::vector<std::uint8_t>>(std::move(out)), 0, outw, outh};
}

// An unknown processor name gives nothing, before any drawing is done.
std::optional<ImageData> apply(std::string_view processor, const Source& source) {
    if (processor == "heatmap") return heatmap(source);
    PoissonParams params;
    if (processor == "liquid-metal") {
        params = {40, 0, 0.0};
    } else if (processor == "gem-smoke") {
        params = {32, 3, 0.025};
    } else {
        return std::nullopt;
    }
    ImageData image = poisson(source, params);
    // The pixels are shared as const, so finish() gets a copy it can own.
    return finish(processor, std::vector<std::uint8_t>(*image.pixels), image.width, image.height);
}

// Mixes in eight bytes per step, lowest byte first, then the rest one by one, so the values differ
// from plain byte-wise FNV-1a. How the data is split over calls matters too: eight bytes at once
// do not hash like four and four.
void Fnv1a::write(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = (word << 8) | bytes[i + k];
        hash_ = (hash_ ^ word) * FNV_PRIME;
    }
    for (; i < bytes.size(); ++i) hash_ = (hash_ ^ bytes[i]) * FNV_PRIME;
}

void Fnv1a::write_u32(std::uint32_t value) {
    // Spelling the bytes out, lowest first, makes the hash independent of the machine's byte
    // order.
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    write(bytes);
}

}  // namespace shaders::process
