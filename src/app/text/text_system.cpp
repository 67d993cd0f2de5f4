/*
 * Resolves requests for a family, weight and style to font ids, which are positions in the list of
 * opened faces, and answers questions about those faces. A request passes the last answer, the
 * cached answers, the fonts added from memory and then Fontconfig. Both kinds of match end in
 * open(), which sets up FreeType and HarfBuzz over the same bytes, or returns the id already made
 * for that source, index and axis weight. Adding fonts drops the cached answers that a new family
 * could change, while ids already given stay valid.
 */
#include "app/text/text_system.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "app/text/faces.h"
#include "app/text/font_names.h"
#include "app/text/fontconfig.h"
#include "design-core/css/value.h"

namespace olvik::text {

namespace {

constexpr FT_ULong kWeightAxis = FT_MAKE_TAG('w', 'g', 'h', 't');
constexpr float kNoVariation = std::numeric_limits<float>::quiet_NaN();
constexpr FT_UShort kUseTypoMetrics = 1u << 7;

// The `wght` axis range of a variable face, if it has one.
std::optional<std::pair<float, float>> weight_axis(FT_Library library, FT_Face face) {
    if (!FT_HAS_MULTIPLE_MASTERS(face)) return std::nullopt;
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) != 0) return std::nullopt;
    std::optional<std::pair<float, float>> range;
    for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        if (mm->axis[i].tag == kWeightAxis) {
            // FreeType gives axis limits in 16.16 fixed point: 26214400 / 65536 = 400.
            range = std::pair{static_cast<float>(mm->axis[i].minimum / 65536.0),
                              static_cast<float>(mm->axis[i].maximum / 65536.0)};
        }
    }
    FT_Done_MM_Var(library, mm);
    return range;
}

// Sets the `wght` axis of a variable face on FreeType's side (its metrics) and HarfBuzz's (its shaping).
void set_weight(FT_Library library, Face& face, float wght) {
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face.ft, &mm) == 0) {
        std::vector<FT_Fixed> coords(mm->num_axis);
        for (FT_UInt i = 0; i < mm->num_axis; ++i) {
            // FreeType takes the coordinates of all axes at once, so the axes other than `wght`
            // are filled with their defaults. The weight goes back to 16.16 fixed point: 400
            // becomes 26214400.
            coords[i] = mm->axis[i].tag == kWeightAxis ? static_cast<FT_Fixed>(std::lround(wght * 65536.0))
                                                       : mm->axis[i].def;
        }
        FT_Set_Var_Design_Coordinates(face.ft, mm->num_axis, coords.data());
        FT_Done_MM_Var(library, mm);
    }
    hb_variation_t variation{HB_TAG('w', 'g', 'h', 't'), wght};
    // HarfBuzz keeps its own variation state. Without the same weight here, advances would come
    // from another instance than FreeType's metrics.
    hb_font_set_variations(face.hb, &variation, 1);
}

// Ascender and descender as Skia reads them for Chromium: the typographic metrics when OS/2 asks for
// them (USE_TYPO_METRICS), else FreeType's choice (hhea, then OS/2), which FreeType makes for outline
// fonts only: a bitmap font (colour emoji) takes its hhea values.
void read_vertical_metrics(Face& face) {
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2));
    auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_HHEA));
    // All branches store font units with a descender that is normally negative; ascent() and
    // descent() scale them by the units per em.
    if (os2 && (os2->fsSelection & kUseTypoMetrics)) {
        face.ascender = os2->sTypoAscender;
        face.descender = os2->sTypoDescender;
    } else if (face.ft->ascender == 0 && face.ft->descender == 0 && hhea) {
        face.ascender = hhea->Ascender;
        face.descender = hhea->Descender;
    } else {
        face.ascender = face.ft->ascender;
        face.descender = face.ft->descender;
    }
}

// CSS Fonts 4 §5.2, the weight step: a rank of a face's weight (lower is nearer) for a desired weight.
std::pair<int, float> weight_rank(float desired, float weight) {
    // The first number is the tier and the second the distance within it, so a nearer weight in a
    // worse tier loses. For 700, a 900 face gets {1, 200} and beats a 600 face with {2, 100}.
    if (weight == desired) return {0, 0};
    if (desired >= 400 && desired <= 500) {
        // From 400 to 500 the search goes up to 500 first, then down, then above 500. For 400, a
        // 500 face gets {1, 100}, a 300 face {2, 100} and a 700 face {3, 300}.
        if (weight > desired && weight <= 500) return {1, weight - desired};
        if (weight < desired) return {2, desired - weight};
        return {3, weight - desired};
    }
    if (desired < 400) {
        if (weight < desired) return {1, desired - weight};
        return {2, weight - desired};
    }
    if (weight > desired) return {1, weight - desired};
    return {2, desired - weight};
}

