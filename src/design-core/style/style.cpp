// The style record: longhand dispatch, generic read, write and removal by property name, extras,
// merging and equality.

#include "design-core/style/style.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <type_traits>

#include "design-core/base/check.h"
#include "design-core/css/declarations.h"
#include "design-core/css/property.h"

namespace design_core {

namespace {

// Reads a longhand's text with its parser type and keeps it as the stored type.
template <typename Stored, typename Parsed>
CssResult<LonghandValue> parse_as(std::string_view text) {
    // A parser error is passed on unchanged, so callers see the parser's own kind and text.
    auto parsed = Parsed::parse_css(text);
    if (!parsed) return err(parsed.error());
    // FontSize and LetterSpacing are wrappers around a Dim, so only the inner Dim is kept. The
    // alternative is named explicitly with in_place_type, so the variant's converting constructor
    // never has to choose among its many types.
    if constexpr (std::is_same_v<Parsed, FontSize>) {
        return LonghandValue(std::in_place_type<Dim>, parsed->size);
    } else if constexpr (std::is_same_v<Parsed, LetterSpacing>) {
        return LonghandValue(std::in_place_type<Dim>, parsed->spacing);
    } else {
        return LonghandValue(std::in_place_type<Stored>, std::move(parsed.value()));
    }
}

// The inverse of parse_as. std::get throws if the value holds another alternative, so a value must
// be printed through the row of the longhand it was stored under.
template <typename Stored, typename Parsed>
std::string print_as(const LonghandValue& value) {
    const Stored& v = std::get<Stored>(value);
    if constexpr (std::is_same_v<Stored, Parsed>) {
        return v.to_css();
    } else {
        // Wrapping the Dim in its parser type again restores that type's spelling: a
        // letter-spacing held as 0px prints as "normal", which a bare Dim could not know.
        return Parsed{v}.to_css();
    }
}

// One row of the dispatch table. The function pointers erase the stored and parser types, so code
// that only has a property name can still parse and print.
struct LonghandOps {
    std::string_view name;
    CssResult<LonghandValue> (*parse)(std::string_view);
    std::string (*print)(const LonghandValue&);
};

// Rows are indexed by enumerator, which works because the enum and this table expand the same
// macro list in the same order. LONGHAND_COUNT is written by hand: a longer list fails to compile
// here, while a shorter one would leave trailing rows with null function pointers.
constexpr std::array<LonghandOps, LONGHAND_COUNT> kLonghands{{
#define OLVIK_OPS(id, fn, name, Stored, Parsed) {name, &parse_as<Stored, Parsed>, &print_as<Stored, Parsed>},
    OLVIK_STYLE_LONGHANDS(OLVIK_OPS)
#undef OLVIK_OPS
}};

// There is no bounds check, so `l` must be a real enumerator and not a cast from an arbitrary
// number.
const LonghandOps& ops(Longhand l) {
    return kLonghands[static_cast<std::size_t>(l)];
}

// The table names sorted, for lookup by name.
const std::array<std::pair<std::string_view, Longhand>, LONGHAND_COUNT>& sorted_names() {
    // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
    // The pairs sort by name first, which is the order the binary search in longhand_of() needs.
    static const auto sorted = [] {
        std::array<std::pair<std::string_view, Longhand>, LONGHAND_COUNT> out;
        for (std::size_t i = 0; i < LONGHAND_COUNT; ++i)
            out[i] = {kLonghands[i].name, static_cast<Longhand>(i)};
        std::sort(out.begin(), out.end());
        return out;
    }();
    return sorted;
}

// The longhands whose grammar has no negative values (CSS Values 4 §4.1: a range of [0,∞]).
bool is_non_negative(Longhand l) {
    // Longhands that may be negative, such as margins, the inset sides, z-index and
    // letter-spacing, take the default, and set_longhand() then stores them without a range check.
    // A new longhand also lands there until it is listed.
    switch (l) {
        case Longhand::Width:
        case Longhand::Height:
        case Longhand::MinWidth:
        case Longhand::MinHeight:
        case Longhand::MaxWidth:
        case Longhand::MaxHeight:
        case Longhand::RowGap:
        case Longhand::ColumnGap:
        case Longhand::FlexGrow:
        case Longhand::FlexShrink:
        case Longhand::FlexBasis:
        case Longhand::PaddingTop:
        case Longhand::PaddingRight:
        case Longhand::PaddingBottom:
        case Longhand::PaddingLeft:
        case Longhand::BorderTopWidth:
        case Longhand::BorderRightWidth:
        case Longhand::BorderBottomWidth:
        case Longhand::BorderLeftWidth:
        case Longhand::BorderTopLeftRadius:
        case Longhand::BorderTopRightRadius:
        case Longhand::BorderBottomRightRadius:
        case Longhand::BorderBottomLeftRadius:
        case Longhand::FontSize:
        case Longhand::LineHeight:
            return true;
        default:
            return false;
    }
}

// Looks only at the last character, which is enough for text that has already parsed as a number
// or length: "calc(-5px)" ends in ")" and "-5px" does not.
bool is_math_text(std::string_view text) {
    std::string_view t = trim_ws(text);
    return !t.empty() && t.back() == ')';
}

// A length of a non-negative property: a plain negative is refused, while a math function whose result
// is negative stays a function ("calc(-5px)"), clamped to 0 where it is used, as CSS Values 4 §10.12 has
// it.
std::optional<Dim> non_negative(const Dim& d, std::string_view text) {
    // Values that are not plain pass untouched, since their sign is not settled here. Zero passes
    // too, as only numbers below 0 go on.
    if (!d.is_plain() || !(d.number() < 0)) return d;
    if (!is_math_text(text)) return std::nullopt;
    return Dim::calc(*d.as_calc());
}

// The parsed value of a non-negative longhand brought into range, or none when its text is out of it.
std::optional<LonghandValue> in_range(LonghandValue value, std::string_view text) {
    // The value is adjusted in place and handed back. Alternatives not tested below, such as
    // keywords, fall through unchanged.
    if (auto* d = std::get_if<Dim>(&value)) {
        auto ok = non_negative(*d, text);
        if (!ok) return std::nullopt;
        *d = *ok;
    } else if (auto* n = std::get_if<Number>(&value)) {
        if (n->value < 0) return std::nullopt;
    } else if (auto* lh = std::get_if<LineHeight>(&value)) {
        if (auto* m = std::get_if<LineHeight::Number>(&lh->value); m && m->multiple < 0) {
            // NOTE: a multiple is kept as a bare number, so a negative calc() multiple is held as its
            // clamped value.
            if (!is_math_text(text)) return std::nullopt;
            // For example, "calc(-2)" is stored as 0, while "-2" was refused just above.
            m->multiple = 0;
        } else if (auto* len = std::get_if<LineHeight::Length>(&lh->value)) {
            auto ok = non_negative(len->length, text);
            if (!ok) return std::nullopt;
            len->length = *ok;
        }
    } else if (auto* r = std::get_if<CornerRadius>(&value)) {
        // Each radius is judged by its own word, because one may be a math function and the other
        // not: in "4px calc(-2px)" x is checked against "4px" and y against "calc(-2px)". With a
        // single word, front and back are the same.
        auto words = split_ws(trim_ws(text));
        if (words.empty()) return std::nullopt;
        auto x = non_negative(r->x, words[0]);
        if (!x) return std::nullopt;
        r->x = *x;
        if (r->y) {
            auto y = non_negative(*r->y, words.back());
            if (!y) return std::nullopt;
            r->y = *y;
        }
    }
    return value;
}

// Matches lower-case spellings only. set() treats these words as a removal, so they are never
// stored through it.
bool is_global_keyword(std::string_view v) {
    return v == "unset" || v == "revert" || v == "initial" || v == "inherit";
}

}  // namespace

// set() reports true for a property kept as an extra only when its name is listed here. The array
// size is repeated in the header's declaration, so both change together.
const std::array<std::string_view, 46> RENDERED_EXTRAS = {
    "filter",
    "backdrop-filter",
    "-webkit-backdrop-filter",
    "clip-path",
    "-webkit-clip-path",
    "mix-blend-mode",
    "transform",
    "transform-origin",
    "translate",
    "rotate",
    "scale",
    "outline-width",
    "outline-style",
    "outline-color",
    "outline-offset",
    "background-size",
    "background-position",
    "background-repeat",
    "background-origin",
    "background-clip",
    "-webkit-background-clip",
    "float",
    "clear",
    "contain",
    "vertical-align",
    "list-style-type",
    "list-style-position",
    "font-feature-settings",
    "font-variant-numeric",
    "font-variant-ligatures",
    "font-variant-caps",
    "font-variant",
    "font-kerning",
    "word-spacing",
    "text-indent",
    "text-decoration-style",
    "text-decoration-thickness",
    "text-underline-offset",
    "text-shadow",
    "direction",
    "-webkit-line-clamp",
    "line-clamp",
    "columns",
    "column-count",
    "column-gap",
    "column-width",
};

const std::array<std::string_view, 8> FOLDABLE_SHORTHANDS = {
    "padding", "margin", "border-width", "border-style", "border-color", "border-radius", "gap", "overflow"};

// Compares exact names, so callers pass a normalised one.
bool is_rendered_extra(std::string_view name) {
    return std::find(RENDERED_EXTRAS.begin(), RENDERED_EXTRAS.end(), name) != RENDERED_EXTRAS.end();
}

std::string_view longhand_name(Longhand l) {
    return ops(l).name;
}

// lower_bound gives the first name not less than the one sought, which may be a different property
// or the end, hence both checks before the result is used.
std::optional<Longhand> longhand_of(std::string_view name) {
    const auto& sorted = sorted_names();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const auto& entry, std::string_view n) { return entry.first < n; });
    if (it == sorted.end() || it->first != name) return std::nullopt;
    return it->second;
}

