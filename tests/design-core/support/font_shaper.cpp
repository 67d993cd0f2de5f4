#include "font_shaper.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>
#include <hb-ot.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

#include "design-core/compute/text_extras.h"
#include "design-core/css/value.h"
#include "design-core/style/style.h"

namespace design_core::testing {

namespace {

struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;  // scaled to the face's units per em
    float upem = 1000;
    float ascender = 0;   // font units, positive above the baseline
    float descender = 0;  // font units, positive below the baseline
    float line_gap = 0;
    float x_height = 0;
    std::uint32_t id = 0;
};

std::string not_installed(std::string_view family) {
    return "font '" + std::string(family) + "' is not installed";
}

// A test that asks to measure with a font the machine lacks is set up wrongly: it stops here rather
// than measure with a substitute.
[[noreturn]] void refuse(std::string_view family) {
    std::fprintf(stderr, "%s\n", not_installed(family).c_str());
    std::abort();
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

struct FontShaper::Impl {
    bool keep_shapes = true;
    FcConfig* config = nullptr;
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces;
    std::map<std::tuple<std::string, std::uint16_t, bool>, Face*> by_request;
    std::unordered_map<std::string, Shared<ShapedParagraph>> shapes;
    std::size_t made = 0;

    Impl() {
        config = FcInitLoadConfigAndFonts();
        FT_Init_FreeType(&library);
    }
    ~Impl() {
        for (auto& [key, face] : faces) {
            hb_font_destroy(face->hb);
            FT_Done_Face(face->ft);
        }
        FT_Done_FreeType(library);
        FcConfigDestroy(config);
    }

    Result<FontFile, std::string> find(std::string_view family, std::uint16_t weight, bool italic) {
        std::string name(family);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        FontFile file;
        bool same_family = false;
        if (match) {
            FcChar8* value = nullptr;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
                if (lower(reinterpret_cast<const char*>(value)) == lower(name)) {
                    same_family = true;
                    file.family = reinterpret_cast<const char*>(value);
                }
            }
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                file.path = reinterpret_cast<const char*>(path);
            }
            FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
            FcPatternDestroy(match);
        }
        if (!same_family || file.path.empty()) return err(not_installed(family));
        return file;
    }