// Installed files are keyed by their absolute path; fonts from memory by this prefix and their number.
std::string memory_source(std::size_t font) {
    return "memory:" + std::to_string(font);
}

}  // namespace

Face::~Face() {
    // This body runs before the members are destroyed, so `bytes`, which both libraries read in
    // place, is still there while their handles are released. Face 0 has no FreeType handle, hence
    // the null test.
    if (hb) hb_font_destroy(hb);
    if (ft) FT_Done_Face(ft);
}

std::optional<double> Face::strike_advance(std::uint32_t glyph, float size) const {
    // The cache keeps raw advances for the selected strike, independent of `size`, and -1 for a
    // glyph that failed to load, so neither is loaded twice.
    auto found = strike_advances.find(glyph);
    if (found == strike_advances.end()) {
        long advance = -1;  // no bitmap for the glyph: its `hmtx` advance stands
        if (FT_Load_Glyph(ft, glyph, FT_LOAD_DEFAULT | FT_LOAD_BITMAP_METRICS_ONLY) == 0) {
            advance = ft->glyph->metrics.horiAdvance;
        }
        found = strike_advances.emplace(glyph, advance).first;
    }
    if (found->second < 0) return std::nullopt;
    // The advance is in 1/64 pixel at the strike's size and is scaled to the asked one: 7680 / 64
    // = 120 pixels in a 100-pixel strike gives 24 at size 20. This divides by `strike_ppem`, so
    // the face needs a strike selected in open().
    return found->second / 64.0 * size / strike_ppem;
}

// FreeType's error header is included a second time inside the function, with its macros defined
// so that it expands into the rows of a table. Its include guard has to be undefined first, or the
// header would expand to nothing. The last row has a null message, which the loop skips.
std::string freetype_error(FT_Error error) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
    { 0, nullptr }        \
    }                     \
    ;
    static const struct {
        int code;
        const char* message;
    } kErrors[] =
#include FT_ERRORS_H
        for (const auto& e : kErrors) {
        if (e.message && e.code == error) return e.message;
    }
    return "FreeType error " + std::to_string(error);
}

// Null and empty lists are equal here, since both become empty spans. Family names compare with
// their case, unlike the search among memory fonts.
bool operator==(const FontDescription& a, const FontDescription& b) {
    auto features = [](const FontDescription& d) {
        return d.features ? std::span<const design_core::FontFeature>(*d.features)
                          : std::span<const design_core::FontFeature>();
    };
    auto fallbacks = [](const FontDescription& d) {
        return d.fallbacks ? std::span<const std::string>(*d.fallbacks) : std::span<const std::string>();
    };
    auto fa = features(a), fb = features(b);
    auto la = fallbacks(a), lb = fallbacks(b);
    return a.family_name() == b.family_name() && a.weight == b.weight && a.style == b.style &&
           std::equal(fa.begin(), fa.end(), fb.begin(), fb.end()) &&
           std::equal(la.begin(), la.end(), lb.begin(), lb.end());
}

FontDescription font_description(std::string_view family, float weight, FontStyle style) {
    FontDescription d;
    d.family = design_core::Shared<std::string>::make(family);
    d.weight = weight;
    d.style = style;
    return d;
}

TextSystem::Impl::Impl() {
    FT_Init_FreeType(&library);
    // Id 0 is the face of last resort: no glyphs, no metrics, for a machine without any font.
    auto none = std::make_unique<Face>();
    // HarfBuzz's empty font is a shared inert object, so the destructor may pass it to
    // hb_font_destroy like any other. `ft` and `bytes` stay null, which is how description() and
    // face_source() recognise this face.
    none->hb = hb_font_get_empty();
    faces.push_back(std::move(none));
}

TextSystem::Impl::~Impl() {
    if (buffer) hb_buffer_destroy(buffer);
    if (graphemes) ubrk_close(graphemes);
    fallback_lists.clear();
    // Faces must go before the library: FT_Done_FreeType also frees the faces still open, and
    // their destructors would then free them again.
    faces.clear();
    FT_Done_FreeType(library);
}

FontBytes TextSystem::Impl::read(const std::string& path) {
    // Faces from one file share a single copy of its bytes. Failed reads return null and are not
    // stored here, so a later call tries the file again.
    if (auto found = files.find(path); found != files.end()) return found->second;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size < 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    FontBytes shared = FontBytes::make(std::move(bytes));
    files.emplace(path, shared);
    return shared;
}

