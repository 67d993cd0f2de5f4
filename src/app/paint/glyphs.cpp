#include "app/paint/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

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
    bool operator==(const BitmapKey&) const = default;
};

struct BitmapKeyHash {
    std::size_t operator()(const BitmapKey& k) const {
        std::uint64_t h = (std::uint64_t(k.face) << 40) ^ (std::uint64_t(k.glyph) << 16) ^ std::uint64_t(k.phase);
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

    std::optional<GlyphBitmap> render(OpenFace& face, std::uint32_t glyph, std::int32_t size, int phase) {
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
        FT_Int32 flags = FT_LOAD_TARGET_LIGHT;
        if (color) flags |= FT_LOAD_COLOR;
        if (FT_Load_Glyph(ft, glyph, flags) != 0) return std::nullopt;
        FT_GlyphSlot slot = ft->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // The pen's fraction of a pixel, after hinting, which snaps only vertically.
            FT_Outline_Translate(&slot->outline, FT_Pos(phase * 64 / kGlyphPhases), 0);
        }
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
            return std::nullopt;
        }
        GlyphBitmap out;
        out.image = picture_of(slot->bitmap);
        if (out.image.isNull()) return std::nullopt;
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        out.color = slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
        if (out.color && strike_scale < 1) {
            // A strike larger than the size is averaged down once here rather than filtered on every draw.
            const int w = std::max(1, int(std::lround(out.image.width() * strike_scale)));
            const int h = std::max(1, int(std::lround(out.image.height() * strike_scale)));
            const float sx = float(w) / float(out.image.width()), sy = float(h) / float(out.image.height());
            out.image = out.image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            out.left = int(std::lround(float(out.left) * sx));
            out.top = int(std::lround(float(out.top) * sy));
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
                                                  int phase) {
    if (!(device_size > 0) || !std::isfinite(device_size) || device_size > 4096) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    const std::int32_t size = std::max<std::int32_t>(1, std::int32_t(std::lround(device_size * 64)));
    BitmapKey key{impl_->face_number(face), glyph, size, std::clamp(phase, 0, kGlyphPhases - 1)};
    if (auto found = impl_->bitmaps.find(key); found != impl_->bitmaps.end()) return found->second;
    std::optional<GlyphBitmap> made = impl_->render(impl_->faces[key.face], glyph, size, key.phase);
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
