#include "app/paint/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace olvik::paint {

namespace {

// Over this many bytes of bitmaps the cache starts again.
constexpr std::size_t kBitmapBudget = 32u << 20;

struct BitmapKey {
    std::uint32_t face = 0;
    std::uint32_t glyph = 0;
    std::int32_t size = 0;  // 26.6 pixels
    std::int32_t phase = 0;
    GlyphHinting hinting = GlyphHinting::Light;
    bool operator==(const BitmapKey&) const = default;
};

struct BitmapKeyHash {
    std::size_t operator()(const BitmapKey& k) const {
        std::uint64_t h = (std::uint64_t(k.face) << 40) ^ (std::uint64_t(k.glyph) << 16) ^ std::uint64_t(k.phase) ^
                        (std::uint64_t(k.hinting) << 8);
        h ^= std::uint64_t(std::uint32_t(k.size)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h ^ (h >> 29));
    }
};

struct OpenFace {
    text::FontBytes bytes;  // kept alive for FreeType, and so the key's address stays this face's
    FT_Face ft = nullptr;
    std::int32_t size = INT32_MIN;  // the 26.6 size last set, or -1 - the strike selected
};

// The `wght` axis of a variable face set to `wght`; the other axes keep their defaults.
void set_weight(FT_Library library, FT_Face face, float wght) {
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) != 0 || mm == nullptr) return;
    std::vector<FT_Fixed> coords(mm->num_axis);
    for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        coords[i] = mm->axis[i].tag == FT_MAKE_TAG('w', 'g', 'h', 't') ? FT_Fixed(std::lround(wght * 65536.0))
                                                                        : mm->axis[i].def;
    }
    FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
    FT_Done_MM_Var(library, mm);
}

// FreeType's bitmap as a picture of its own: coverage as Alpha8, BGRA (premultiplied) as ARGB32.
QImage picture_of(const FT_Bitmap& bitmap) {
    const int w = int(bitmap.width), h = int(bitmap.rows);
    if (w <= 0 || h <= 0) return {};
    const bool color = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    if (!color && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return {};
    QImage out(w, h, color ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Alpha8);
    if (out.isNull()) return {};
    const int row_bytes = color ? w * 4 : w;
    for (int y = 0; y < h; ++y) {
        const unsigned char* from = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        std::memcpy(out.scanLine(y), from, std::size_t(row_bytes));
    }
    return out;
}

// One halving of a premultiplied picture, as Skia builds its mip levels: two taps (1, 1) along an even
// side, three (1, 2, 1) along an odd one, the sums truncated.
QImage halved(const QImage& from) {
    const int w = from.width(), h = from.height();
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    QImage out(hw, hh, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    auto taps = [](int size, int i, int (&at)[3], int (&weight)[3]) {
        const bool odd = size % 2 == 1 && size > 1;
        for (int k = 0; k < 3; ++k) at[k] = std::min(2 * i + k, size - 1);
        weight[0] = 1;
        weight[1] = size > 1 ? (odd ? 2 : 1) : 0;
        weight[2] = odd ? 1 : 0;
    };
    for (int y = 0; y < hh; ++y) {
        int ys[3], wy[3];
        taps(h, y, ys, wy);
        const int wy_sum = wy[0] + wy[1] + wy[2];
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < hw; ++x) {
            int xs[3], wx[3];
            taps(w, x, xs, wx);
            const int total = wy_sum * (wx[0] + wx[1] + wx[2]);
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 3; ++j) {
                if (wy[j] == 0) continue;
                const QRgb* line = reinterpret_cast<const QRgb*>(from.constScanLine(ys[j]));
                for (int k = 0; k < 3; ++k) {
                    if (wx[k] == 0) continue;
                    const QRgb p = line[xs[k]];
                    const int f = wy[j] * wx[k];
                    sum[0] += f * int(qAlpha(p));
                    sum[1] += f * int(qRed(p));
                    sum[2] += f * int(qGreen(p));
                    sum[3] += f * int(qBlue(p));
                }
            }
            row[x] = qRgba(sum[1] / total, sum[2] / total, sum[3] / total, sum[0] / total);
        }
    }
    return out;
}