std::optional<FontId> TextSystem::Impl::open(const std::string& source, FontBytes bytes, std::uint32_t index,
                                             std::optional<float> wght, std::string family, float weight,
                                             FontStyle style) {
    // Family, weight and style are not part of the key: they only describe the face when it is
    // first made. Two requests that clamp to the same axis value therefore share one id.
    auto key = std::make_tuple(source, index, wght.value_or(kNoVariation));
    // NaN never equals itself: static faces are keyed by a fixed bit pattern instead.
    if (!wght) std::get<2>(key) = -1;
    // This comes before the test for null bytes, so a face already open is found even if its file
    // can no longer be read.
    if (auto found = by_face.find(key); found != by_face.end()) return found->second;
    if (!bytes) return std::nullopt;
    auto face = std::make_unique<Face>();
    // FreeType and the read-only HarfBuzz blob both use this memory without copying it, so the
    // face has to hold a reference for as long as it lives.
    face->bytes = bytes;
    face->index = index;
    if (!source.starts_with("memory:")) face->file = source;
    if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()),
                           static_cast<FT_Long>(index), &face->ft) != 0) {
        return std::nullopt;
    }
    hb_blob_t* blob =
        hb_blob_create(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // The low 16 bits choose the face in a collection and the high bits a named instance counted
    // from 1. FreeType takes the whole number, HarfBuzz the parts: 0x30001 is face 1 with instance
    // 3, which HarfBuzz counts as 2.
    hb_face_t* hb_face = hb_face_create(blob, index & 0xFFFF);
    // The HarfBuzz face holds its own reference to the blob, and the font one to the face, so the
    // local references can be dropped here and below.
    hb_blob_destroy(blob);
    face->hb = hb_font_create(hb_face);
    // The `head` table's units per em (FreeType reports none for bitmap fonts such as colour emoji).
    face->upem = static_cast<float>(hb_face_get_upem(hb_face));
    hb_face_destroy(hb_face);
    hb_ot_font_set_funcs(face->hb);
    if (index >> 16) hb_font_set_var_named_instance(face->hb, (index >> 16) - 1);
    if (wght) {
        set_weight(library, *face, *wght);
        face->wght = wght;
        // The description then reports the weight really drawn, not the one the file declares.
        weight = *wght;
    }
    face->description = font_description(family, weight, style);
    face->color = FT_HAS_COLOR(face->ft);
    if (!FT_IS_SCALABLE(face->ft) && face->ft->num_fixed_sizes > 0) {
        // The largest strike, as Skia chooses for every size above it (colour emoji fonts have one).
        int chosen = 0;
        for (int i = 1; i < face->ft->num_fixed_sizes; ++i) {
            if (face->ft->available_sizes[i].x_ppem > face->ft->available_sizes[chosen].x_ppem) chosen = i;
        }
        // `x_ppem` is in 1/64 pixel: 6976 / 64 = 109. The strike size is recorded only if FreeType
        // accepts the selection.
        if (FT_Select_Size(face->ft, chosen) == 0)
            face->strike_ppem = face->ft->available_sizes[chosen].x_ppem / 64.0f;
    }
    read_vertical_metrics(*face);
    // The id is the position the face is about to take, so faces may be appended but never removed
    // or reordered.
    FontId id = static_cast<FontId>(faces.size());
    faces.push_back(std::move(face));
    by_face.emplace(key, id);
    return id;
}

std::vector<const MemoryFace*> TextSystem::Impl::memory_faces(std::string_view family, float weight,
                                                              bool italic) const {
    using Ranked = std::pair<std::tuple<bool, std::pair<int, float>>, const MemoryFace*>;
    std::vector<Ranked> ranked;
    FontStyle wanted = italic ? FontStyle::Italic : FontStyle::Normal;
    for (const MemoryFace& face : memory) {
        if (!design_core::ascii_iequals(face.family, family)) continue;
        // A variable face competes with the closest weight its axis reaches: with an axis of 200
        // to 800 and 900 asked, it ranks as an 800 face.
        float nearest = face.weight_axis
                            ? std::clamp(weight, face.weight_axis->first, face.weight_axis->second)
                            : face.weight;
        // Style is compared before weight, so for an italic 700 an italic 400 beats an upright
        // 700. The pointers lead into `memory` and do not survive a call of add_fonts().
        ranked.push_back({std::make_tuple(face.style != wanted, weight_rank(weight, nearest)), &face});
    }
    // The stable sort leaves equally ranked faces in the order they were added, so the earlier one
    // wins.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.first < b.first; });
    std::vector<const MemoryFace*> out;
    out.reserve(ranked.size());
    for (const Ranked& r : ranked) out.push_back(r.second);
    return out;
}

