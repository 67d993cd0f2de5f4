/*
 * Describes the fonts available for each requested family as JSON. For each name, Fontconfig
 * supplies the installed files, FreeType opens each one and a shared routine reads its names,
 * weight, slant and axes; the document's web fonts with the same family name then go through that
 * routine from memory. A face that can't be opened is left out, and the call as a whole fails only
 * when FreeType can't start. One FreeType library serves the whole call and must outlive each face
 * opened from it.
 */
#include "app/mcp_tools/font_info.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>
#include <utility>

#include "app/text/fontconfig.h"
#include "design-core/css/quote.h"

namespace olvik::mcp_tools {

namespace {

using nlohmann::ordered_json;

// One FreeType library per job: FreeType libraries are not shared between threads.
class Library {
  public:
    Library() {
        // A failed start leaves a null handle, which get() passes on for the caller to test and
        // the destructor skips.
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~Library() {
        if (library_) FT_Done_FreeType(library_);
    }
    // A copy would hold the same handle, and the library would then be released twice.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    FT_Library get() const { return library_; }

  private:
    FT_Library library_ = nullptr;
};

// Closes the face on every way out of a loop pass, including `continue`. It has to be destroyed
// before the Library, because FT_Done_FreeType also destroys the faces still open; declaring it
// inside the loops ensures that.
struct FaceHandle {
    FT_Face face = nullptr;
    ~FaceHandle() {
        if (face) FT_Done_Face(face);
    }
};

// A name-table string (Windows Unicode, English first; else Mac Roman) as UTF-8.
std::optional<std::string> sfnt_name(FT_Face face, FT_UShort name_id) {
    std::optional<std::string> mac;
    std::optional<std::string> windows;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != name_id) continue;
        // Both accepted encodings store 16-bit big-endian units, so one decoding loop serves them.
        if (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS)) {
            // The first Windows record of any language is kept as a fallback, and after that only
            // a US English one (0x0409) may replace it.
            if (windows && name.language_id != 0x0409) continue;
            std::string text;
            // Reads two bytes at a time; the bound leaves out an odd last byte instead of reading
            // past the string.
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
                std::uint32_t unit = (std::uint32_t(name.string[k]) << 8) | name.string[k + 1];
                // Characters above U+FFFF take two units: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The extra step of k skips the second unit.
                if (unit >= 0xD800 && unit <= 0xDBFF && k + 3 < name.string_len) {
                    const std::uint32_t low = (std::uint32_t(name.string[k + 2]) << 8) | name.string[k + 3];
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    k += 2;
                }
                design_core::append_utf8(text, unit);
            }
            windows = std::move(text);
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN && !mac) {
            std::string text;
            for (FT_UInt k = 0; k < name.string_len; ++k) {
                const unsigned char c = name.string[k];
                // Mac Roman and UTF-8 agree only on ASCII, so bytes from 0x80 up are dropped to
                // keep the result valid UTF-8.
                if (c < 0x80) text += char(c);
            }
            mac = std::move(text);
        }
    }
    return windows ? windows : mac;
}

// FreeType's 16.16 fixed-point numbers hold the fraction in the low 16 bits: 98304 becomes 1.5.
double fixed(FT_Fixed value) { return double(value) / 65536.0; }

// The description of one face, or nothing when FreeType cannot open it.
std::optional<ordered_json> describe(FT_Face face) {
    ordered_json out = ordered_json::object();
    out["family"] = face->family_name ? ordered_json(face->family_name) : ordered_json(nullptr);
    out["style"] = face->style_name ? ordered_json(face->style_name) : ordered_json(nullptr);
    const std::optional<std::string> full = sfnt_name(face, TT_NAME_ID_FULL_NAME);
    out["full_name"] = full ? ordered_json(*full) : ordered_json(nullptr);
    const char* postscript = FT_Get_Postscript_Name(face);
    out["postscript_name"] = postscript ? ordered_json(postscript) : ordered_json(nullptr);
    // The table belongs to the face and must not be freed here. FreeType marks a missing OS/2
    // table with version 0xFFFF, so a non-null pointer alone isn't enough.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF) {
        out["weight"] = os2->usWeightClass;
        out["italic"] = (os2->fsSelection & 1) != 0;
    } else {
        // Without that table only FreeType's style flags remain, so the weight can be no finer
        // than 700 or 400.
        out["weight"] = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        out["italic"] = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    }
    ordered_json axes = ordered_json::array();
    FT_MM_Var* variation = nullptr;
    // Fonts without variation data skip this block and report an empty `axes` array.
    if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &variation) == 0) {
        for (FT_UInt i = 0; i < variation->num_axis; ++i) {
            const FT_Var_Axis& axis = variation->axis[i];
            std::string tag;
            // The tag packs four characters with the first in the highest byte: 0x77676874 becomes
            // "wght".
            for (int shift = 24; shift >= 0; shift -= 8) tag += char((axis.tag >> shift) & 0xFF);
            ordered_json entry = ordered_json::object();
            entry["tag"] = tag;
            // The font's own name table is asked first, then the name FreeType supplies; with
            // neither, the name is an empty string.
            const std::optional<std::string> name = sfnt_name(face, FT_UShort(axis.strid));
            entry["name"] = name ? ordered_json(*name) : ordered_json(axis.name ? axis.name : "");
            entry["min"] = fixed(axis.minimum);
            entry["default"] = fixed(axis.def);
            entry["max"] = fixed(axis.maximum);
            axes.push_back(std::move(entry));
        }
        // FT_Get_MM_Var allocated this description, and it has to be released through the library
        // the face came from.
        FT_Done_MM_Var(face->glyph->library, variation);
    }
    out["axes"] = std::move(axes);
    return out;
}

