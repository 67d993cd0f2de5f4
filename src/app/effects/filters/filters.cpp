#include "app/effects/filters/filters.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace olvik::effects {

namespace {

using Matrix = std::array<float, 9>;

// filter-effects-1 §12.2: the matrices of the shorthand colour functions, rows r, g, b.
Matrix grayscale_matrix(float k) {
    float u = 1 - k;
    return {0.2126f + 0.7874f * u, 0.7152f - 0.7152f * u, 0.0722f - 0.0722f * u,
            0.2126f - 0.2126f * u, 0.7152f + 0.2848f * u, 0.0722f - 0.0722f * u,
            0.2126f - 0.2126f * u, 0.7152f - 0.7152f * u, 0.0722f + 0.9278f * u};
}

Matrix sepia_matrix(float k) {
    float u = 1 - k;
    return {0.393f + 0.607f * u, 0.769f - 0.769f * u, 0.189f - 0.189f * u,
            0.349f - 0.349f * u, 0.686f + 0.314f * u, 0.168f - 0.168f * u,
            0.272f - 0.272f * u, 0.534f - 0.534f * u, 0.131f + 0.869f * u};
}

Matrix saturate_matrix(float s) {
    return {0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s,
            0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s,
            0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s};
}

Matrix hue_rotate_matrix(float degrees) {
    float a = degrees * 0.017453292f;
    float c = std::cos(a), s = std::sin(a);
    return {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f,
            0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f,
            0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f};
}

template <typename F>
void in_parts(std::size_t n, std::size_t pixels, F&& work);

// A colour matrix with an offset: straight colour in, clamped, premultiplied again; alpha unchanged.
void color_matrix(Canvas& canvas, const Matrix& m, std::array<float, 3> offset) {
    in_parts(canvas.pixels.size(), canvas.pixels.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Rgba& p = canvas.pixels[i];
            float a = p[3];
            if (!(a > 0)) continue;
            float inv = 1.0f / a;
            float r = p[0] * inv, g = p[1] * inv, b = p[2] * inv;
            for (int c = 0; c < 3; ++c) {
                float v = m[3 * c] * r + m[3 * c + 1] * g + m[3 * c + 2] * b + offset[c];
                p[c] = std::clamp(v, 0.0f, 1.0f) * a;
            }
        }
    });
}

// A per-channel linear map c × k + o.
void linear(Canvas& canvas, float k, float o) {
    color_matrix(canvas, {k, 0, 0, 0, k, 0, 0, 0, k}, {o, o, o});
}

void drop_shadow(Canvas& canvas, const design_core::Filter::DropShadow& f, const Rgba& default_color, float scale) {
    Rgba color = default_color;
    if (f.color) color = {f.color->r, f.color->g, f.color->b, f.color->a};
    Canvas shadow = shadow_of(canvas, color, f.x, f.y, f.blur, scale, ShadowBlur::Deviation);
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        Rgba& s = canvas.pixels[i];
        float keep = 1 - s[3];
        for (int c = 0; c < 4; ++c) s[c] += shadow.pixels[i][c] * keep;
    }
}

constexpr std::size_t kStrip = 16;  // columns a vertical pass carries together

// The first pixel of an output's window relative to the output: an even box reaches one further back
// than forward, or the other way round.
std::ptrdiff_t window_start(std::uint32_t size, BoxBias bias) {
    auto half = std::ptrdiff_t(size / 2);
    return bias == BoxBias::Back ? -half : -std::ptrdiff_t((size - 1) / 2);
}