std::optional<FontId> TextSystem::Impl::open_memory(const MemoryFace& face, float weight) {
    std::optional<float> wght;
    // The same clamp as in the ranking. A static face ignores the asked weight and opens with its
    // own.
    if (face.weight_axis) wght = std::clamp(weight, face.weight_axis->first, face.weight_axis->second);
    return open(memory_source(face.font), face.bytes, face.index, wght, face.family, face.weight, face.style);
}

std::optional<FontId> TextSystem::Impl::memory_match(std::string_view family, float weight, bool italic) {
    std::vector<const MemoryFace*> faces = memory_faces(family, weight, italic);
    if (faces.empty()) return std::nullopt;
    return open_memory(*faces.front(), weight);
}

std::optional<FontId> TextSystem::Impl::fontconfig_match(std::string_view family, float weight, bool italic) {
    std::string name(family == ".SystemUIFont" ? "system-ui" : family);
    FcPattern* match = fontconfig::font_match(name, weight, italic);
    if (!match) return std::nullopt;
    // The strings are copied out here because the pattern that owns them is destroyed before they
    // are used.
    std::optional<std::string> file = fontconfig::string(match, FC_FILE);
    std::optional<std::string> matched_family = fontconfig::string(match, FC_FAMILY);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index < 0) index = 0;
    // These starting values stand when the pattern lacks the property: regular weight, upright and
    // not variable.
    double fc_weight = FC_WEIGHT_REGULAR;
    FcPatternGetDouble(match, FC_WEIGHT, 0, &fc_weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcBool variable = FcFalse;
    FcPatternGetBool(match, FC_VARIABLE, 0, &variable);
    FcPatternDestroy(match);
    if (!file) return std::nullopt;
    FontBytes bytes = read(*file);
    std::optional<float> wght;
    // An index with high bits already names an instance, whose weight is fixed, so no axis value
    // is set for it.
    if (variable && (static_cast<std::uint32_t>(index) >> 16) == 0) {
        // The whole variable face: the asked weight, within the axis.
        FT_Face probe = nullptr;
        // The axis range is needed before open(), because the clamped weight is part of its key.
        // If the probe fails, `wght` stays empty and the face is opened without an axis value.
        if (bytes && FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), index,
                                        &probe) == 0) {
            if (auto axis = weight_axis(library, probe)) wght = std::clamp(weight, axis->first, axis->second);
            FT_Done_Face(probe);
        }
    }
    // Fontconfig has its own weight scale, where regular is 80 and bold 200; the conversion gives
    // 400 and 700. Oblique slants count as italic.
    return open(*file, bytes, static_cast<std::uint32_t>(index), wght, matched_family.value_or(""),
                static_cast<float>(FcWeightToOpenTypeDouble(fc_weight)),
                slant == FC_SLANT_ROMAN ? FontStyle::Normal : FontStyle::Italic);
}

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here because the header only declares Impl, and deleting it needs the complete type.
TextSystem::~TextSystem() = default;

