#include "app/images/compare.h"

#include <algorithm>
#include <cmath>

namespace olvik::compare {

namespace {

// One output position's source range and weights along one axis.
struct Taps {
    std::size_t first = 0;
    std::vector<float> weights;
};

// Triangle-filter taps: support 1 source pixel, widened by the ratio when shrinking.
std::vector<Taps> axis_taps(std::uint32_t from, std::uint32_t to) {
    std::vector<Taps> taps(to);
    float ratio = float(from) / float(to);
    float scale = std::max(ratio, 1.0f);
    float support = scale;
    for (std::uint32_t out = 0; out < to; ++out) {
        float centre = (out + 0.5f) * ratio;
        long left = std::clamp(long(std::floor(centre - support)), 0L, long(from) - 1);
        long right = std::clamp(long(std::ceil(centre + support)), left + 1, long(from));
        Taps& t = taps[out];
        t.first = std::size_t(left);
        float sum = 0;
        for (long i = left; i < right; ++i) {
            float w = std::max(0.0f, 1.0f - std::abs((float(i) - centre + 0.5f) / scale));
            t.weights.push_back(w);
            sum += w;
        }
        if (sum > 0) {
            for (float& w : t.weights) w /= sum;
        }
    }
    return taps;
}

}  // namespace

RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height) {
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    if (image.width == 0 || image.height == 0) return RgbaImage::blank(width, height);
    std::vector<Taps> columns = axis_taps(image.width, width), rows = axis_taps(image.height, height);
    // Horizontal pass into floats, then the vertical pass rounds once.
    std::vector<float> across(std::size_t(width) * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Taps& t = columns[x];
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < t.weights.size(); ++i) {
                const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + t.first + i) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += t.weights[i] * p[c];
            }
            std::copy(sum, sum + 4, &across[(std::size_t(y) * width + x) * 4]);
        }
    }
    RgbaImage out = RgbaImage::blank(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const Taps& t = rows[y];
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < t.weights.size(); ++i) {
                const float* p = &across[((t.first + i) * width + x) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += t.weights[i] * p[c];
            }
            for (int c = 0; c < 4; ++c) {
                out.pixels[(std::size_t(y) * width + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(sum[c], 0.0f, 255.0f)));
            }
        }
    }
    return out;
}

Comparison diff(RgbaImage rendering, const RgbaImage& reference, float threshold) {
    const std::uint32_t w = reference.width, h = reference.height;
    Comparison result;
    result.overlay = RgbaImage::blank(w, h);
    if (w == 0 || h == 0) return result;
    // The rendering at the reference's size.
    if (rendering.width != w || rendering.height != h) rendering = resize_triangle(rendering, w, h);
    // About eight cells along the longer side.
    const std::uint32_t cell = std::max(std::max(w, h) / 8, 1u);
    const std::uint32_t columns = (w + cell - 1) / cell, rows = (h + cell - 1) / cell;
    std::vector<std::uint32_t> counts(std::size_t(columns) * rows, 0);
    // One pass over the pixels.
    std::uint64_t differing = 0;
    double sum = 0;
    std::uint32_t min_x = w, min_y = h, max_x = 0, max_y = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::size_t at = (std::size_t(y) * w + x) * 4;
            const std::uint8_t* a = &rendering.pixels[at];
            const std::uint8_t* b = &reference.pixels[at];
            float alpha_a = a[3] / 255.0f, alpha_b = b[3] / 255.0f;
            float fa[3], fb[3], largest = 0, total = 0;
            for (int c = 0; c < 3; ++c) {
                fa[c] = a[c] * alpha_a + (1 - alpha_a) * 255;
                fb[c] = b[c] * alpha_b + (1 - alpha_b) * 255;
                float d = std::abs(fa[c] - fb[c]);
                largest = std::max(largest, d);
                total += d;
            }
            sum += double(total) / 765;
            std::uint8_t* o = &result.overlay.pixels[at];
            if (largest / 255 > threshold) {
                ++differing;
                ++counts[std::size_t(y / cell) * columns + x / cell];
                min_x = std::min(min_x, x);
                min_y = std::min(min_y, y);
                max_x = std::max(max_x, x);
                max_y = std::max(max_y, y);
                o[0] = 230, o[1] = 30, o[2] = 30, o[3] = 255;
            } else {
                float luminance = 0.299f * fb[0] + 0.587f * fb[1] + 0.114f * fb[2];
                int l = static_cast<int>(std::clamp(luminance, 0.0f, 255.0f));
                auto grey = static_cast<std::uint8_t>(255 - (255 - l) / 3);
                o[0] = o[1] = o[2] = grey;
                o[3] = 255;
            }
        }
    }
    // The shares of differing pixels and of the mean difference, and the bounds around them.
    const double all = double(std::uint64_t(w) * h);
    result.differing_share = double(differing) / all;
    result.mean_difference = sum / all;
    if (differing > 0) result.bounds = Bounds{min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
    // The densest cells, ties in row order.
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            std::uint32_t count = counts[std::size_t(row) * columns + column];
            if (count == 0) continue;
            Region region;
            region.x = column * cell;
            region.y = row * cell;
            region.w = std::min(w - region.x, cell);
            region.h = std::min(h - region.y, cell);
            region.share = double(count) / (double(region.w) * region.h);
            result.regions.push_back(region);
        }
    }
    std::stable_sort(result.regions.begin(), result.regions.end(),
                     [](const Region& a, const Region& b) { return a.share > b.share; });
    if (result.regions.size() > 8) result.regions.resize(8);
    return result;
}

}  // namespace olvik::compare