// One box pass along a line of `n` positions, each `Lanes` adjacent pixels that move together, from `in`
// (positions `in_stride` pixels apart) to `out` (`out_stride` apart), which must not overlap. The lane count
// is fixed at compile time so that the per-pixel sums become vector operations.
template <std::size_t Lanes>
void box_line(const Rgba* in, std::size_t in_stride, Rgba* out, std::size_t out_stride, std::size_t n,
              std::uint32_t size, BoxBias bias) {
    using Sums = std::array<float, 4 * Lanes>;
    const std::ptrdiff_t lo = window_start(size, bias);
    const auto count = std::ptrdiff_t(n);
    const float inv = 1.0f / float(size);
    Sums sums{};
    auto row = [&](std::ptrdiff_t j) { return in[std::size_t(j) * in_stride].data(); };
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(lo, 0); j < std::min<std::ptrdiff_t>(lo + size, count); ++j) {
        const float* r = row(j);
        for (std::size_t k = 0; k < 4 * Lanes; ++k) sums[k] += r[k];
    }
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float* o = out[std::size_t(i) * out_stride].data();
        for (std::size_t k = 0; k < 4 * Lanes; ++k) o[k] = sums[k] * inv;
        std::ptrdiff_t enter = i + lo + std::ptrdiff_t(size), leave = i + lo;
        if (enter >= 0 && enter < count) {
            const float* r = row(enter);
            for (std::size_t k = 0; k < 4 * Lanes; ++k) sums[k] += r[k];
        }
        if (leave >= 0 && leave < count) {
            const float* r = row(leave);
            for (std::size_t k = 0; k < 4 * Lanes; ++k) sums[k] -= r[k];
        }
    }
}

// The same pass over `lanes` adjacent columns, any number of them.
void box_lines(const Rgba* in, std::size_t in_stride, Rgba* out, std::size_t out_stride, std::size_t n,
               std::size_t lanes, std::uint32_t size, BoxBias bias) {
    if (lanes == kStrip) {
        box_line<kStrip>(in, in_stride, out, out_stride, n, size, bias);
        return;
    }
    for (std::size_t l = 0; l < lanes; ++l) box_line<1>(in + l, in_stride, out + l, out_stride, n, size, bias);
}

struct BoxStep {
    std::uint32_t size;
    BoxBias bias;
};

// filter-effects-1 §15.11 (feGaussianBlur): d odd, three centred boxes of d; d even, two boxes of d
// centred half a pixel back and half a pixel forward, then one centred box of d + 1. Centred boxes keep
// the picture in place; the Part's six identical even boxes would move it by 1.5 px on each axis.
std::array<BoxStep, 3> box_steps(std::uint32_t d) {
    if (d % 2 == 1) return {BoxStep{d, BoxBias::Back}, BoxStep{d, BoxBias::Back}, BoxStep{d, BoxBias::Back}};
    return {BoxStep{d, BoxBias::Back}, BoxStep{d, BoxBias::Forward}, BoxStep{d + 1, BoxBias::Back}};
}

// Below this many pixels a thread costs more than it saves.
constexpr std::size_t kParallelPixels = 1'000'000;

// Runs `work(begin, end)` over [0, n) on a few threads when the image is large enough to pay for them.
template <typename F>
void in_parts(std::size_t n, std::size_t pixels, F&& work) {
    unsigned parts = pixels >= kParallelPixels ? std::min(4u, std::max(1u, std::thread::hardware_concurrency())) : 1u;
    parts = unsigned(std::min<std::size_t>(parts, n));
    if (parts <= 1) {
        work(std::size_t(0), n);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    std::size_t chunk = (n + parts - 1) / parts;
    for (unsigned p = 1; p < parts; ++p) {
        std::size_t begin = std::min(n, p * chunk), end = std::min(n, begin + chunk);
        threads.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(std::size_t(0), std::min(n, chunk));
    for (std::thread& t : threads) t.join();
}

// Three passes along every row: each row stays in cache for all three.
void blur_rows(Canvas& canvas, const std::array<BoxStep, 3>& steps) {
    const std::size_t w = canvas.width;
    in_parts(canvas.height, canvas.pixels.size(), [&](std::size_t begin, std::size_t end) {
        std::vector<Rgba> a(w), b(w);
        for (std::size_t y = begin; y < end; ++y) {
            Rgba* line = canvas.pixels.data() + y * w;
            box_line<1>(line, 1, a.data(), 1, w, steps[0].size, steps[0].bias);
            box_line<1>(a.data(), 1, b.data(), 1, w, steps[1].size, steps[1].bias);
            box_line<1>(b.data(), 1, line, 1, w, steps[2].size, steps[2].bias);
        }
    });
}

// Three passes down every strip of columns: a strip's rows are short contiguous runs, so the passes read
// memory in order instead of striding one pixel per row.
void blur_columns(Canvas& canvas, const std::array<BoxStep, 3>& steps) {
    const std::size_t w = canvas.width, h = canvas.height;
    const std::size_t strips = (w + kStrip - 1) / kStrip;
    in_parts(strips, canvas.pixels.size(), [&](std::size_t begin, std::size_t end) {
        std::vector<Rgba> a(h * kStrip), b(h * kStrip);
        for (std::size_t s = begin; s < end; ++s) {
            std::size_t x0 = s * kStrip, lanes = std::min(kStrip, w - x0);
            Rgba* column = canvas.pixels.data() + x0;
            // The scratch strips hold `lanes` pixels per row, packed.
            box_lines(column, w, a.data(), lanes, h, lanes, steps[0].size, steps[0].bias);
            box_lines(a.data(), lanes, b.data(), lanes, h, lanes, steps[1].size, steps[1].bias);
            box_lines(b.data(), lanes, column, w, h, lanes, steps[2].size, steps[2].bias);
        }
    });
}

}  // namespace

Canvas Canvas::blank(std::uint32_t width, std::uint32_t height) {
    return Canvas{std::vector<Rgba>(std::size_t(width) * height, Rgba{0, 0, 0, 0}), width, height};
}

Canvas Canvas::from_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    Canvas canvas = blank(width, height);
    std::size_t count = std::min(canvas.pixels.size(), rgba.size() / 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &rgba[4 * i];
        float a = float(p[3]) / 255.0f;
        canvas.pixels[i] = {float(p[0]) / 255.0f * a, float(p[1]) / 255.0f * a, float(p[2]) / 255.0f * a, a};
    }
    return canvas;
}