// A colour strike scaled by `scale` (at most 1) as Skia scales one: the picture's box mapped and rounded out
// to whole pixels, each of its pixels sampled bilinearly at its centre from the mip level nearest the
// scale (with Skia's half-level bias towards the sharper one). `left` and `top` (y up) place the picture
// from the pen, before and after; the pen lies `shift` pixels right of a whole pixel.
QImage scaled_strike(const QImage& strike, float scale, float shift, int& left, int& top) {
    QImage level = strike;
    const float wanted = std::max(-std::log2(scale) - 0.5f, 0.0f);
    for (int n = int(std::lround(wanted)); n > 0 && (level.width() > 1 || level.height() > 1); --n) {
        level = halved(level);
        if (level.isNull()) return {};
    }
    const float w0 = float(strike.width()), h0 = float(strike.height());
    const float x0 = float(left), y0 = float(-top);  // the strike's corner, y down
    const int out_left = int(std::floor(x0 * scale + shift)), out_top = int(std::floor(y0 * scale));
    const int out_right = int(std::ceil((x0 + w0) * scale + shift)), out_bottom = int(std::ceil((y0 + h0) * scale));
    QImage out(std::max(1, out_right - out_left), std::max(1, out_bottom - out_top), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    out.fill(Qt::transparent);
    const float kx = float(level.width()) / w0, ky = float(level.height()) / h0;
    const int lw = level.width(), lh = level.height();
    for (int j = 0; j < out.height(); ++j) {
        const float v0 = (float(out_top + j) + 0.5f) / scale - y0;  // in the strike's pixels
        if (v0 < 0 || v0 >= h0) continue;
        const float v = v0 * ky - 0.5f;
        const int r0 = std::clamp(int(std::floor(v)), 0, lh - 1), r1 = std::clamp(int(std::floor(v)) + 1, 0, lh - 1);
        const float fy = std::clamp(v - std::floor(v), 0.0f, 1.0f);
        const QRgb* a = reinterpret_cast<const QRgb*>(level.constScanLine(r0));
        const QRgb* b = reinterpret_cast<const QRgb*>(level.constScanLine(r1));
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(j));
        for (int i = 0; i < out.width(); ++i) {
            const float u0 = (float(out_left + i) + 0.5f - shift) / scale - x0;
            if (u0 < 0 || u0 >= w0) continue;
            const float u = u0 * kx - 0.5f;
            const int c0 = std::clamp(int(std::floor(u)), 0, lw - 1), c1 = std::clamp(int(std::floor(u)) + 1, 0, lw - 1);
            const float fx = std::clamp(u - std::floor(u), 0.0f, 1.0f);
            auto mix = [&](auto channel) {
                const float top_row = float(channel(a[c0])) * (1 - fx) + float(channel(a[c1])) * fx;
                const float bottom_row = float(channel(b[c0])) * (1 - fx) + float(channel(b[c1])) * fx;
                return int(std::lround(top_row * (1 - fy) + bottom_row * fy));
            };
            row[i] = qRgba(mix([](QRgb p) { return qRed(p); }), mix([](QRgb p) { return qGreen(p); }),
                           mix([](QRgb p) { return qBlue(p); }), mix([](QRgb p) { return qAlpha(p); }));
        }
    }
    left = out_left;
    top = -out_top;
    return out;
}

}  // namespace