// ---- Sparse longhand storage ----

const LonghandValue* Style::value(Longhand l) const {
    // The pointer refers into `values_`, so a later put() or clear() on this record can invalidate
    // it.
    return bit(l) ? &values_[slot(l)] : nullptr;
}

// Keeps the rule the storage rests on: `values_` has one entry per set bit, in enumerator order.
// With bits 0, 2 and 65 set, putting longhand 3 finds two lower bits, inserts at index 2 and
// shifts the value of 65 to index 3.
void Style::put(Longhand l, LonghandValue v) {
    std::size_t at = slot(l);
    if (bit(l)) {
        values_[at] = std::move(v);
        return;
    }
    // Grow by exactly one: a record holds few values, and slack would cost more than the copy.
    if (values_.size() == values_.capacity()) values_.reserve(values_.size() + 1);
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), std::move(v));
    // The bit is set only after the insert, so an allocation failure does not leave a bit without
    // a value. Longhand 70, for instance, is bit 6 of word 1.
    auto i = static_cast<unsigned>(l);
    present_[i / 64] |= std::uint64_t{1} << (i % 64);
}

// The value and its bit must go together; otherwise slot() would point every later longhand at the
// wrong entry.
void Style::clear(Longhand l) {
    if (!bit(l)) return;
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(slot(l)));
    auto i = static_cast<unsigned>(l);
    present_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    // An emptied record asks for its heap block to be released, in keeping with the exact growth
    // in put().
    if (values_.empty()) values_.shrink_to_fit();
}

