/*
 * Shapes and measures text with real font files. A style is first resolved to a loaded face,
 * through Fontconfig and FreeType, and the text is then cut into runs that HarfBuzz shapes one by
 * one into a single paragraph. Faces work in font units throughout, so one loaded face serves
 * every size, and pixels appear only when results are written out. The implementation object owns
 * the libraries, the faces and the kept paragraphs until it is destroyed; its maps are changed
 * without locking, so one shaper must not be used from several threads at once.
 */
#include "font_shaper.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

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

// A stretch of the text of one script (UAX #24) and one direction, shaped as one HarfBuzz item.
struct ScriptRun {
    std::size_t begin = 0;  // byte offsets
    std::size_t end = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    bool rtl = false;
};

// The text cut where the script or the direction changes, as the application's line layout cuts its
// items. Common and Inherited characters take the script before them (at the start, the first one after
// them). Directions are those of a left-to-right paragraph, simplified from UAX #9: characters of a
// right-to-left script are right to left, marks follow their base, and other characters are right to
// left only between two right-to-left characters.
std::vector<ScriptRun> script_runs(std::string_view text) {
    enum Strong { Ltr, Rtl, Neutral, Mark };
    struct Char {
        std::size_t begin, end;
        hb_script_t script;
        Strong strong;
    };
    std::vector<Char> chars;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    // decode_utf8 moves pos past the character it reads, so at and pos bound that character's
    // bytes.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        const hb_script_t script = hb_unicode_script(unicode, decode_utf8(text, pos));
        // Common and unknown scripts also pass through here, so the two checks below must come
        // after this line to override it.
        Strong strong = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL ? Rtl : Ltr;
        if (script == HB_SCRIPT_INHERITED) strong = Mark;
        if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_UNKNOWN) strong = Neutral;
        chars.push_back({at, pos, script, strong});
    }
    // Look ahead for the first real script, so that leading punctuation joins the run that follows
    // instead of forming a Common run of its own. Text without any such script stays Common.
    hb_script_t script = HB_SCRIPT_COMMON;
    for (const Char& c : chars) {
        if (c.strong == Ltr || c.strong == Rtl) {
            script = c.script;
            break;
        }
    }
    std::vector<ScriptRun> runs;
    Strong previous = Ltr;  // the paragraph's direction
    // Script and direction are settled separately, and a change in either starts a new run. An
    // opening parenthesis before a Hebrew word takes the Hebrew script but stays left to right,
    // because the paragraph direction precedes it, so the two form two runs.
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const Char& c = chars[i];
        bool rtl = c.strong == Rtl;
        if (c.strong == Ltr || c.strong == Rtl) {
            script = c.script;
            previous = c.strong;
        } else if (c.strong == Mark) {
            // The run at the back still ends with the preceding character, so its direction is
            // that of the base. A mark at the start of the text has no base and is left to right.
            rtl = !runs.empty() && runs.back().rtl;
        } else {
            // The end of the text counts as left to right, so a space between two Hebrew words
            // joins their run while a trailing space does not. Marks and other neutrals are
            // skipped in the search.
            Strong next = Ltr;
            for (std::size_t j = i + 1; j < chars.size(); ++j) {
                if (chars[j].strong == Ltr || chars[j].strong == Rtl) {
                    next = chars[j].strong;
                    break;
                }
            }
            rtl = previous == Rtl && next == Rtl;
        }
        // The characters are visited in order without gaps, so extending the end is enough and the
        // runs together cover the whole text.
        if (!runs.empty() && runs.back().script == script && runs.back().rtl == rtl) {
            runs.back().end = c.end;
        } else {
            runs.push_back({c.begin, c.end, script, rtl});
        }
    }
    return runs;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// State behind the shaper: faces owns each loaded font under its file and index, and by_request