struct GlyphRasteriser::Impl {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<std::tuple<const void*, std::uint32_t, float>, std::uint32_t> face_ids;
    std::vector<OpenFace> faces;  // by the rasteriser's own face number
    std::unordered_map<BitmapKey, std::optional<GlyphBitmap>, BitmapKeyHash> bitmaps;
    std::size_t bytes = 0;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        // Outlines as drawn, not thickened at small sizes.
        FT_Bool no_darkening = 1;
        FT_Property_Set(library, "cff", "no-stem-darkening", &no_darkening);
        FT_Property_Set(library, "autofitter", "no-stem-darkening", &no_darkening);
    }
    ~Impl() {
        for (OpenFace& face : faces) {
            if (face.ft != nullptr) FT_Done_Face(face.ft);
        }
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // The rasteriser's number of a face; a face FreeType refuses keeps a number with no FreeType face.
    std::uint32_t face_number(const text::FaceSource& source) {
        auto key = std::make_tuple(static_cast<const void*>(source.bytes.get()), source.index,
                                   source.wght.value_or(-1.0f));
        if (auto found = face_ids.find(key); found != face_ids.end()) return found->second;
        OpenFace face;
        face.bytes = source.bytes;
        if (library != nullptr && source.bytes && !source.bytes->empty()) {
            if (FT_New_Memory_Face(library, source.bytes->data(), FT_Long(source.bytes->size()), FT_Long(source.index),
                                   &face.ft) != 0) {
                face.ft = nullptr;
            } else if (source.wght) {
                set_weight(library, face.ft, *source.wght);
            }
        }
        const std::uint32_t number = std::uint32_t(faces.size());
        faces.push_back(std::move(face));
        face_ids.emplace(key, number);
        return number;
    }

    std::optional<GlyphBitmap> render(OpenFace& face, std::uint32_t glyph, std::int32_t size, int phase,
                                      GlyphHinting hinting) {
        FT_Face ft = face.ft;
        if (ft == nullptr) return std::nullopt;
        float strike_scale = 1;
        if (!FT_IS_SCALABLE(ft) && ft->num_fixed_sizes > 0) {
            // A bitmap-only face (colour emoji strikes): the strike nearest above the size, scaled down.
            int best = 0;
            for (int i = 0; i < ft->num_fixed_sizes; ++i) {
                const FT_Pos ppem = ft->available_sizes[i].y_ppem;
                const FT_Pos chosen = ft->available_sizes[best].y_ppem;
                bool above = ppem >= size, chosen_above = chosen >= size;
                if ((above && (!chosen_above || ppem < chosen)) || (!above && !chosen_above && ppem > chosen)) best = i;
            }
            if (face.size != -1 - best) {
                if (FT_Select_Size(ft, best) != 0) return std::nullopt;
                face.size = -1 - best;
            }
            const FT_Pos ppem = ft->available_sizes[best].y_ppem;
            if (ppem <= 0) return std::nullopt;
            strike_scale = float(size) / float(ppem);
        } else if (face.size != size) {
            if (FT_Set_Char_Size(ft, 0, size, 72, 72) != 0) return std::nullopt;
            face.size = size;
        }
        const bool color = FT_HAS_COLOR(ft);
        const bool hinted = hinting == GlyphHinting::Light;
        FT_Int32 flags = hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING;
        if (color) flags |= FT_LOAD_COLOR;
        if (FT_Load_Glyph(ft, glyph, flags) != 0) return std::nullopt;
        FT_GlyphSlot slot = ft->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // The pen's fraction of a pixel, after light hinting, which snaps only vertically.
            FT_Outline_Translate(&slot->outline, FT_Pos(phase * 64 / kGlyphPhases), 0);
        }
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, hinted ? FT_RENDER_MODE_LIGHT : FT_RENDER_MODE_NORMAL) != 0) {
            return std::nullopt;
        }
        GlyphBitmap out;
        out.image = picture_of(slot->bitmap);
        if (out.image.isNull()) return std::nullopt;
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        out.color = slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
        if (out.color && strike_scale <= 1) {
            // A strike no smaller than the size is scaled to it and moved by the pen's phase once here,
            // rather than filtered on every draw.
            out.image = scaled_strike(out.image, strike_scale, float(phase) / kGlyphPhases, out.left, out.top);
            if (out.image.isNull()) return std::nullopt;
            strike_scale = 1;
        }
        out.scale = strike_scale;
        return out;
    }
};

GlyphRasteriser::GlyphRasteriser() : impl_(std::make_unique<Impl>()) {}
GlyphRasteriser::~GlyphRasteriser() = default;

GlyphRasteriser& GlyphRasteriser::shared() {
    static GlyphRasteriser rasteriser;
    return rasteriser;
}

std::optional<GlyphBitmap> GlyphRasteriser::glyph(const text::FaceSource& face, std::uint32_t glyph, float device_size,
                                                  int phase, GlyphHinting hinting) {
    if (!(device_size > 0) || !std::isfinite(device_size) || device_size > 4096) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    const std::int32_t size = std::max<std::int32_t>(1, std::int32_t(std::lround(device_size * 64)));
    BitmapKey key{impl_->face_number(face), glyph, size, std::clamp(phase, 0, kGlyphPhases - 1), hinting};
    if (auto found = impl_->bitmaps.find(key); found != impl_->bitmaps.end()) return found->second;
    std::optional<GlyphBitmap> made = impl_->render(impl_->faces[key.face], glyph, size, key.phase, hinting);
    const std::size_t bytes = made ? std::size_t(made->image.sizeInBytes()) + 64 : 64;
    if (impl_->bytes + bytes > kBitmapBudget) {
        impl_->bitmaps.clear();
        impl_->bytes = 0;
    }
    impl_->bytes += bytes;
    impl_->bitmaps.emplace(key, made);
    return made;
}

std::size_t GlyphRasteriser::cached_bytes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bytes;
}

}  // namespace olvik::paint