// ---- Longhands and extras by exact name ----

LonghandRead Style::get_longhand(std::string_view name) const {
    // Reports on typed values alone: a longhand whose text is held as an extra reads as Unset
    // here, whereas get() would return that text.
    auto l = longhand_of(name);
    if (!l) return {LonghandRead::State::NotLonghand, {}};
    const LonghandValue* v = value(*l);
    if (!v) return {LonghandRead::State::Unset, {}};
    return {LonghandRead::State::Set, ops(*l).print(*v)};
}

// Nothing changes until the text has parsed and passed the range check, so on an error the old
// value is still in place. The caller decides what becomes of it: set() clears it and keeps the
// new text as an extra.
CssResult<LonghandWrite> Style::set_longhand(std::string_view name, std::string_view text) {
    auto l = longhand_of(name);
    if (!l) return LonghandWrite::NotLonghand;
    auto parsed = ops(*l).parse(text);
    if (!parsed) return err(parsed.error());
    if (is_non_negative(*l)) {
        auto ranged = in_range(std::move(parsed.value()), text);
        // The table's names are literals, so the kind outlives the error.
        if (!ranged) return err(CssError::invalid(ops(*l).name.data(), text));
        put(*l, std::move(*ranged));
        return LonghandWrite::Stored;
    }
    put(*l, std::move(parsed.value()));
    return LonghandWrite::Stored;
}

