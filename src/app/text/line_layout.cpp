// The text system's one-line layout: bidi levels, items by script, level and run, font fallback per
// grapheme cluster, HarfBuzz shaping and visual order.
#include <fribidi.h>
#include <hb-ot.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>

#include "app/text/faces.h"
#include "app/text/fontconfig.h"
#include "design-core/css/value.h"

namespace olvik::text {

namespace {

using Char = LineScratch::Char;
using Segment = LineScratch::Segment;

void decode(std::string_view text, std::vector<Char>& chars) {
    chars.clear();
    chars.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t at = pos;
        chars.push_back({design_core::decode_utf8(text, pos), at});
    }
}

bool all_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Can the character take a right-to-left level (a strong R or AL, or an explicit direction control)?
bool may_be_rtl(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// A character that is a grapheme cluster of its own whatever surrounds it (UAX #29: no Extend,
// SpacingMark, Prepend, ZWJ, Regional_Indicator, Hangul or CR/LF pairing), in the blocks of European
// text.
bool stands_alone(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != 0xAD) || (c >= 0x370 && c < 0x483) ||
           (c >= 0x48A && c < 0x530) || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
           (c >= 0x20A0 && c <= 0x20C0);
}

// UAX #9 embedding levels of a left-to-right paragraph laid out as one line (rules up to L1).
void bidi_levels(const std::vector<Char>& chars, bool ascii, std::vector<FriBidiLevel>& levels) {
    levels.assign(chars.size(), 0);
    if (ascii || std::none_of(chars.begin(), chars.end(), [](const Char& c) { return may_be_rtl(c.code); })) {
        return;
    }
    std::vector<FriBidiChar> codes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) codes[i] = chars[i].code;
    auto length = static_cast<FriBidiStrIndex>(codes.size());
    std::vector<FriBidiCharType> types(codes.size());
    std::vector<FriBidiBracketType> brackets(codes.size());
    fribidi_get_bidi_types(codes.data(), length, types.data());
    fribidi_get_bracket_types(codes.data(), length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), 0);
        return;
    }
    // L1: trailing white space and separators return to the paragraph level.
    if (fribidi_reorder_line(0, types.data(), length, 0, direction, levels.data(), nullptr, nullptr) == 0) {
        std::fill(levels.begin(), levels.end(), 0);
    }
}

// UAX #24 scripts, with Common and Inherited characters taking the script before them (at the start,
// the first one after them).
void scripts(const std::vector<Char>& chars, std::vector<UScriptCode>& out) {
    out.assign(chars.size(), USCRIPT_COMMON);
    UScriptCode first = USCRIPT_COMMON;
    UScriptCode current = USCRIPT_COMMON;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        UScriptCode script;
        char32_t c = chars[i].code;
        if (c < 0x80) {
            script = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? USCRIPT_LATIN : USCRIPT_COMMON;
        } else {
            UErrorCode status = U_ZERO_ERROR;
            script = uscript_getScript(static_cast<UChar32>(chars[i].code), &status);
            if (U_FAILURE(status)) script = USCRIPT_COMMON;
        }
        if (script == USCRIPT_INHERITED) script = USCRIPT_COMMON;
        if (script != USCRIPT_COMMON) {
            current = script;
            if (first == USCRIPT_COMMON) first = script;
        }
        out[i] = current;
    }
    for (std::size_t i = 0; i < out.size() && out[i] == USCRIPT_COMMON; ++i) out[i] = first;
}

// A character of no script of its own (punctuation, symbols, digits, marks): it takes the script of the
// text around it.
bool no_script_of_its_own(char32_t c) {
    if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    return U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
}

hb_script_t hb_script_of(UScriptCode script) {
    const char* name = uscript_getShortName(script);
    return name ? hb_script_from_string(name, -1) : HB_SCRIPT_COMMON;
}