namespace {

// Every family name of every installed face, sorted, each once. Fontconfig's list of installed fonts
// is read once per process, so this does not change while the program runs.
std::vector<std::string> fontconfig_family_names() {
    std::set<std::string> names;
    // An empty pattern matches every font, and the object set limits the result to family names.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            // A face can carry several family names, for example in different languages; the loop
            // ends at the first missing value.
            for (int v = 0;; ++v) {
                std::optional<std::string> name = fontconfig::string(set->fonts[i], FC_FAMILY, v);
                if (!name) break;
                names.insert(std::move(*name));
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace

std::vector<std::string> TextSystem::all_font_names() const {
    // Only the installed names are kept. Names from memory are added on each call, so add_fonts()
    // need not reset this list.
    if (!impl_->fontconfig_families) impl_->fontconfig_families = fontconfig_family_names();
    const std::vector<std::string>& installed = *impl_->fontconfig_families;
    std::vector<std::string> out = installed;
    // Views of the kept list and of the faces, not of `out`, which moves as it grows.
    std::set<std::string_view> names(installed.begin(), installed.end());
    for (const MemoryFace& face : impl_->memory) {
        if (names.insert(face.family).second) out.push_back(face.family);
    }
    return out;
}

FontId TextSystem::font_id(const FontDescription& description) {
    const FontDescription& last = impl_->last_request;
    // Repeats of the last request skip building a key with a copied string. Features and fallbacks
    // are left out because they do not affect which face is chosen. A null family never matches
    // here and goes to face_for().
    if (last.family && description.family && description.weight == last.weight &&
        description.style == last.style &&
        (description.family.same(last.family) || *description.family == *last.family)) {
        return impl_->last_answer;
    }
    FontId answer = impl_->face_for(description.family_name(), description.weight,
                                    description.style == FontStyle::Italic);
    impl_->last_request = description;
    impl_->last_answer = answer;
    return answer;
}

FontId TextSystem::Impl::face_for(std::string_view family, float weight, bool italic) {
    auto request = std::make_tuple(std::string(family), weight, italic);
    if (auto found = by_request.find(request); found != by_request.end()) return found->second;
    std::optional<FontId> id = memory_match(family, weight, italic);
    if (!id) {
        // Fontconfig's answers, failures included, are kept apart from `by_request`: they do not
        // depend on memory fonts, so they survive add_fonts() and only the memory search is
        // repeated.
        auto [slot, made] = fontconfig_answers.try_emplace(request);
        if (made) slot->second = fontconfig_match(family, weight, italic);
        id = slot->second;
    }
    // Without a match the answer is id 0, the face without glyphs.
    FontId answer = id.value_or(0);
    by_request.emplace(std::move(request), answer);
    return answer;
}

std::optional<FontDescription> TextSystem::description(FontId id) const {
    const Face* face = impl_->face(id);
    if (!face || !face->ft) return std::nullopt;
    return face->description;
}

float TextSystem::ascent(FontId id, float size) const {
    const Face* face = impl_->face(id);
    // Font units become pixels: an ascender of 1536 with 2048 units per em gives 12 at size 16.
    return face ? face->ascender * size / face->upem : 0;
}

float TextSystem::descent(FontId id, float size) const {
    const Face* face = impl_->face(id);
    return face ? face->descender * size / face->upem : 0;
}

design_core::Result<design_core::Unit, std::string> TextSystem::add_fonts(std::vector<FontBytes> fonts) {
    // Faces gather here and reach `memory` only after every file has passed, so an early return
    // leaves the system unchanged.
    std::vector<MemoryFace> added;
    for (std::size_t f = 0; f < fonts.size(); ++f) {
        const FontBytes& bytes = fonts[f];
        if (!bytes) return design_core::err(std::string("no font data"));
        // The number of faces is known only once the first is open: for a collection of three,
        // index 0 raises the count to 3 and the loop goes on with 1 and 2.
        FT_Long count = 1;
        for (FT_Long index = 0; index < count; ++index) {
            FT_Face face = nullptr;
            FT_Error error = FT_New_Memory_Face(impl_->library, bytes->data(),
                                                static_cast<FT_Long>(bytes->size()), index, &face);
            if (error != 0) return design_core::err(freetype_error(error));
            count = face->num_faces;
            MemoryFace memory_face;
            // Numbers continue across calls: after two fonts, the first file of the next call is
            // 2. A reused number would make open() return an older font's face.
            memory_face.font = impl_->memory_fonts + f;
            memory_face.bytes = bytes;
            memory_face.index = static_cast<std::uint32_t>(index);
            std::optional<std::string> name = own_family_name(face);
            if (!name && face->family_name) name = face->family_name;
            auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            // The declared weight class wins, then the bold flag; otherwise the weight MemoryFace
            // starts with remains.
            if (os2 && os2->usWeightClass > 0)
                memory_face.weight = os2->usWeightClass;
            else if (face->style_flags & FT_STYLE_FLAG_BOLD)
                memory_face.weight = 700;
            memory_face.style =
                (face->style_flags & FT_STYLE_FLAG_ITALIC) ? FontStyle::Italic : FontStyle::Normal;
            memory_face.weight_axis = weight_axis(impl_->library, face);
            // Closed once nothing more is read from it, and before the name check, so that error
            // return leaves no face open.
            FT_Done_Face(face);
            if (!name || name->empty()) return design_core::err(std::string("the font has no family name"));
            memory_face.family = std::move(*name);
            added.push_back(std::move(memory_face));
        }
    }
    impl_->memory_fonts += fonts.size();
    impl_->memory.insert(impl_->memory.end(), added.begin(), added.end());
    // A family may now resolve to an added face.
    impl_->by_request.clear();
    // The reset leaves a null family, which the shortcut in font_id() never accepts.
    impl_->last_request = FontDescription();
    return design_core::Unit{};
}

std::optional<FaceSource> TextSystem::face_source(FontId id) const {
    const Face* face = impl_->face(id);
    // Id 0 has no bytes and so no source. For other faces the index still carries any named
    // instance in its high bits.
    if (!face || !face->bytes) return std::nullopt;
    return FaceSource{face->bytes, face->index, face->file, face->wght};
}

}  // namespace olvik::text