void Style::clear_longhand(std::string_view name) {
    if (auto l = longhand_of(name)) clear(*l);
}

std::optional<std::string> Style::extra_value(std::string_view name) const {
    for (const auto& [n, v] : extras) {
        if (n == name) return v;
    }
    return std::nullopt;
}

// An existing entry is overwritten where it stands, so its position is kept; a new name goes to
// the end. Order matters because equality compares extras in sequence.
void Style::set_extra(std::string_view name, std::string_view value) {
    for (auto& [n, v] : extras) {
        if (n == name) {
            v = std::string(value);
            return;
        }
    }
    extras.emplace_back(std::string(name), std::string(value));
}

void Style::remove_extra(std::string_view name) {
    std::erase_if(extras, [&](const auto& e) { return e.first == name; });
}

bool Style::is_empty() const {
    return values_.empty() && extras.empty();
}

// `next` advances once per set bit, so values and names stay in step without a slot() call for
// each. The loop stops as soon as the last stored value has been printed.
Declarations Style::longhand_declarations() const {
    Declarations out;
    out.reserve(values_.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < LONGHAND_COUNT && next < values_.size(); ++i) {
        auto l = static_cast<Longhand>(i);
        if (!bit(l)) continue;
        out.emplace_back(std::string(ops(l).name), ops(l).print(values_[next++]));
    }
    return out;
}

// ---- By property name ----