// The installed faces Fontconfig lists under `family` (named instances of variable fonts left out: the
// font file's own face carries the axes), by file and index.
std::vector<std::pair<std::string, int>> installed_faces(const std::string& family) {
    std::vector<std::pair<std::string, int>> faces;
    // c_str() would end at an embedded null character, and a different, shorter family name would
    // be looked up.
    if (family.find('\0') != std::string::npos) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (set == nullptr) return faces;
    std::set<std::pair<std::string, int>> seen;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        // The file text is owned by the font set, so it is copied into `faces` before the set is
        // destroyed.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        // The upper 16 bits hold the number of a named instance. Masking them turns 0x20000 into
        // 0, so the instances of a variable font collapse into one face, which `seen` lets through
        // once.
        index &= 0xFFFF;
        if (seen.emplace(reinterpret_cast<const char*>(file), index).second) {
            faces.emplace_back(reinterpret_cast<const char*>(file), index);
        }
    }
    FcFontSetDestroy(set);
    // Sorting makes the answer independent of the order in which Fontconfig lists the fonts.
    std::sort(faces.begin(), faces.end());
    return faces;
}

// Ignores case byte by byte. The casts matter because std::tolower is undefined for negative char
// values.
bool same_family(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

design_core::Result<ordered_json, std::string> font_info(std::vector<std::string> families,
                                                         std::vector<WebFont> web_fonts) {
    Library library;
    if (library.get() == nullptr) return design_core::err(std::string("the font library could not start"));
    ordered_json list = ordered_json::array();
    for (const std::string& family : families) {
        ordered_json entry = ordered_json::object();
        entry["family"] = family;
        ordered_json faces = ordered_json::array();
        for (const auto& [file, index] : installed_faces(family)) {
            FaceHandle handle;
            if (FT_New_Face(library.get(), file.c_str(), index, &handle.face) != 0) continue;
            std::optional<ordered_json> face = describe(handle.face);
            if (!face) continue;
            ordered_json described = ordered_json::object();
            described["source"] = "installed";
            described["file"] = file;
            described["index"] = index;
            // The keys set above come first in the output because ordered_json keeps insertion
            // order; describe() uses none of them, so nothing is overwritten.
            described.update(*face);
            faces.push_back(std::move(described));
        }
        // Must be taken before the web fonts are added below, or a font that only the document
        // carries would count as installed. It is also false when no listed file could be opened.
        const bool installed = !faces.empty();
        for (const WebFont& font : web_fonts) {
            if (!same_family(font.family, family) || !font.data) continue;
            FaceHandle handle;
            const std::vector<std::uint8_t>& bytes = *font.data;
            // FreeType reads from this memory without copying it, so the bytes must stay alive
            // until the handle closes; `web_fonts` holds them throughout.
            if (FT_New_Memory_Face(library.get(), bytes.data(), FT_Long(bytes.size()), 0, &handle.face) != 0) continue;
            std::optional<ordered_json> face = describe(handle.face);
            if (!face) continue;
            ordered_json described = ordered_json::object();
            described["source"] = "document";
            described["index"] = 0;
            described.update(*face);
            faces.push_back(std::move(described));
        }
        entry["installed"] = installed;
        if (!installed) {
            // Fontconfig always answers; the family text renders with its best match instead.
            const std::optional<fontconfig::Match> match = fontconfig::best(family);
            entry["substitute"] = match ? ordered_json(match->family) : ordered_json(nullptr);
        }
        entry["faces"] = std::move(faces);
        list.push_back(std::move(entry));
    }
    ordered_json out = ordered_json::object();
    out["families"] = std::move(list);
    return out;
}

}  // namespace olvik::mcp_tools