std::vector<std::uint8_t> Canvas::to_rgba() const {
    std::vector<std::uint8_t> out(pixels.size() * 4, 0);
    auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Rgba& p = pixels[i];
        float a = std::clamp(p[3], 0.0f, 1.0f);
        if (!(a > 0)) continue;
        std::uint8_t* o = &out[4 * i];
        for (int c = 0; c < 3; ++c) o[c] = byte(p[c] / a);
        o[3] = byte(a);
    }
    return out;
}

void apply_filter(Canvas& canvas, const design_core::Filter& filter, const Rgba& default_color, float scale) {
    using F = design_core::Filter;
    std::visit(
        [&](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, F::Blur>) {
                blur(canvas, f.radius * scale);
            } else if constexpr (std::is_same_v<T, F::Brightness>) {
                linear(canvas, f.amount, 0);
            } else if constexpr (std::is_same_v<T, F::Contrast>) {
                linear(canvas, f.amount, 0.5f - 0.5f * f.amount);
            } else if constexpr (std::is_same_v<T, F::Invert>) {
                linear(canvas, 1 - 2 * f.amount, f.amount);
            } else if constexpr (std::is_same_v<T, F::Grayscale>) {
                color_matrix(canvas, grayscale_matrix(f.amount), {0, 0, 0});
            } else if constexpr (std::is_same_v<T, F::Sepia>) {
                color_matrix(canvas, sepia_matrix(f.amount), {0, 0, 0});
            } else if constexpr (std::is_same_v<T, F::Saturate>) {
                color_matrix(canvas, saturate_matrix(f.amount), {0, 0, 0});
            } else if constexpr (std::is_same_v<T, F::HueRotate>) {
                color_matrix(canvas, hue_rotate_matrix(f.degrees), {0, 0, 0});
            } else if constexpr (std::is_same_v<T, F::Opacity>) {
                for (Rgba& p : canvas.pixels) {
                    for (float& c : p) c *= f.amount;
                }
            } else if constexpr (std::is_same_v<T, F::DropShadow>) {
                drop_shadow(canvas, f, default_color, scale);
            }
        },
        static_cast<const F::variant&>(filter));
}

void blur(Canvas& canvas, float sigma) {
    // Below half a pixel the blur is invisible (a NaN deviation is no blur either).
    if (!(sigma >= 0.5f) || canvas.pixels.empty()) return;
    // Filter-effects-1 §15.11: d = ⌊s × 3 × √(2π) ÷ 4 + 0.5⌋.
    double d = std::floor(double(sigma) * 3 * 2.5066283 / 4 + 0.5);
    auto size = std::uint32_t(std::clamp(d, 1.0, 1'000'000.0));
    if (size <= 1) return;  // boxes of one pixel change nothing
    // Three boxes per axis. Box passes along different axes commute, so the three along rows run before
    // the three along columns.
    std::array<BoxStep, 3> steps = box_steps(size);
    blur_rows(canvas, steps);
    blur_columns(canvas, steps);
}