std::optional<std::string> Style::compose(std::string_view shorthand) const {
    // A shorthand can be composed only when each of its longhands has a text. get() supplies them,
    // so a part may also come from an extra.
    std::vector<std::string> parts;
    for (const std::string& l : shorthand_longhands(shorthand)) {
        auto part = get(l);
        if (!part) return std::nullopt;
        parts.push_back(std::move(*part));
    }
    // A name with no longhands, such as an unknown property, ends here and reads as unset.
    if (parts.empty()) return std::nullopt;
    // Equal halves fold to one: row and column gaps of 8px give "8px", while 8px and 16px fall
    // through to the join at the end and give "8px 16px".
    if ((shorthand == "gap" || shorthand == "overflow") && parts[0] == parts[1]) return parts[0];
    static constexpr std::string_view kFourSided[] = {
        "inset", "margin", "padding", "border-width", "border-style", "border-color", "border-radius"};
    if (shorthand == "border-radius") {
        // Elliptical corners fold as the horizontal radii, a slash and the vertical ones.
        std::array<std::string, 4> across, down;
        bool elliptical = false;
        for (std::size_t i = 0; i < 4; ++i) {
            auto words = split_ws(parts[i]);
            if (words.empty() || words.size() > 2) return std::nullopt;
            across[i] = std::string(words[0]);
            // A corner with one radius uses it in both directions. Corners "10px 5px", "10px",
            // "10px", "10px" give 10px four times across, and 5px, 10px, 10px, 10px down.
            down[i] = std::string(words.back());
            elliptical = elliptical || words.size() == 2;
        }
        std::string out = compress_four(across[0], across[1], across[2], across[3]);
        if (elliptical) out += " / " + compress_four(down[0], down[1], down[2], down[3]);
        return out;
    }
    if (std::find(std::begin(kFourSided), std::end(kFourSided), shorthand) != std::end(kFourSided)) {
        return compress_four(parts[0], parts[1], parts[2], parts[3]);
    }
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

// The order of lookup is typed value, then extra, then composition. An extra under a shorthand's
// own name therefore wins over its longhands, which is how a shorthand text that did not expand is
// read back.
std::optional<std::string> Style::get(std::string_view name) const {
    std::string n = normalize_property_name(name);
    auto l = longhand_of(n);
    if (l && bit(*l)) return ops(*l).print(*value(*l));
    if (auto extra = extra_value(n)) return extra;
    // An unset longhand stops here instead of being composed, which also ends the recursion from
    // compose().
    if (l) return std::nullopt;
    return compose(n);
}

bool Style::set(std::string_view name, std::string_view value) {
    std::string n = normalize_property_name(name);
    std::string_view v = trim_ws(value);
    // NOTE: every trailing "!important" goes, not only the last: a stored text ending in one would
    // lose it on the next read, so a saved design would change on reload.
    while (v.ends_with("!important")) v = trim_ws(v.substr(0, v.size() - 10));
    // NOTE: checked on the text that would be stored and before anything changes, so a refused value
    // leaves the property, its links included, as it was.
    if (!is_plain_property_name(n) || !is_contained_value(v)) return false;

    // From here on the property changes whatever the outcome, so a link to its former authored
    // text must not survive.
    forget_token(n);
    if (v.empty()) {
        remove(n);
        return true;
    }
    if (is_global_keyword(v)) {
        remove(n);
        return true;
    }

    // Shorthands are tried first. On success an old extra of the same name has to go, because
    // get() would find it before composing the new longhands.
    auto expanded = set_shorthand(n, v);
    if (expanded) {
        remove_extra(n);
        return true;
    }
    // Any other error kind means the name is a shorthand whose value did not expand. Its old
    // longhands are removed and the text is kept as an extra. The test compares the message
    // itself, so it must match the wording set_shorthand() uses.
    if (std::strcmp(expanded.error().kind, "not a shorthand") != 0) {
        remove(n);
        set_extra(n, v);
        return false;
    }

    auto stored = set_longhand(n, v);
    if (!stored) {
        // The typed value is cleared because get() looks at it first, and the old value would hide
        // the text just written.
        clear_longhand(n);
        set_extra(n, v);
        return false;
    }
    if (stored.value() == LonghandWrite::Stored) {
        remove_extra(n);
        return true;
    }
    // Neither a shorthand nor a longhand: the text is kept in any case, and the answer only says
    // whether it is drawn.
    set_extra(n, v);
    return is_rendered_extra(n);
}

// For a shorthand, the loop clears both the typed value and any extra of each longhand. The last
// call covers a name that is itself a longhand and does nothing for other names.
void Style::remove(std::string_view name) {
    std::string n = normalize_property_name(name);
    forget_token(n);
    remove_extra(n);
    for (const std::string& l : shorthand_longhands(n)) {
        clear_longhand(l);
        remove_extra(l);
    }
    clear_longhand(n);
}

void Style::merge(const Style& other) {
    // Texts go straight to set_longhand(), so they are parsed and range-checked again but skip the
    // steps particular to set(), such as stripping "!important".
    for (auto& [name, text] : other.longhand_declarations()) {
        forget_token(name);
        (void)set_longhand(name, text);
    }
    for (const auto& [name, value] : other.extras) {
        forget_token(name);
        set_extra(name, value);
    }
    // Links come last because the two loops above forget links for the names they write; links
    // copied earlier could be dropped again. A link this record already had for the property is
    // replaced and moves to the end.
    for (const auto& [property, text] : other.token_links) {
        forget_token(property);
        token_links.emplace_back(property, text);
    }
}

// The presence bits are compared as well as the values, since many longhands share a type: a width
// of 8px and a height of 8px have equal `values_` but different bits. Extras and links must also
// match in order.
bool operator==(const Style& a, const Style& b) {
    return a.present_ == b.present_ && a.values_ == b.values_ && a.extras == b.extras &&
           a.token_links == b.token_links;
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Style.
void PrintTo(const Style& style, std::ostream* out) {
    *out << "Style { " << style.to_css() << " }";
}

}  // namespace design_core