    Face& face_for(const TextStyle& style) {
        auto families = style.families();
        if (families.empty()) refuse("");
        auto request = std::make_tuple(families[0], style.font_weight, style.italic());
        if (auto it = by_request.find(request); it != by_request.end()) return *it->second;
        auto found = find(families[0], style.font_weight, style.italic());
        if (!found) refuse(families[0]);
        const FontFile& file = found.value();
        auto& slot = faces[{file.path, file.index}];
        if (!slot) {
            auto face = std::make_unique<Face>();
            if (FT_New_Face(library, file.path.c_str(), file.index, &face->ft) != 0) {
                refuse(families[0]);
            }
            face->upem = static_cast<float>(face->ft->units_per_EM);
            face->ascender = static_cast<float>(face->ft->ascender);
            face->descender = static_cast<float>(-face->ft->descender);
            face->line_gap = static_cast<float>(face->ft->height - (face->ft->ascender - face->ft->descender));
            if (face->line_gap < 0) face->line_gap = 0;
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
            if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sxHeight > 0) {
                face->x_height = static_cast<float>(os2->sxHeight);
            } else {
                face->x_height = face->upem / 2;
            }
            face->hb = hb_ft_font_create_referenced(face->ft);
            // Unhinted outlines in font units: HarfBuzz's own OpenType functions, not FreeType's
            // hinted advances.
            hb_ot_font_set_funcs(face->hb);
            hb_font_set_scale(face->hb, face->ft->units_per_EM, face->ft->units_per_EM);
            face->id = static_cast<std::uint32_t>(faces.size());
            slot = std::move(face);
        }
        by_request[request] = slot.get();
        return *slot;
    }

    static std::string key_of(std::string_view text, const TextStyle& style) {
        std::string key(text);
        key.push_back('\0');
        for (const std::string& f : style.families()) {
            key += f;
            key.push_back('\x01');
        }
        key.push_back('\0');
        auto bits = std::bit_cast<std::uint32_t>(style.font_size);
        key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        key.append(reinterpret_cast<const char*>(&style.font_weight), sizeof style.font_weight);
        key.push_back(style.italic() ? 'i' : 'n');
        for (const FontFeature& f : style.text_extras().feature_list()) {
            key += f.tag;
            key.append(reinterpret_cast<const char*>(&f.value), sizeof f.value);
        }
        return key;
    }

    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) {
        std::string key;
        if (keep_shapes) {
            key = key_of(text, style);
            if (auto it = shapes.find(key); it != shapes.end()) return it->second;
        }
        Face& face = face_for(style);
        ++made;
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        std::vector<hb_feature_t> features;
        for (const FontFeature& f : style.text_extras().feature_list()) {
            hb_feature_t feature;
            feature.tag = HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]);
            feature.value = f.value;
            feature.start = HB_FEATURE_GLOBAL_START;
            feature.end = HB_FEATURE_GLOBAL_END;
            features.push_back(feature);
        }
        hb_shape(face.hb, buffer, features.data(), static_cast<unsigned>(features.size()));
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        const double scale = static_cast<double>(style.font_size) / face.upem;
        ShapedParagraph p;
        p.glyphs.reserve(count);
        std::int64_t pen_x = 0;
        std::int64_t pen_y = 0;
        for (unsigned i = 0; i < count; ++i) {
            PlacedGlyph g;
            g.index = infos[i].cluster;
            g.font = face.id;
            g.glyph = infos[i].codepoint;
            g.x = static_cast<float>(static_cast<double>(pen_x + pos[i].x_offset) * scale);
            g.y = static_cast<float>(static_cast<double>(-(pen_y + pos[i].y_offset)) * scale);
            p.glyphs.push_back(g);
            pen_x += pos[i].x_advance;
            pen_y += pos[i].y_advance;
        }
        hb_buffer_destroy(buffer);
        float width = static_cast<float>(static_cast<double>(pen_x) * scale);
        p.positions = cluster_positions(p.glyphs, text.size(), width);
        p.rtl = glyphs_rtl(p.glyphs);
        auto shared = Shared<ShapedParagraph>::make(std::move(p));
        if (keep_shapes) shapes.emplace(std::move(key), shared);
        return shared;
    }

    FontMetrics metrics(const TextStyle& style) {
        Face& face = face_for(style);
        const float scale = style.font_size / face.upem;
        return FontMetrics{face.ascender * scale, face.descender * scale, face.line_gap * scale,
                           face.x_height * scale, false};
    }
};

FontShaper::FontShaper(bool keep_shapes) : impl_(std::make_unique<Impl>()) { impl_->keep_shapes = keep_shapes; }
FontShaper::~FontShaper() = default;

Shared<ShapedParagraph> FontShaper::shape(std::string_view text, const TextStyle& style) {
    return impl_->shape(text, style);
}
FontMetrics FontShaper::metrics(const TextStyle& style) { return impl_->metrics(style); }
Result<FontFile, std::string> FontShaper::find(std::string_view family, std::uint16_t weight, bool italic) {
    return impl_->find(family, weight, italic);
}
std::size_t FontShaper::shapes_made() const { return impl_->made; }

TextStyle font_style(std::string_view family, float size, std::uint16_t weight, bool italic,
                     std::string_view feature_settings) {
    TextStyle style;
    style.font_family = Shared<FontFamily>::make(FontFamily{{std::string(family)}});
    style.font_size = size;
    style.font_weight = weight;
    style.font_style = italic ? FontStyle::Italic : FontStyle::Normal;
    if (!feature_settings.empty()) {
        Style declared;
        declared.set_extra("font-feature-settings", feature_settings);
        style.extras = text_extras(declared, true, TextExtras::shared_default(), LengthContext{0, 0, size, 16});
    }
    return style;
}

}  // namespace design_core::testing