// points into it for a family, weight and slant. Nothing is erased from faces, and each face sits
// in its own allocation, so those pointers stay valid as the maps grow.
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
            // The HarfBuzz font holds its own reference to the FreeType face, so both must be
            // released, and before the library that the faces belong to.
            hb_font_destroy(face->hb);
            FT_Done_Face(face->ft);
        }
        FT_Done_FreeType(library);
        FcConfigDestroy(config);
    }

    // Fontconfig answers with its nearest font even when the family is missing, so the match has
    // to be compared with the name asked for. Weight and slant only steer the choice and are not
    // checked afterwards.
    Result<FontFile, std::string> find(std::string_view family, std::uint16_t weight, bool italic) {
        std::string name(family);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Both substitutions have to run before matching: they apply the configuration's rules and
        // fill in the properties the pattern leaves open.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        FontFile file;
        bool same_family = false;
        if (match) {
            FcChar8* value = nullptr;
            // A font can carry several family names, for example in different languages, so each
            // is compared, ignoring ASCII case.
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
                if (lower(reinterpret_cast<const char*>(value)) == lower(name)) {
                    same_family = true;
                    file.family = reinterpret_cast<const char*>(value);
                }
            }
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
                // The strings belong to the match, so they are copied before the pattern is
                // destroyed.
                file.path = reinterpret_cast<const char*>(path);
            }
            FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
            FcPatternDestroy(match);
        }
        if (!same_family || file.path.empty()) return err(not_installed(family));
        return file;
    }

    // Resolves a style to its face in two steps: by request, then by file. Two requests that
    // Fontconfig answers with the same file and index share one face, which is loaded once. Only
    // the first family is considered.
    Face& face_for(const TextStyle& style) {
        auto families = style.families();
        if (families.empty()) refuse("");
        auto request = std::make_tuple(families[0], style.font_weight, style.italic());
        if (auto it = by_request.find(request); it != by_request.end()) return *it->second;
        auto found = find(families[0], style.font_weight, style.italic());
        if (!found) refuse(families[0]);
        const FontFile& file = found.value();
        // This inserts an empty slot when the file is new, so the map has already grown when the
        // id is taken from its size below: the first face gets id 1, the second 2.
        auto& slot = faces[{file.path, file.index}];
        if (!slot) {
            auto face = std::make_unique<Face>();
            if (FT_New_Face(library, file.path.c_str(), file.index, &face->ft) != 0) {
                refuse(families[0]);
            }
            face->upem = static_cast<float>(face->ft->units_per_EM);
            face->ascender = static_cast<float>(face->ft->ascender);
            // FreeType gives the descender as negative below the baseline. With ascender 800,
            // descender -200 and height 1100, the stored descender is 200 and the line gap is 1100
            // - 1000 = 100.
            face->descender = static_cast<float>(-face->ft->descender);
            face->line_gap =
                static_cast<float>(face->ft->height - (face->ft->ascender - face->ft->descender));
            if (face->line_gap < 0) face->line_gap = 0;
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
            // FreeType marks a missing OS/2 table with version 0xFFFF, and the x-height field
            // exists only from version 2 on. Without a usable value, half an em stands in.
            if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sxHeight > 0) {
                face->x_height = static_cast<float>(os2->sxHeight);
            } else {
                face->x_height = face->upem / 2;
            }
            face->hb = hb_ft_font_create_referenced(face->ft);
            // Unhinted outlines in font units: HarfBuzz's own OpenType functions, not FreeType's
            // hinted advances.
            hb_ot_font_set_funcs(face->hb);
            // With the scale equal to the units per em, HarfBuzz answers in font units, which
            // shape converts to pixels itself.
            hb_font_set_scale(face->hb, face->ft->units_per_EM, face->ft->units_per_EM);
            face->id = static_cast<std::uint32_t>(faces.size());
            slot = std::move(face);
        }
        by_request[request] = slot.get();
        return *slot;
    }

    // Builds the key for kept paragraphs from what shaping depends on. An input that changes the
    // glyphs but is left out here would make shape return a paragraph made for another style.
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
        // Only whether spacing is present matters, since it just switches ligatures off; 1px and
        // 2px spacing therefore share a paragraph.
        key.push_back(style.letter_spacing != 0 ? 's' : '-');
        // Tag and value follow each other without a separator, which is unambiguous as long as
        // each tag has four bytes; add_feature reads four as well.
        for (const FontFeature& f : style.text_extras().feature_list()) {
            key += f.tag;
            key.append(reinterpret_cast<const char*>(&f.value), sizeof f.value);
        }
        return key;
    }

    // Looks for a kept paragraph first, and otherwise shapes each run and appends its glyphs at a
    // shared pen. Letter spacing is not added to the advances here. Empty text has no runs, so it
    // gives no glyphs and a width of 0.
    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) {
        std::string key;
        if (keep_shapes) {
            key = key_of(text, style);
            if (auto it = shapes.find(key); it != shapes.end()) return it->second;
        }
        Face& face = face_for(style);
        ++made;
        std::vector<hb_feature_t> features;
        auto add_feature = [&](std::string_view tag, std::uint32_t value) {
            features.push_back({HB_TAG(tag[0], tag[1], tag[2], tag[3]), value, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END});
        };
        // Letter spacing turns the optional ligatures off, ahead of the style's own features (CSS Text 3
        // §8.2), as the application's shaper does.
        if (style.letter_spacing != 0) {
            // HarfBuzz lets a later entry win over an earlier one with the same tag, so a style
            // that sets "liga" itself still gets its ligatures.
            for (std::string_view tag : {"liga", "clig", "dlig", "hlig"}) add_feature(tag, 0);
        }
        for (const FontFeature& f : style.text_extras().feature_list()) add_feature(f.tag, f.value);
        // Pixels per font unit: at 16px with 1000 units per em this is 0.016, so an advance of 500
        // units becomes 8px.
        const double scale = static_cast<double>(style.font_size) / face.upem;
        ShapedParagraph p;
        // The pen stays in whole font units across the runs and is scaled only on output, so
        // rounding errors do not add up along the line.
        std::int64_t pen_x = 0;
        std::int64_t pen_y = 0;
        hb_buffer_t* buffer = hb_buffer_create();
        // Each script run is shaped on its own, in its script's direction, with the whole text as context;
        // runs follow one another in text order (no bidirectional reordering between runs).
        for (const ScriptRun& run : script_runs(text)) {
            // The buffer is reused, so the previous run's glyphs must go before new text is added.
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                               static_cast<unsigned>(run.begin), static_cast<int>(run.end - run.begin));
            hb_buffer_set_script(buffer, run.script);
            hb_buffer_set_direction(buffer, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_language(buffer, hb_language_get_default());
            hb_shape(face.hb, buffer, features.data(), static_cast<unsigned>(features.size()));
            unsigned count = 0;
            hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                PlacedGlyph g;
                // The cluster is a byte offset into the whole text, not into the run, because the
                // full text was passed in together with the run's range.
                g.index = infos[i].cluster;
                g.font = face.id;
                g.glyph = infos[i].codepoint;
                g.x = static_cast<float>(static_cast<double>(pen_x + pos[i].x_offset) * scale);
                // HarfBuzz's y axis points up, and the sign is turned so that y grows downwards.
                g.y = static_cast<float>(static_cast<double>(-(pen_y + pos[i].y_offset)) * scale);
                p.glyphs.push_back(g);
                pen_x += pos[i].x_advance;
                pen_y += pos[i].y_advance;
            }
        }
        hb_buffer_destroy(buffer);
        float width = static_cast<float>(static_cast<double>(pen_x) * scale);
        // This and the direction below read p.glyphs, so they must come before the paragraph is
        // moved into its shared holder.
        p.positions = cluster_positions(p.glyphs, text.size(), width);
        p.rtl = glyphs_rtl(p.glyphs);
        auto shared = Shared<ShapedParagraph>::make(std::move(p));
        if (keep_shapes) shapes.emplace(std::move(key), shared);
        return shared;
    }

    // Scales the face's values to the style's size: an ascender of 800 in a 1000-unit face at 16px
    // gives 12.8px.
    FontMetrics metrics(const TextStyle& style) {
        Face& face = face_for(style);
        const float scale = style.font_size / face.upem;
        return FontMetrics{face.ascender * scale, face.descender * scale, face.line_gap * scale,
                           face.x_height * scale, false};
    }
};