bool ignorable(char32_t c) {
    if (c < 0xAD) return c < 0x20 || (c >= 0x7F && c < 0xA0);  // no default-ignorable code point below U+00AD
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Unicode Technical Standard #51: a cluster that asks for an emoji picture by its variation selector
// or keycap: a face without colour glyphs does not serve it even when it maps its characters.
bool colour_requested(std::u32string_view cluster) {
    if (cluster.find(U'\uFE0E') != std::u32string_view::npos) return false;
    return cluster.find(U'\uFE0F') != std::u32string_view::npos ||
           cluster.find(U'\u20E3') != std::u32string_view::npos;
}

// Unicode Technical Standard #51: a cluster shown as an emoji picture.
bool emoji_presentation(std::u32string_view cluster) {
    if (cluster.empty()) return false;
    if (cluster.find(U'\uFE0E') != std::u32string_view::npos) return false;
    if (cluster.find(U'\uFE0F') != std::u32string_view::npos) return true;
    if (cluster.find(U'\u20E3') != std::u32string_view::npos) return true;
    if (cluster[0] < 0x231A) return false;  // the first character with Emoji_Presentation
    return u_hasBinaryProperty(static_cast<UChar32>(cluster[0]), UCHAR_EMOJI_PRESENTATION);
}

bool face_maps(const Face& face, std::u32string_view cluster) {
    if (cluster.size() == 1 && cluster[0] < 0x80) return face.maps_ascii(cluster[0]);
    for (char32_t c : cluster) {
        hb_codepoint_t glyph = 0;
        if (!ignorable(c) && !hb_font_get_nominal_glyph(face.hb, c, &glyph)) return false;
    }
    return true;
}

bool charset_covers(const FcCharSet* charset, std::u32string_view cluster) {
    for (char32_t c : cluster) {
        if (!ignorable(c) && !FcCharSetHasChar(charset, c)) return false;
    }
    return true;
}

std::vector<hb_feature_t> hb_features(const FontDescription& font) {
    std::vector<hb_feature_t> out;
    if (!font.features || font.features->empty()) return out;
    for (const design_core::FontFeature& f : *font.features) {
        if (f.tag.size() != 4) continue;
        out.push_back(
            {hb_tag_from_string(f.tag.data(), 4), f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    return out;
}

// UAX #9 L2: from the highest level down to the lowest odd one, reverse every sequence of segments at
// that level or above.
void reorder_visually(std::vector<Segment>& segments) {
    if (segments.empty()) return;
    FriBidiLevel highest = 0;
    FriBidiLevel lowest_odd = 255;
    for (const Segment& s : segments) {
        highest = std::max(highest, s.level);
        if (s.level % 2 == 1) lowest_odd = std::min(lowest_odd, s.level);
    }
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
        for (std::size_t i = 0; i < segments.size();) {
            if (segments[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < segments.size() && segments[j].level >= level) ++j;
            std::reverse(segments.begin() + static_cast<std::ptrdiff_t>(i),
                         segments.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

}  // namespace

FallbackList::~FallbackList() {
    for (FallbackFace& face : faces) FcCharSetDestroy(face.charset);
    if (coverage) FcCharSetDestroy(coverage);
}

namespace {

FcPattern* fallback_pattern(const char* family, float weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::optional<FallbackFace> fallback_face(FcPattern* font) {
    FcCharSet* charset = nullptr;
    std::optional<std::string> file = fontconfig::string(font, FC_FILE);
    if (!file || FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return std::nullopt;
    FallbackFace face;
    face.file = std::move(*file);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index > 0) {
        face.index = static_cast<std::uint32_t>(index);
    }
    face.family = fontconfig::string(font, FC_FAMILY).value_or("");
    double weight = FC_WEIGHT_REGULAR;
    FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
    face.weight = static_cast<float>(FcWeightToOpenTypeDouble(weight));
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    face.style = slant == FC_SLANT_ROMAN ? FontStyle::Normal : FontStyle::Italic;
    FcBool color = FcFalse;
    FcPatternGetBool(font, FC_COLOR, 0, &color);
    face.color = color;
    face.charset = FcCharSetCopy(charset);
    return face;
}

}  // namespace

// The faces Chromium on Linux falls back to, in its order: the face of its default standard family
// ("Times New Roman", through Fontconfig's metric aliases), then Fontconfig's sorted list for the
// default family at the weight and slant. Made with one match and one sort per weight and slant.
const FallbackList& TextSystem::Impl::fallback_list(const FontDescription& description) {
    bool italic = description.style == FontStyle::Italic;
    auto& slot = fallback_lists[{description.weight, italic}];
    if (slot) return *slot;
    slot = std::make_unique<FallbackList>();
    ++fallback_sorts;
    FcResult result = FcResultNoMatch;
    FcCharSet* coverage = FcCharSetCreate();
    if (FcPattern* pattern = fallback_pattern("Times New Roman", description.weight, italic)) {
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            if (auto face = fallback_face(match)) {
                FcCharSetMerge(coverage, face->charset, nullptr);
                slot->faces.push_back(std::move(*face));
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    if (FcPattern* pattern = fallback_pattern("sans-serif", description.weight, italic)) {
        FcCharSet* sorted_coverage = nullptr;
        if (FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, &sorted_coverage, &result)) {
            for (int i = 0; i < set->nfont; ++i) {
                if (auto face = fallback_face(set->fonts[i])) slot->faces.push_back(std::move(*face));
            }
            FcFontSetDestroy(set);
        }
        if (sorted_coverage) {
            FcCharSetMerge(coverage, sorted_coverage, nullptr);
            FcCharSetDestroy(sorted_coverage);
        }
        FcPatternDestroy(pattern);
    }
    slot->coverage = coverage;
    return *slot;
}

FontId TextSystem::Impl::open_fallback(const FallbackFace& face) {
    return open(face.file, read(face.file), face.index, std::nullopt, face.family, face.weight, face.style)
        .value_or(0);
}

std::optional<FontId> TextSystem::Impl::fallback_for(FontId run_face, const FontDescription& run_font,
                                                     std::u32string_view cluster, bool emoji, bool colour) {
    std::span<const std::string> families = run_font.fallbacks
                                                ? std::span<const std::string>(*run_font.fallbacks)
                                                : std::span<const std::string>();
    auto key = std::make_tuple(run_face, std::vector<std::string>(families.begin(), families.end()), emoji,
                               colour, std::u32string(cluster));
    if (auto found = fallback_choices.find(key); found != fallback_choices.end()) {
        return found->second == 0 ? std::nullopt : std::optional<FontId>(found->second);
    }
    FontId chosen = 0;
    auto serves = [&](FontId id) {
        return id != 0 && (!colour || faces[id]->color) && face_maps(*faces[id], cluster);
    };
    // First the other faces added from memory under the run face's family: the files of one web font
    // split by unicode ranges (CSS Fonts 4 §4.5) share their family name.
    const Face& face = *faces[run_face];
    if (face.bytes && face.file.empty()) {
        for (const MemoryFace* sibling : memory_faces(face.description.family_name(), run_font.weight,
                                                      run_font.style == FontStyle::Italic)) {
            if (sibling->bytes.same(face.bytes) && sibling->index == (face.index & 0xFFFF)) continue;
            std::optional<FontId> id = open_memory(*sibling, run_font.weight);
            if (id && serves(*id)) {
                chosen = *id;
                break;
            }
        }
    }
    // CSS Fonts 4 §5 (font matching): then the families after the run's own in its font-family list.
    for (std::size_t i = 0; chosen == 0 && i < families.size(); ++i) {
        FontId id = face_for(families[i], run_font.weight, run_font.style == FontStyle::Italic);
        if (serves(id)) chosen = id;
    }
    const FallbackList& list = fallback_list(run_font);
    if (chosen == 0 && list.coverage && charset_covers(list.coverage, cluster)) {
        // Colour faces first for an emoji picture, then every face in Fontconfig's order.
        for (int pass = emoji ? 0 : 1; pass < 2 && chosen == 0; ++pass) {
            for (const FallbackFace& face : list.faces) {
                if (pass == 0 && !face.color) continue;
                if (charset_covers(face.charset, cluster)) {
                    chosen = open_fallback(face);
                    if (chosen != 0) break;
                }
            }
        }
    }
    fallback_choices.emplace(std::move(key), chosen);
    return chosen == 0 ? std::nullopt : std::optional<FontId>(chosen);
}

LineLayout TextSystem::layout_line(std::string_view text, float font_size, std::span<const TextRun> runs) {
    Impl& impl = *impl_;
    LineLayout line;
    static const FontDescription kDefault = font_description(".SystemUIFont");
    // The per-line lists live in the text system and keep their storage from line to line.
    LineScratch& scratch = impl.scratch;
    std::vector<FontId>& run_faces = scratch.run_faces;
    std::vector<std::size_t>& run_ends = scratch.run_ends;
    run_faces.clear();
    run_ends.clear();
    std::size_t end = 0;
    for (const TextRun& run : runs) {
        run_faces.push_back(font_id(run.font));
        end = std::min(text.size(), end + run.length);
        run_ends.push_back(end);
    }
    if (run_faces.empty()) {
        run_faces.push_back(font_id(kDefault));
        run_ends.push_back(text.size());
    }
    run_ends.back() = text.size();  // the last run reaches the end
    auto run_font = [&](std::size_t run) -> const FontDescription& {
        return run < runs.size() ? runs[run].font : kDefault;
    };

    const bool ascii = all_ascii(text);
    std::vector<Char>& chars = scratch.chars;
    decode(text, chars);
    std::vector<FriBidiLevel>& levels = scratch.levels;
    bidi_levels(chars, ascii, levels);
    std::vector<UScriptCode>& char_scripts = scratch.scripts;
    scripts(chars, char_scripts);

    // Grapheme cluster boundaries, as byte offsets.
    std::vector<std::size_t>& boundaries = scratch.boundaries;
    boundaries.clear();
    if (std::all_of(chars.begin(), chars.end(), [](const Char& c) { return stands_alone(c.code); })) {
        boundaries.reserve(chars.size() + 1);
        for (const Char& c : chars) boundaries.push_back(c.offset);
        boundaries.push_back(text.size());
    } else {
        UErrorCode status = U_ZERO_ERROR;
        if (!impl.graphemes) impl.graphemes = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        if (impl.graphemes && U_SUCCESS(status)) ubrk_setUText(impl.graphemes, utext, &status);
        if (impl.graphemes && U_SUCCESS(status)) {
            for (int32_t b = ubrk_first(impl.graphemes); b != UBRK_DONE; b = ubrk_next(impl.graphemes)) {
                boundaries.push_back(static_cast<std::size_t>(b));
            }
        } else {
            for (const Char& c : chars) boundaries.push_back(c.offset);
            boundaries.push_back(text.size());
        }
        utext_close(utext);
    }

    // Segments in logical order: split at every change of run, level or script, and inside those at
    // every change of the face a cluster is drawn with.
    std::vector<Segment>& segments = scratch.segments;
    segments.clear();
    std::size_t ci = 0;  // char index
    std::size_t bi = 0;  // boundary index
    std::size_t run = 0;
    std::u32string& cluster = scratch.cluster;
    while (ci < chars.size()) {
        std::size_t begin = chars[ci].offset;
        while (run + 1 < run_ends.size() && begin >= run_ends[run]) ++run;
        while (bi < boundaries.size() && boundaries[bi] <= begin) ++bi;
        // The cluster: up to the next boundary, without leaving the run, level or script.
        std::size_t limit = bi < boundaries.size() ? boundaries[bi] : text.size();
        limit = std::min(limit, run_ends[run]);
        std::size_t cj = ci;
        cluster.clear();
        while (cj < chars.size() && (chars[cj].offset < limit || cj == ci) && levels[cj] == levels[ci] &&
               char_scripts[cj] == char_scripts[ci]) {
            cluster.push_back(chars[cj].code);
            ++cj;
        }
        std::size_t cluster_end = cj < chars.size() ? chars[cj].offset : text.size();
        const Face& primary = *impl.faces[run_faces[run]];
        // An emoji the run's face maps is drawn with it, as any character, unless the cluster asks for
        // colour; the emoji presentation only puts colour faces first among the system's fallbacks.
        // Below U+231A, the first character with emoji presentation, a character alone is plain text.
        const bool plain = cluster.size() == 1 && cluster[0] < 0x231A;
        const bool emoji = !plain && emoji_presentation(cluster);
        const bool colour = !plain && colour_requested(cluster);
        FontId face = run_faces[run];
        Segment* last = segments.empty() ? nullptr : &segments.back();
        if ((colour && !primary.color) || !face_maps(primary, cluster)) {
            // The fallback face of the characters just before keeps drawing what it covers, as Chromium
            // keeps a run's fallback face (the punctuation of Chinese text stays in the face of its
            // ideographs); otherwise the cluster's own fallback, and with no face covering it the run's
            // own face draws it (a missing glyph).
            const Face* before = last && last->run == run && last->end == begin && last->face != face
                                     ? impl.faces[last->face].get()
                                     : nullptr;
            if (before && before->color == (emoji || colour) && face_maps(*before, cluster)) {
                face = last->face;
            } else {
                // Punctuation ahead of the text it opens (「 before Chinese) takes the face that text
                // falls back to, when that face has it.
                std::optional<FontId> fallback;
                if (std::all_of(cluster.begin(), cluster.end(), no_script_of_its_own)) {
                    for (std::size_t k = cj; k < chars.size() && chars[k].offset < run_ends[run] &&
                                             char_scripts[k] == char_scripts[ci];
                         ++k) {
                        if (no_script_of_its_own(chars[k].code)) continue;
                        const std::u32string hint(1, chars[k].code);
                        if (face_maps(primary, hint)) break;
                        std::optional<FontId> ahead = impl.fallback_for(run_faces[run], run_font(run), hint, false, false);
                        if (ahead && impl.faces[*ahead]->color == (emoji || colour) &&
                            face_maps(*impl.faces[*ahead], cluster))
                            fallback = ahead;
                        break;
                    }
                }
                if (!fallback) fallback = impl.fallback_for(run_faces[run], run_font(run), cluster, emoji, colour);
                if (fallback) face = *fallback;
            }
        }
        if (last && last->run == run && last->face == face && last->level == levels[ci] &&
            last->script == char_scripts[ci] && last->end == begin) {
            last->end = cluster_end;
        } else {
            segments.push_back({begin, cluster_end, run, face, levels[ci], char_scripts[ci]});
        }
        ci = cj;
    }

    reorder_visually(segments);

    // Shape each segment with the whole text as context and place them left to right.
    if (!impl.buffer) impl.buffer = hb_buffer_create();
    hb_buffer_t* buffer = impl.buffer;
    double pen = 0;  // pixels
    std::vector<FontId>& used = scratch.used;
    used.clear();
    std::vector<std::vector<hb_feature_t>>& run_features = scratch.features;
    run_features.resize(std::max<std::size_t>(runs.size(), 1));
    for (std::size_t r = 0; r < run_features.size(); ++r) run_features[r] = hb_features(run_font(r));
    for (const Segment& segment : segments) {
        const Face& face = *impl.faces[segment.face];
        const int scale_units = face.set_size(font_size);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                           static_cast<unsigned>(segment.begin),
                           static_cast<int>(segment.end - segment.begin));
        hb_buffer_set_direction(buffer, segment.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, hb_script_of(segment.script));
        hb_buffer_set_language(buffer, hb_language_get_default());
        const std::vector<hb_feature_t>& features = run_features[segment.run];
        hb_shape(face.hb, buffer, features.data(), static_cast<unsigned>(features.size()));
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        const double scale = face.scale(font_size, scale_units);
        ShapedRun shaped;
        shaped.font = segment.face;
        shaped.glyphs.reserve(count);
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (face.strike_ppem > 0) {
            for (unsigned i = 0; i < count; ++i) {
                if (std::optional<double> advance = face.strike_advance(infos[i].codepoint, font_size))
                    positions[i].x_advance = static_cast<hb_position_t>(std::lround(*advance / scale));
            }
        }
        for (unsigned i = 0; i < count; ++i) {
            ShapedGlyph glyph;
            glyph.id = infos[i].codepoint;
            glyph.x = static_cast<float>(pen + static_cast<double>(x + positions[i].x_offset) * scale);
            std::int64_t rise = y + positions[i].y_offset;
            glyph.y = rise == 0 ? 0.0f : static_cast<float>(-static_cast<double>(rise) * scale);
            glyph.index = infos[i].cluster;
            glyph.emoji = face.color;
            shaped.glyphs.push_back(glyph);
            x += positions[i].x_advance;
            y += positions[i].y_advance;
        }
        pen += static_cast<double>(x) * scale;
        if (std::find(used.begin(), used.end(), segment.face) == used.end()) used.push_back(segment.face);
        if (!shaped.glyphs.empty()) line.runs.push_back(std::move(shaped));
    }
    line.width = static_cast<float>(pen);
    // The runs' own fonts count even where fallback faces drew every glyph.
    for (FontId id : run_faces) {
        if (std::find(used.begin(), used.end(), id) == used.end()) used.push_back(id);
    }
    line.ascent = ascent(used.front(), font_size);
    line.descent = descent(used.front(), font_size);
    for (FontId id : used) {
        line.ascent = std::max(line.ascent, ascent(id, font_size));
        line.descent = std::min(line.descent, descent(id, font_size));
    }
    return line;
}

std::size_t TextSystem::fallback_sorts() const {
    return impl_->fallback_sorts;
}

}  // namespace olvik::text
