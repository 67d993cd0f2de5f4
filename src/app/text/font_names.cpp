/*
 * Finds a font's family name by walking the records of its name table and turning the first usable
 * one into UTF-8. own_family_name tries the name IDs in order of preference, first_decodable goes
 * through the face's records for one ID, and decode picks the byte decoder by platform and
 * encoding. A record that cannot be decoded is passed over, so a later one with the same ID can
 * still answer.
 */
#include "app/text/font_names.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <array>
#include <cstdint>

#include "design-core/css/quote.h"

namespace olvik::text {

namespace {

constexpr FT_UShort kTypographicFamily = 16;
constexpr FT_UShort kFamily = 1;

// Mac OS Roman bytes 0x80 to 0xFF as Unicode; the lower half is ASCII.
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// UTF-16BE with surrogate pairs; an unpaired surrogate or an odd byte makes the record undecodable.
std::optional<std::string> decode_utf16be(const FT_Byte* bytes, FT_UInt length) {
    if (length % 2 != 0) return std::nullopt;
    std::string out;
    for (FT_UInt i = 0; i < length; i += 2) {
        char32_t unit = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate in the last two bytes has no partner; stopping here also keeps the
            // next read inside the record.
            if (i + 3 >= length) return std::nullopt;
            char32_t low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        design_core::append_utf8(out, unit);
    }
    return out;
}

std::string decode_mac_roman(const FT_Byte* bytes, FT_UInt length) {
    std::string out;
    for (FT_UInt i = 0; i < length; ++i) {
        // The table starts at byte 0x80, so 0x8A reads entry 10, U+00E4.
        design_core::append_utf8(
            out, bytes[i] < 0x80 ? char32_t{bytes[i]} : char32_t{kMacRomanHigh[bytes[i] - 0x80]});
    }
    return out;
}

std::optional<std::string> decode(const FT_SfntName& record) {
    switch (record.platform_id) {
        case TT_PLATFORM_APPLE_UNICODE:
        case TT_PLATFORM_MICROSOFT:
            return decode_utf16be(record.string, record.string_len);
        case TT_PLATFORM_MACINTOSH:
            if (record.encoding_id == TT_MAC_ID_ROMAN)
                return decode_mac_roman(record.string, record.string_len);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The text of the first decodable record with this name ID.
std::optional<std::string> first_decodable(FT_Face face, FT_UShort name_id) {
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName record;
        // The failure test comes first because a failed read may leave the record unset.
        if (FT_Get_Sfnt_Name(face, i, &record) != 0 || record.name_id != name_id) continue;
        if (std::optional<std::string> text = decode(record)) return text;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> own_family_name(FT_Face face) {
    for (FT_UShort id : {kTypographicFamily, kFamily}) {
        std::optional<std::string> name = first_decodable(face, id);
        // An empty text under ID 16 moves on to ID 1, not to a further record with ID 16.
        if (name && !name->empty()) return name;
    }
    return std::nullopt;
}

}  // namespace olvik::text