FontShaper::FontShaper(bool keep_shapes) : impl_(std::make_unique<Impl>()) {
    impl_->keep_shapes = keep_shapes;
}
FontShaper::~FontShaper() = default;

Shared<ShapedParagraph> FontShaper::shape(std::string_view text, const TextStyle& style) {
    return impl_->shape(text, style);
}
FontMetrics FontShaper::metrics(const TextStyle& style) {
    return impl_->metrics(style);
}
Result<FontFile, std::string> FontShaper::find(std::string_view family, std::uint16_t weight, bool italic) {
    return impl_->find(family, weight, italic);
}
std::size_t FontShaper::shapes_made() const {
    return impl_->made;
}

std::size_t direction_runs(std::string_view text) {
    std::size_t count = 0;
    bool rtl = false;
    for (const ScriptRun& run : script_runs(text)) {
        // Counts the first run and then each change of direction, so neighbouring runs that differ
        // only in script count once. Latin, Hebrew, Latin gives 3.
        count += count == 0 || run.rtl != rtl;
        rtl = run.rtl;
    }
    // Empty text has no runs but still counts as one stretch.
    return std::max<std::size_t>(count, 1);
}

TextStyle font_style(std::string_view family, float size, std::uint16_t weight, bool italic,
                     std::string_view feature_settings) {
    TextStyle style;
    // The family is stored as a single name and is not split at commas.
    style.font_family = Shared<FontFamily>::make(FontFamily{{std::string(family)}});
    style.font_size = size;
    style.font_weight = weight;
    style.font_style = italic ? FontStyle::Italic : FontStyle::Normal;
    if (!feature_settings.empty()) {
        Style declared;
        // The setting goes through the same declared style and text_extras step as other extras,
        // so callers pass CSS syntax instead of a feature list.
        declared.set_extra("font-feature-settings", feature_settings);
        style.extras =
            text_extras(declared, true, TextExtras::shared_default(), LengthContext{0, 0, size, 16});
    }
    return style;
}

}  // namespace design_core::testing