void blur_mirrored(Canvas& canvas, float sigma) {
    if (!(sigma >= 0.5f) || canvas.pixels.empty()) return;
    // The three boxes reach under 3σ + 1 pixels; beyond the picture they read its mirror image, which
    // repeats with a period of twice the side.
    const auto pad = std::uint32_t(std::min(std::ceil(double(sigma) * 3) + 2, 100'000.0));
    const std::uint32_t w = canvas.width, h = canvas.height;
    auto mirrored = [](std::int64_t i, std::int64_t n) {
        std::int64_t m = i % (2 * n);
        if (m < 0) m += 2 * n;
        return std::size_t(m < n ? m : 2 * n - 1 - m);
    };
    // The padded picture row by row, each pixel written once.
    Canvas padded{{}, w + 2 * pad, h + 2 * pad};
    padded.pixels.reserve(std::size_t(padded.width) * padded.height);
    std::vector<std::size_t> sides(2 * std::size_t(pad));  // the columns the left and right margins read
    for (std::uint32_t x = 0; x < pad; ++x) {
        sides[x] = mirrored(std::int64_t(x) - pad, w);
        sides[pad + x] = mirrored(std::int64_t(w) + x, w);
    }
    for (std::uint32_t y = 0; y < padded.height; ++y) {
        const Rgba* from = canvas.pixels.data() + mirrored(std::int64_t(y) - pad, h) * w;
        for (std::uint32_t x = 0; x < pad; ++x) padded.pixels.push_back(from[sides[x]]);
        padded.pixels.insert(padded.pixels.end(), from, from + w);
        for (std::uint32_t x = 0; x < pad; ++x) padded.pixels.push_back(from[sides[pad + x]]);
    }
    blur(padded, sigma);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::copy_n(&padded.at(pad, y + pad), w, &canvas.at(0, y));
    }
}

void box_pass(Canvas& canvas, std::uint32_t size, bool horizontal, BoxBias bias) {
    if (size == 0 || canvas.pixels.empty()) return;
    const std::size_t w = canvas.width, h = canvas.height;
    if (horizontal) {
        std::vector<Rgba> line(w);
        for (std::size_t y = 0; y < h; ++y) {
            Rgba* row = canvas.pixels.data() + y * w;
            box_line<1>(row, 1, line.data(), 1, w, size, bias);
            std::copy(line.begin(), line.end(), row);
        }
        return;
    }
    std::vector<Rgba> out(canvas.pixels.size());
    for (std::size_t x0 = 0; x0 < w; x0 += kStrip) {
        std::size_t lanes = std::min(kStrip, w - x0);
        box_lines(canvas.pixels.data() + x0, w, out.data() + x0, w, h, lanes, size, bias);
    }
    canvas.pixels.swap(out);
}

Canvas shadow_of(const Canvas& source, const Rgba& color, float x, float y, float blur_length, float scale,
                 ShadowBlur kind) {
    Canvas shadow = Canvas::blank(source.width, source.height);
    // Offsets round halves away from zero.
    auto ox = std::int64_t(std::round(double(x) * scale)), oy = std::int64_t(std::round(double(y) * scale));
    const auto w = std::int64_t(source.width), h = std::int64_t(source.height);
    for (std::int64_t py = std::max<std::int64_t>(0, oy); py < std::min(h, h + oy); ++py) {
        for (std::int64_t px = std::max<std::int64_t>(0, ox); px < std::min(w, w + ox); ++px) {
            float k = source.pixels[std::size_t((py - oy) * w + (px - ox))][3] * color[3];
            shadow.pixels[std::size_t(py * w + px)] = {color[0] * k, color[1] * k, color[2] * k, k};
        }
    }
    float sigma = blur_length * scale * (kind == ShadowBlur::TextShadow ? 0.5f : 1.0f);
    blur(shadow, sigma);
    return shadow;
}

float under_text(float text, float shadow, float node, float text_alpha, float shadow_alpha, float alpha) {
    float v = (node - text) * (1 - shadow_alpha) + (1 - text_alpha) * shadow + text;
    return std::clamp(v, 0.0f, std::max(alpha, 0.0f));
}

float under_text_alpha(float text_alpha, float shadow_alpha, float node_alpha) {
    return (node_alpha - text_alpha) * (1 - shadow_alpha) + (1 - text_alpha) * shadow_alpha + text_alpha;
}

}  // namespace olvik::effects
