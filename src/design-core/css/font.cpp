/*
 * Turns the text of five font properties into typed values and prints them back. The parsers try
 * keywords first, then bare numbers where the property takes them, and leave lengths to Dim, whose
 * own keywords they then refuse. Family names take another path: they are split, unquoted and
 * unescaped on the way in, and quoted again on the way out only where a bare name would not do.
 * The functions share no state.
 */
#include "design-core/css/font.h"

#include <array>
#include <cmath>

#include "design-core/css/math.h"
#include "design-core/css/quote.h"

namespace design_core {

CssResult<FontWeight> FontWeight::parse_css(std::string_view text) {
    std::string t = ascii_lower(trim_ws(text));
    if (t == "normal") return FontWeight{400};
    if (t == "bold" || t == "bolder") return FontWeight{700};
    if (t == "lighter") return FontWeight{300};
    auto n = parse_decimal(t);
    // The range is tested before rounding, so 0.6 is refused and does not become 1. NaN would slip
    // through both comparisons, and casting it to an integer is undefined, hence the finite test.
    if (!n || !std::isfinite(*n) || *n < 1.0f || *n > 1000.0f) return err(CssError::invalid("font-weight", text));
    // Halves round away from zero: 450.5 becomes 451. The range above keeps the result within 16
    // bits.
    return FontWeight{static_cast<std::uint16_t>(std::round(*n))};
}

std::string FontWeight::to_css() const { return std::to_string(weight); }

CssResult<FontSize> FontSize::parse_css(std::string_view text) {
    struct Keyword {
        std::string_view name;
        Dim size;
    };
    // The last two are relative and stay in em, so they depend on a font size that is not known
    // here.
    static constexpr std::array<Keyword, 10> kKeywords = {{
        {"xx-small", Dim::px(9)},
        {"x-small", Dim::px(10)},
        {"small", Dim::px(13)},
        {"medium", Dim::px(16)},
        {"large", Dim::px(18)},
        {"x-large", Dim::px(24)},
        {"xx-large", Dim::px(32)},
        {"xxx-large", Dim::px(48)},
        {"smaller", Dim::em(0.833f)},
        {"larger", Dim::em(1.2f)},
    }};
    std::string t = ascii_lower(trim_ws(text));
    for (const auto& k : kKeywords) {
        if (t == k.name) return FontSize{k.size};
    }
    auto dim = Dim::parse_css(text);
    if (!dim) return err(std::move(dim).error());
    // Dim also reads words such as "auto", which are valid lengths elsewhere but no font size.
    if (dim->is_keyword()) return err(CssError::invalid("font-size", text));
    return FontSize{*dim};
}

CssResult<LineHeight> LineHeight::parse_css(std::string_view text) {
    std::string_view t = trim_ws(text);
    if (ascii_iequals(t, "normal")) return LineHeight{Normal{}};
    // A bare number is always a multiple of the font size, never a length: '0' is no 0px.
    if (auto n = parse_decimal(t); n && std::isfinite(*n)) return LineHeight{Number{*n}};
    // Only a function is math here: a bare "nan" or "infinity" is no line height.
    if (auto n = t.ends_with(')') ? parse_math_number(t) : std::nullopt; n && std::isfinite(*n)) return LineHeight{Number{*n}};
    // Reached only when the text is no finite number, so "1.5" is a multiple and "24px" a length.
    auto dim = Dim::parse_css(t);
    if (!dim) return err(std::move(dim).error());
    if (dim->is_keyword()) return err(CssError::invalid("line-height", text));
    return LineHeight{Length{*dim}};
}

std::string LineHeight::to_css() const {
    if (std::holds_alternative<Normal>(value)) return "normal";
    if (const auto* n = std::get_if<Number>(&value)) return fmt_num(n->multiple);
    return std::get<Length>(value).length.to_css();
}

CssResult<LetterSpacing> LetterSpacing::parse_css(std::string_view text) {
    // No separate state is kept for "normal"; `to_css` turns the zero back into the word.
    if (ascii_iequals(trim_ws(text), "normal")) return LetterSpacing{Dim::px(0)};
    auto dim = Dim::parse_css(text);
    if (!dim) return err(std::move(dim).error());
    if (dim->is_keyword()) return err(CssError::invalid("letter-spacing", text));
    return LetterSpacing{*dim};
}

std::string LetterSpacing::to_css() const {
    // Only a zero in px counts. A zero held in another unit prints through Dim.
    if (spacing.is(Dim::Kind::Px) && spacing.number() == 0.0f) return "normal";
    return spacing.to_css();
}

CssResult<FontFamily> FontFamily::parse_css(std::string_view text) {
    FontFamily family;
    // NOTE: escape-aware splitting, so that a printed name holding '\"' or ',' stays one name.
    for (std::string_view part : split_commas_escaped(text)) {
        // Quotes come off before escapes are resolved. The other way round, an escaped quote at
        // the edge of a name would turn into a real one and be stripped as a delimiter.
        std::string_view raw = trim_ws(strip_quotes(trim_ws(part)));
        std::string name = unescape_css(raw);
        // Empty names are skipped, so "Arial, , serif" gives two names; the text fails only when
        // none is left.
        if (!name.empty()) family.names.push_back(std::move(name));
    }
    if (family.names.empty()) return err(CssError::invalid("font-family", text));
    return family;
}

namespace {

bool is_generic_family(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kGeneric = {
        "serif",       "sans-serif",    "monospace",    "cursive",    "fantasy",        "system-ui",
        "ui-serif",    "ui-sans-serif", "ui-monospace", "ui-rounded", "-apple-system", "BlinkMacSystemFont",
    };
    for (auto g : kGeneric) {
        if (name == g) return true;
    }
    return false;
}

// One CSS identifier of ASCII letters, digits and "-": a leading digit (or "-" and a digit) would not be.
bool is_plain_family(std::string_view name) {
    // One leading "-" is set aside to look at what follows it: "-9a" and a lone "-" are refused,
    // "-a" passes.
    const std::string_view lead = name.starts_with('-') ? name.substr(1) : name;
    if (lead.empty() || (lead[0] >= '0' && lead[0] <= '9')) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string FontFamily::to_css() const {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        const std::string& name = names[i];
        if (name.empty()) continue;
        // Arial prints bare, while "Open Sans" holds a space and is quoted. Quoting also keeps a
        // comma inside a name from splitting it when the text is parsed again.
        if (is_generic_family(name) || is_plain_family(name)) {
            out += name;
        } else {
            out += quote_css_string(name);
        }
    }
    return out;
}

}  // namespace design_core
