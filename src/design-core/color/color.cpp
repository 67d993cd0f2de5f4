/*
 * Turns CSS colour text into a `Spec` or a clamped sRGB `Color`, and writes a `Color` back as
 * text. `Color::parse` trims and lower-cases its input, then `parse_at` chooses between hex
 * digits, a name and a function. A function's arguments are cut into tokens, whose words are
 * evaluated by `Calc` or, for nested colours, handed back to `parse_at`. One depth count runs
 * through that recursion, and nearly every failure travels up as an empty optional. NaN stands for
 * a component written as `none` until a `Color` is built. `parse_angle_deg` is a separate reader
 * that uses none of this.
 */
#include "design-core/color/color.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <system_error>
#include <vector>

#include "design-core/color/mix.h"

namespace design_core {

namespace color_syntax {
namespace {

// The value of a channel or alpha written as `none`. It has to survive clamping and must be
// replaced before ordinary arithmetic, so later code tests for it with `isnan`.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Named colours (css-color-4 §6.1), sorted by name for binary search ----

struct NamedColor {
    // Lower case, and compared byte for byte. A new entry must go in its sorted place, or the
    // binary search can miss it and its neighbours.
    std::string_view name;
    // Packed as 0xRRGGBB, with no alpha: entries of the table are opaque.
    std::uint32_t rgb;
};

// clang-format off
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F}, {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xADFF2F}, {"grey", 0x808080}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
    {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};
// clang-format on
static_assert(std::size(kNamedColors) == 148);

std::optional<Spec> named_color(std::string_view name) {
    // Handled apart from the table because its alpha is 0, which a packed rgb value cannot
    // express.
    if (name == "transparent") return Spec{{0.0, 0.0, 0.0}, 0.0, Space::Srgb};
    auto it = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors), name,
                               [](const NamedColor& c, std::string_view n) { return c.name < n; });
    // The search gives the first entry not less than the name, which need not be equal: "grean"
    // lands on "green" and is turned down here.
    if (it == std::end(kNamedColors) || it->name != name) return std::nullopt;
    // Unpacks one byte per channel and scales it to 0 to 1. For "coral", 0xFF7F50 gives 255, 127
    // and 80, so about 1.0, 0.498 and 0.314.
    return Spec{{((it->rgb >> 16) & 0xFF) / 255.0, ((it->rgb >> 8) & 0xFF) / 255.0, (it->rgb & 0xFF) / 255.0},
                1.0,
                Space::Srgb};
}

// ---- Hexadecimal notation (css-color-4 §5.2) ----

std::optional<Spec> hex_color(std::string_view digits) {
    // The leading "#" is already removed by the caller, so the valid lengths are 3 and 6, or 4 and
    // 8 with alpha.
    std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    // Alpha starts at 255, so the forms with 3 or 6 digits, which never write the fourth byte,
    // come out opaque.
    std::array<int, 4> bytes{0, 0, 0, 255};
    bool pairs = n >= 6;
    for (std::size_t i = 0; i < (pairs ? n / 2 : n); ++i) {
        if (pairs) {
            int hi = hex_value(digits[2 * i]);
            int lo = hex_value(digits[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes[i] = hi * 16 + lo;
        } else {
            int d = hex_value(digits[i]);
            if (d < 0) return std::nullopt;
            // A single digit stands for itself doubled, and d * 16 + d is d * 17: "8" becomes 136,
            // which is 0x88, and "f" becomes 255.
            bytes[i] = d * 17;
        }
    }
    return Spec{{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0}, bytes[3] / 255.0, Space::Srgb};
}

// ---- Tokens of a function's argument list ----

struct Tok {
    enum Kind { Word, Comma, Slash } kind;
    std::string_view text;  // the word; empty for separators

    bool is_word() const { return kind == Word; }
    // An exact comparison, so keywords such as "from" and "in" match only in lower case.
    bool is_word(std::string_view w) const { return kind == Word && text == w; }
};

// Words separated at depth zero by white space, "," and "/"; nested functions stay one word.
std::optional<std::vector<Tok>> tokenize(std::string_view args) {
    // The tokens hold views into `args`, so the text must outlive them. For example, "255 0 0 /
    // 50%" gives three words, a slash and a word.
    std::vector<Tok> tokens;
    long depth = 0;
    // `npos` means that no word is open; otherwise this is the byte offset where the current word
    // began.
    std::size_t word_start = std::string_view::npos;
    auto end_word = [&](std::size_t at) {
        if (word_start != std::string_view::npos) {
            tokens.push_back({Tok::Word, args.substr(word_start, at - word_start)});
            word_start = std::string_view::npos;
        }
    };
    std::size_t pos = 0;
    while (pos < args.size()) {
        // Decoding moves `pos` past the character, so its start is kept: a word begins at it, or
        // ends just before it when it is a separator.
        std::size_t at = pos;
        char32_t c = decode_utf8(args, pos);
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A closing parenthesis without an opening one fails at once; otherwise ")(" would
            // balance out to zero at the end.
            if (--depth < 0) return std::nullopt;
        } else if (depth == 0 && (is_css_ws(c) || c == ',' || c == '/')) {
            end_word(at);
            if (c == ',') tokens.push_back({Tok::Comma, {}});
            if (c == '/') tokens.push_back({Tok::Slash, {}});
            continue;
        }
        // Parentheses reach this line too, so a word may begin with "(" and "calc(1 + 2)" keeps
        // its brackets and inner spaces in one word.
        if (word_start == std::string_view::npos) word_start = at;
    }
    if (depth != 0) return std::nullopt;
    // The last word has no separator after it to close it, so the end of the text does.
    end_word(args.size());
    return tokens;
}

// ---- The arithmetic of channel expressions (css-values-4 §10, restricted to numbers, percentages
// and angles, with the channel keywords of a relative colour) ----

struct Val {
    // Angles are held in degrees whatever unit was written. `Missing` is not produced by `Calc`;
    // `build` sets it for a channel that is exactly `none`.
    enum Kind { Number, Percent, Angle, Missing } kind;
    double value;
};

// A channel name usable inside a relative colour, with its value in the units that the function's
// plain numbers use.
struct Keyword {
    std::string_view name;
    double value;
};

// A recursive-descent evaluator that computes while it reads: `sum` calls `product`, which calls
// `factor`, which returns to `sum` for parentheses, so "*" and "/" bind tighter than "+" and "-".
// The methods share the cursor `pos_`. After an empty result the cursor may stand anywhere, so a
// failed `Calc` is not to be read further.
class Calc {
  public:
    // `depth` is the nesting the text already sits at; every parenthesis inside adds one.
    Calc(std::string_view text, std::span<const Keyword> keywords, int depth)
        : text_(text), keywords_(keywords), depth_(depth) {}

    bool at_end() const { return pos_ == text_.size(); }

    // product (("+" | "-") product)*; both sides of the same kind.
    std::optional<Val> sum() {
        std::optional<Val> left = product();
        while (left) {
            // White space is skipped only to look for an operator. If none follows, the cursor
            // goes back, so the caller sees the text right after the operand.
            std::size_t save = pos_;
            skip_ws();
            if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) {
                pos_ = save;
                break;
            }
            bool plus = text_[pos_++] == '+';
            std::optional<Val> right = product();
            // Kinds are not converted into one another: "10% + 5%" is 15%, while "10% + 5" fails.
            if (!right || right->kind != left->kind) return std::nullopt;
            // Folding into `left` makes the operators left-associative: "10 - 4 - 3" is 3, not 9.
            left->value = plus ? left->value + right->value : left->value - right->value;
        }
        return left;
    }

    // factor (("*" | "/") factor)*.
    std::optional<Val> product() {
        std::optional<Val> left = factor();
        while (left) {
            std::size_t save = pos_;
            skip_ws();
            if (pos_ >= text_.size() || (text_[pos_] != '*' && text_[pos_] != '/')) {
                pos_ = save;
                break;
            }
            bool times = text_[pos_++] == '*';
            std::optional<Val> right = factor();
            if (!right) return std::nullopt;
            if (times) {
                // A product may have only one operand with a unit, and the result takes its kind:
                // "2 * 10%" and "10% * 2" are both 20%, while "10% * 10%" fails.
                if (left->kind == Val::Number) {
                    left->kind = right->kind;
                } else if (right->kind != Val::Number) {
                    return std::nullopt;
                }
                left->value *= right->value;
            } else {
                // The divisor must be a plain number other than zero, so a quotient keeps the kind
                // of its left side.
                if (right->kind != Val::Number || right->value == 0.0) return std::nullopt;
                // Multiplying by the reciprocal rounds twice and can differ from a direct division
                // in the last bit: 49 / 49 gives just under 1 here.
                left->value *= 1.0 / right->value;
            }
        }
        return left;
    }

    // A parenthesised sum, calc(), a constant or channel keyword, or a number with its unit.
    std::optional<Val> factor() {
        skip_ws();
        if (pos_ >= text_.size()) return std::nullopt;
        char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            return nested_sum();
        }
        if (is_letter(c)) {
            std::size_t start = pos_;
            // Digits and "-" belong to an identifier, so "r-1" is read as one unknown name and
            // fails, whereas "r - 1" subtracts.
            while (pos_ < text_.size() &&
                   (is_letter(text_[pos_]) || is_digit(text_[pos_]) || text_[pos_] == '-')) {
                ++pos_;
            }
            std::string_view ident = text_.substr(start, pos_ - start);
            if (ident == "e") return Val{Val::Number, 2.718281828459045};
            if (ident == "pi") return Val{Val::Number, 3.141592653589793};
            if (ident == "calc") {
                // Space before the parenthesis can occur only within an outer parenthesis, since
                // at depth zero the tokenizer would have split the word there.
                skip_ws();
                if (pos_ >= text_.size() || text_[pos_] != '(') return std::nullopt;
                ++pos_;
                return nested_sum();
            }
            // Channel keywords count as plain numbers, even a hue or a lightness, so "r + 10"
            // works and "r + 10%" does not.
            for (const Keyword& k : keywords_) {
                if (k.name == ident) return Val{Val::Number, k.value};
            }
            // `none` ends up here as well when it is part of an expression: it is accepted only as
            // a whole channel or alpha.
            return std::nullopt;
        }
        return number();
    }

  private:
    static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

    void skip_ws() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }

    // After an opening parenthesis: a sum and the closing one. Each level counts against the shared
    // nesting limit, so a long run of "((((" fails instead of exhausting the stack.
    std::optional<Val> nested_sum() {
        // Checked before descending. `depth_` starts from the nesting of the surrounding
        // functions, so colours and parentheses draw on the same limit.
        if (depth_ + 1 > MAX_CSS_NESTING) return std::nullopt;
        ++depth_;
        std::optional<Val> inner = sum();
        // Restored on the way out, so parentheses side by side, as in "(1) + (2)", count as one
        // level rather than two.
        --depth_;
        if (!inner) return std::nullopt;
        skip_ws();
        if (pos_ >= text_.size() || text_[pos_] != ')') return std::nullopt;
        ++pos_;
        return inner;
    }

    // Reads an optional sign, digits, fraction and exponent, then a unit. The scan uses its own
    // index `p`, and `pos_` moves only once the number has been converted.
    std::optional<Val> number() {
        std::size_t start = pos_;
        std::size_t p = pos_;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
        std::size_t digits = 0;
        while (p < text_.size() && is_digit(text_[p])) ++p, ++digits;
        // The point is taken only with a digit after it: ".5" is a number, while "1." stops after
        // the "1" and leaves the point to make the caller fail.
        if (p < text_.size() && text_[p] == '.' && p + 1 < text_.size() && is_digit(text_[p + 1])) {
            ++p;
            while (p < text_.size() && is_digit(text_[p])) ++p, ++digits;
        }
        if (digits == 0) return std::nullopt;
        bool negative_exponent = false;
        // An "e" starts an exponent only when digits follow, with or without a sign. In "2em" it
        // is left for the unit scan, which then rejects "em".
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            if (q < text_.size() && is_digit(text_[q])) {
                // `q` is at the first exponent digit, so the character before it is either the
                // sign or the "e" itself.
                negative_exponent = text_[q - 1] == '-';
                while (q < text_.size() && is_digit(text_[q])) ++q;
                p = q;
            }
        }
        // from_chars takes no leading "+".
        std::size_t from = text_[start] == '+' ? start + 1 : start;
        double value = 0.0;
        auto [end, ec] = std::from_chars(text_.data() + from, text_.data() + p, value);
        // The conversion must use exactly the characters scanned above; stopping short means the
        // two disagree about what a number is.
        if (end != text_.data() + p) return std::nullopt;
        // `from_chars` reports the same error for too large and too small and leaves `value`
        // untouched, so the exponent's sign tells them apart: "1e-999" becomes 0 and "1e999"
        // fails.
        if (ec == std::errc::result_out_of_range && negative_exponent) {
            value = text_[start] == '-' ? -0.0 : 0.0;  // too small for a double: it reads as zero
        } else if (ec != std::errc()) {
            return std::nullopt;
        }
        pos_ = p;

        // Letters and "%" directly after the number are taken as its unit, so an unknown one such
        // as "px" fails here instead of being left over.
        std::size_t unit_start = pos_;
        while (pos_ < text_.size() && (is_letter(text_[pos_]) || text_[pos_] == '%')) ++pos_;
        std::string_view unit = text_.substr(unit_start, pos_ - unit_start);
        Val out{Val::Number, value};
        if (unit == "%") {
            out.kind = Val::Percent;
        } else if (unit == "deg") {
            out.kind = Val::Angle;
        } else if (unit == "rad") {
            // Units other than degrees are scaled to them: 180/π per radian, 0.9 per gradian and
            // 360 per turn, so "100grad" and "0.25turn" are both 90.
            out = {Val::Angle, value * 57.29577951308232};
        } else if (unit == "grad") {
            out = {Val::Angle, value * 0.9};
        } else if (unit == "turn") {
            out = {Val::Angle, value * 360.0};
        } else if (!unit.empty()) {
            return std::nullopt;
        }
        // Tested after the scaling, because a finite number can still overflow through its unit,
        // as "1e308turn" does.
        if (!std::isfinite(out.value)) return std::nullopt;
        return out;
    }

    // Both views are borrowed: the text and the keyword list must outlive the `Calc`.
    std::string_view text_;
    std::span<const Keyword> keywords_;
    // Byte offset of the next unread character, never past the end of the text.
    std::size_t pos_ = 0;
    int depth_;
};

// The whole word as one factor.
std::optional<Val> read_word(std::string_view word, std::span<const Keyword> keywords, int depth) {
    // Reading a factor and not a sum means that bare arithmetic fails: "1+2" stops after "1" and
    // is not at its end, while "calc(1+2)" and "(1+2)" are read whole.
    Calc calc(word, keywords, depth);
    std::optional<Val> v = calc.factor();
    if (!v || !calc.at_end()) return std::nullopt;
    return v;
}

// ---- The channel list ----

std::optional<Spec> parse_at(std::string_view text, int depth);

// Both comparisons are false for NaN, so a missing component passes through unchanged. An infinite
// value is brought to the nearer bound.
double clamp_keep_nan(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// The origin of a relative colour, converted into the function's space, as its channel keywords
// (css-color-5 §4.1). Missing components read as 0.
std::vector<Keyword> origin_keywords(const Spec& origin, Space space, bool legacy) {
    Spec in = origin.convert(space);
    std::array<std::string_view, 3> names{"r", "g", "b"};
    // The factor from a stored channel to the number a writer would use. It undoes the division in
    // `channel_value`: a red of 128/255 reads as 128 in `rgb(from … r g b)` and is divided by 255
    // again when stored.
    std::array<double, 3> scale{1.0, 1.0, 1.0};
    switch (space) {
        case Space::XyzD50:
        case Space::XyzD65:
            names = {"x", "y", "z"};
            break;
        case Space::Lab:
        case Space::Oklab:
            names = {"l", "a", "b"};
            break;
        case Space::Lch:
        case Space::Oklch:
            names = {"l", "c", "h"};
            break;
        case Space::Hsl:
            names = {"h", "s", "l"};
            scale = {1.0, 100.0, 100.0};
            break;
        case Space::Hwb:
            names = {"h", "w", "b"};
            scale = {1.0, 100.0, 100.0};
            break;
        default:
            // Only `rgb()` and `rgba()` count to 255. The same space reached through `color(srgb
            // …)` keeps its channels at 0 to 1.
            if (space == Space::Srgb && legacy) scale = {255.0, 255.0, 255.0};
            break;
    }
    auto known = [](double v) { return std::isnan(v) ? 0.0 : v; };
    std::vector<Keyword> keywords;
    for (std::size_t i = 0; i < 3; ++i) keywords.push_back({names[i], known(in.channels[i]) * scale[i]});
    // Alpha is offered as 0 to 1 in every space, without a scale.
    keywords.push_back({"alpha", known(in.alpha)});
    return keywords;
}

// One channel value in the function's space and units (css-color-4 §5.1, §7, §8, §9, §10).
std::optional<double> channel_value(Space space, bool legacy, std::size_t index, Val v) {
    // Comes before the kind checks, so `none` is accepted for a hue as well as for the other
    // channels.
    if (v.kind == Val::Missing) return kNaN;
    bool hue = static_cast<int>(index) == space.hue_index();
    // A hue is a plain number of degrees or an angle, never a percentage. It is passed on as it
    // is, without wrapping: 400 stays 400 here.
    if (hue) {
        if (v.kind == Val::Percent) return std::nullopt;
        return v.value;
    }
    if (v.kind == Val::Angle) return std::nullopt;
    bool percent = v.kind == Val::Percent;
    switch (space) {
        case Space::Srgb:
            // Numbers count to 255 and percentages to 100, and both are clamped: 128 gives about
            // 0.502, 50% gives 0.5 and 300 gives 1.
            if (legacy) return clamp_keep_nan(percent ? v.value / 100.0 : v.value / 255.0, 0.0, 1.0);
            // In `color()` numbers are already on the 0 to 1 scale. They are not clamped, so
            // values outside the sRGB range reach the `Spec`.
            return percent ? v.value / 100.0 : v.value;
        case Space::Lab:
            // Lightness runs from 0 to 100, so 50% and 50 mean the same. The other two channels
            // are unbounded, with 100% standing for 125.
            if (index == 0) return clamp_keep_nan(percent ? v.value / 100.0 * 100.0 : v.value, 0.0, 100.0);
            return percent ? v.value / 100.0 * 125.0 : v.value;
        case Space::Lch:
            if (index == 0) return clamp_keep_nan(percent ? v.value / 100.0 * 100.0 : v.value, 0.0, 100.0);
            // Chroma has no upper bound, but a negative one becomes 0. Here 100% is 150, so 20%
            // gives 30.
            return std::max(percent ? v.value / 100.0 * 150.0 : v.value, 0.0);
        case Space::Oklab:
            if (index == 0) return clamp_keep_nan(percent ? v.value / 100.0 : v.value, 0.0, 1.0);
            return percent ? v.value / 100.0 * 0.4 : v.value;
        case Space::Oklch:
            if (index == 0) return clamp_keep_nan(percent ? v.value / 100.0 : v.value, 0.0, 1.0);
            return std::max(percent ? v.value / 100.0 * 0.4 : v.value, 0.0);
        case Space::Hsl:
        case Space::Hwb:
            // Numbers and percentages mean the same for these channels, so 40 and 40% are both
            // stored as 0.4.
            return clamp_keep_nan(v.value / 100.0, 0.0, 1.0);
        default:
            // The other rgb-like spaces and XYZ: numbers as they stand, percentages of 1.
            return percent ? v.value / 100.0 : v.value;
    }
}

// The shared reader of a colour function's channels and alpha.
std::optional<Spec> build(Space space, const std::optional<Spec>& origin, std::span<const Tok> tokens,
                          bool legacy, int depth) {
    // `legacy` is true for every function named after its space, also when written without commas;
    // it is false for `color()`. One comma anywhere selects the strict comma form.
    bool commas =
        std::any_of(tokens.begin(), tokens.end(), [](const Tok& t) { return t.kind == Tok::Comma; });
    bool slash = std::any_of(tokens.begin(), tokens.end(), [](const Tok& t) { return t.kind == Tok::Slash; });
    std::vector<std::string_view> channels;
    std::optional<std::string_view> alpha_word;
    if (commas) {
        // css-color-4 §15: the legacy comma-separated syntax, only in rgb(a)() and hsl(a)().
        if (!legacy || origin || (space != Space::Srgb && space != Space::Hsl)) return std::nullopt;
        // Three channels with two commas make 5 tokens, and an alpha adds a comma and a word for
        // 7. The loop then requires words at even positions and commas at odd ones, which also
        // rules out a slash.
        if (tokens.size() != 5 && tokens.size() != 7) return std::nullopt;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].kind != (i % 2 == 0 ? Tok::Word : Tok::Comma)) return std::nullopt;
            if (i % 2 == 0) channels.push_back(tokens[i].text);
        }
        if (channels.size() == 4) {
            alpha_word = channels.back();
            channels.pop_back();
        }
    } else {
        std::span<const Tok> words = tokens;
        if (slash) {
            // The slash must be the last token but one, with a word after it. The size test comes
            // first so that the index cannot wrap below zero; a further slash fails in the loop
            // below.
            if (tokens.size() < 2 || tokens[tokens.size() - 2].kind != Tok::Slash ||
                !tokens.back().is_word()) {
                return std::nullopt;
            }
            alpha_word = tokens.back().text;
            words = tokens.first(tokens.size() - 2);
        }
        for (const Tok& t : words) {
            if (!t.is_word()) return std::nullopt;
            channels.push_back(t.text);
        }
        if (channels.size() != 3) return std::nullopt;
    }

    std::vector<Keyword> keywords;
    // Without an origin the list stays empty, so a channel name such as "r" is an unknown word and
    // the colour fails.
    if (origin) keywords = origin_keywords(*origin, space, legacy);

    std::array<Val, 3> vals{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (channels[i] == "none") {
            vals[i] = {Val::Missing, kNaN};
            continue;
        }
        std::optional<Val> v = read_word(channels[i], keywords, depth);
        if (!v) return std::nullopt;
        vals[i] = *v;
    }

    if (commas) {
        // Legacy rules: rgb() all numbers or all percentages; hsl() a hue and two percentages.
        if (space == Space::Srgb) {
            // Also turns away `none`, whose kind is neither of these, and mixtures such as
            // "rgb(255, 0%, 0)".
            Val::Kind first = vals[0].kind;
            if (first != Val::Number && first != Val::Percent) return std::nullopt;
            if (vals[1].kind != first || vals[2].kind != first) return std::nullopt;
        } else {
            if (vals[0].kind != Val::Number && vals[0].kind != Val::Angle) return std::nullopt;
            if (vals[1].kind != Val::Percent || vals[2].kind != Val::Percent) return std::nullopt;
        }
    }

    Spec out{{}, 1.0, space};
    for (std::size_t i = 0; i < 3; ++i) {
        std::optional<double> c = channel_value(space, legacy, i, vals[i]);
        if (!c) return std::nullopt;
        out.channels[i] = *c;
    }

    if (!alpha_word) {
        // The origin's alpha is copied as it is, so a missing alpha stays missing. Writing "/
        // alpha" instead goes through the keyword, which reads it as 0.
        out.alpha = origin ? origin->alpha : 1.0;
    } else if (*alpha_word == "none") {
        // The comma form has no `none`. For the channels the kind checks above enforce this; alpha
        // needs its own test.
        if (commas) return std::nullopt;
        out.alpha = kNaN;
    } else {
        std::optional<Val> a = read_word(*alpha_word, keywords, depth);
        if (!a || a->kind == Val::Angle) return std::nullopt;
        // Alpha takes a number or a percentage, and both end within 0 to 1: "50%" and "0.5" agree,
        // and "2" becomes 1.
        out.alpha = clamp_keep_nan(a->kind == Val::Percent ? a->value / 100.0 : a->value, 0.0, 1.0);
    }
    return out;
}

// "from <colour>" at the start of a relative colour (css-color-5 §4).
std::optional<std::optional<Spec>> take_origin(std::span<const Tok>& tokens, int depth) {
    // The two optionals differ: an empty outer one means the origin is there but unreadable, an
    // empty inner one means there is no "from" and the tokens are untouched.
    if (tokens.size() < 2 || !tokens[0].is_word("from") || !tokens[1].is_word()) return std::optional<Spec>();
    std::optional<Spec> origin = parse_at(tokens[1].text, depth);
    if (!origin) return std::nullopt;
    // `tokens` is the caller's span, so the caller goes on after the two words used here.
    tokens = tokens.subspan(2);
    return origin;
}

// rgb(), rgba(), hsl(), hsla(), hwb(), lab(), lch(), oklab(), oklch().
std::optional<Spec> parse_channels(Space space, std::span<const Tok> tokens, int depth) {
    // Taken first because `build` expects only channels and alpha in its tokens.
    std::optional<std::optional<Spec>> origin = take_origin(tokens, depth);
    if (!origin) return std::nullopt;
    return build(space, *origin, tokens, true, depth);
}

// color() with a predefined space (css-color-4 §10).
std::optional<Spec> parse_color_fn(std::span<const Tok> tokens, int depth) {
    std::optional<std::optional<Spec>> origin = take_origin(tokens, depth);
    if (!origin) return std::nullopt;
    // In a relative colour the space name follows the origin, as in "color(from red srgb r g b)".
    // The list may be empty once the origin has been removed.
    if (tokens.empty() || !tokens[0].is_word()) return std::nullopt;
    std::optional<Space> space = Space::from_name(tokens[0].text);
    // `from_name` may know a space that `color()` does not take, such as a polar one that is valid
    // for mixing; those are refused here.
    if (!space || !(space->is_rgb_like() || *space == Space::XyzD50 || *space == Space::XyzD65))
        return std::nullopt;
    return build(*space, *origin, tokens.subspan(1), false, depth);
}

// One colour argument of color-mix(): a colour and an optional percentage in either order.
struct MixPart {
    Spec color;
    // From 0 to 1, and empty when no percentage was written. `parse_mix` needs the difference,
    // because an absent share is derived from the other one.
    std::optional<double> fraction;
};

std::optional<double> mix_percentage(std::string_view word, int depth) {
    if (word == "none") return std::nullopt;
    std::optional<Val> v = read_word(word, {}, depth);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!v || v->kind != Val::Percent || !(v->value >= 0.0 && v->value <= 100.0)) return std::nullopt;
    return v->value / 100.0;
}

std::optional<MixPart> mix_part(std::span<const Tok> group, int depth) {
    // An empty group comes from a comma with nothing on one side of it.
    if (group.empty() || group.size() > 2) return std::nullopt;
    for (const Tok& t : group) {
        if (!t.is_word()) return std::nullopt;
    }
    if (group.size() == 1) {
        std::optional<Spec> color = parse_at(group[0].text, depth);
        if (!color) return std::nullopt;
        return MixPart{*color, std::nullopt};
    }
    std::optional<Spec> color = parse_at(group[0].text, depth);
    std::string_view percentage = group[1].text;
    // The order is found by trying: in "30% red" the first word is no colour, so the second is
    // read as one and the first becomes the percentage.
    if (!color) {
        color = parse_at(group[1].text, depth);
        percentage = group[0].text;
        if (!color) return std::nullopt;
    }
    std::optional<double> fraction = mix_percentage(percentage, depth);
    // A percentage that is present but invalid fails the whole mix; it is not treated as left out.
    if (!fraction) return std::nullopt;
    return MixPart{*color, fraction};
}

// color-mix() (css-color-5 §2).
std::optional<Spec> parse_mix(std::span<const Tok> tokens, int depth) {
    std::vector<std::span<const Tok>> groups;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        // The step past the last token closes the final group, so there is one group more than
        // there are commas: two colours alone make 2, and with an "in" part 3.
        if (i == tokens.size() || tokens[i].kind == Tok::Comma) {
            groups.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }

    // Used when the "in" part is left out and only two colours are given.
    Space in = Space::Oklab;
    HueMethod method = HueMethod::Shorter;
    if (groups.size() == 3) {
        std::span<const Tok> head = groups[0];
        for (const Tok& t : head) {
            if (!t.is_word()) return std::nullopt;
        }
        if ((head.size() != 2 && head.size() != 4) || !head[0].is_word("in")) return std::nullopt;
        std::optional<Space> space = Space::from_name(head[1].text);
        if (!space) return std::nullopt;
        in = *space;
        if (head.size() == 4) {
            static constexpr std::pair<std::string_view, HueMethod> kMethods[] = {
                {"shorter", HueMethod::Shorter},
                {"longer", HueMethod::Longer},
                {"increasing", HueMethod::Increasing},
                {"decreasing", HueMethod::Decreasing},
            };
            auto found = std::find_if(std::begin(kMethods), std::end(kMethods),
                                      [&](const auto& m) { return m.first == head[2].text; });
            // A hue method needs the word "hue" after it and a space that has a hue, so "in lab
            // longer hue" fails.
            if (found == std::end(kMethods) || !head[3].is_word("hue") || !in.is_polar()) return std::nullopt;
            method = found->second;
        }
        // From here on groups 0 and 1 are the two colours in both forms.
        groups.erase(groups.begin());
    } else if (groups.size() != 2) {
        return std::nullopt;
    }

    std::optional<MixPart> first = mix_part(groups[0], depth);
    if (!first) return std::nullopt;
    std::optional<MixPart> second = mix_part(groups[1], depth);
    if (!second) return std::nullopt;

    // css-color-5 §2.1: normalise the percentages; a sum below 100% scales the alpha down.
    std::optional<double> p1 = first->fraction;
    std::optional<double> p2 = second->fraction;
    // `w` is the second colour's share before normalising and `s` the sum of both shares. With no
    // percentages this is an even mix.
    double w = 0.5;
    double s = 1.0;
    // For 30% and 50%, `s` is 0.8 and `w` is 0.5, so the second colour weighs 0.625 and alpha is
    // scaled by 0.8.
    if (p1 && p2) {
        s = *p1 + *p2;
        w = *p2;
    } else if (p1) {
        // A lone percentage leaves the rest to the other colour: 25% for the first gives the
        // second 0.75, and the sum is 1.
        w = 1.0 - *p1;
        s = *p1 + w;
    } else if (p2) {
        w = *p2;
        s = (1.0 - *p2) + *p2;
    }
    // Two shares of 0% have no ratio, and the division below would be by zero.
    if (s <= 0.0) return std::nullopt;
    Spec mixed = mix(in, method, first->color, second->color, w / s);
    // A sum above 1 only affects the weights: 80% and 40% give the second colour a third, and
    // alpha is not raised.
    mixed.alpha *= std::min(s, 1.0);
    return mixed;
}

// The entry point for a whole colour and for each colour nested in another. The text must already
// be trimmed and in lower case.
std::optional<Spec> parse_at(std::string_view text, int depth) {
    if (depth > MAX_CSS_NESTING) return std::nullopt;
    if (!text.empty() && text[0] == '#') return hex_color(text.substr(1));

    std::size_t open = text.find('(');
    if (open == std::string_view::npos) return named_color(text);
    // The text must end with the closing parenthesis. This also keeps the length below from
    // wrapping: "rgb(1 2 3)" has 10 characters with "(" at 3, so 5 characters lie between the
    // brackets.
    if (text.size() < 2 || text.back() != ')' || text.size() - 1 == open) return std::nullopt;
    std::string_view name = text.substr(0, open);
    std::optional<std::vector<Tok>> tokens = tokenize(text.substr(open + 1, text.size() - open - 2));
    if (!tokens || tokens->empty()) return std::nullopt;

    // The arguments sit one level deeper than the function.
    int inner = depth + 1;
    static constexpr std::pair<std::string_view, Space::Id> kFunctions[] = {
        {"rgb", Space::Srgb}, {"rgba", Space::Srgb},   {"hsl", Space::Hsl},
        {"hsla", Space::Hsl}, {"hwb", Space::Hwb},     {"lab", Space::Lab},
        {"lch", Space::Lch},  {"oklab", Space::Oklab}, {"oklch", Space::Oklch},
    };
    for (const auto& [fn, space] : kFunctions) {
        if (fn == name) return parse_channels(space, *tokens, inner);
    }
    if (name == "color") return parse_color_fn(*tokens, inner);
    if (name == "color-mix") return parse_mix(*tokens, inner);
    return std::nullopt;
}

// Expects 0 to 255 and writes exactly two digits, with a leading zero where needed: 200 gives "C8"
// and 5 gives "05".
void append_byte_hex(std::string& out, int byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

// `to_chars` without a precision writes the shortest text that reads back as the same float, so
// 0.1f prints as "0.1". That fits well within the 32 bytes.
void append_shortest(std::string& out, float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace
}  // namespace color_syntax

// Does not trim or lower-case, so " red" and "RED" both fail; `Color::parse` prepares its text
// first.
std::optional<Spec> parse_spec(std::string_view text) {
    return color_syntax::parse_at(text, 0);
}

CssResult<Color> Color::parse(std::string_view text) {
    // The parser's tokens are views into this string, so it has to live until parsing is done.
    std::string lower = ascii_lower(trim_ws(text));
    std::optional<Spec> spec = parse_spec(lower);
    // The error gets the text as the caller wrote it, not the lower-case copy.
    if (!spec) return err(CssError::invalid("color", text));
    Channels rgb = spec->channels;
    if (spec->space != Space::Srgb) {
        for (double& c : rgb) {
            // Missing channels become 0 before the conversion, where a NaN could spread from one
            // channel to the others. Without a conversion, `from_channels` does the same
            // replacement.
            if (std::isnan(c)) c = 0.0;
        }
        rgb = space::convert(spec->space, Space::Srgb, rgb);
    }
    return from_channels(rgb, spec->alpha);
}

Color Color::from_channels(const Channels& rgb, double alpha) {
    // NaN is tested first because `std::clamp` would hand it back unchanged. Each channel is cut
    // on its own, so an out-of-range 1.2 becomes 1 and the others keep their values.
    auto unit = [](double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return Color{unit(rgb[0]), unit(rgb[1]), unit(rgb[2]), unit(alpha)};
}

std::string Color::to_css() const {
    // NaN is caught first, since converting it to an integer is undefined. Rounding goes to the
    // nearest byte: 0.5 gives 127.5, which becomes 128.
    auto byte = [](float v) {
        if (std::isnan(v)) return 0;
        return static_cast<int>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    int rb = byte(r), gb = byte(g), bb = byte(b);
    std::string out;
    if (a >= 1.0f) {
        out = "#";
        color_syntax::append_byte_hex(out, rb);
        color_syntax::append_byte_hex(out, gb);
        color_syntax::append_byte_hex(out, bb);
        return out;
    }
    // The keyword is kept for zero alpha with all three bytes zero. A clear red is written as
    // `rgba` so that its channels are not lost.
    if (a > 0.0f || std::isnan(a) || rb != 0 || gb != 0 || bb != 0) {
        return "rgba(" + std::to_string(rb) + ", " + std::to_string(gb) + ", " + std::to_string(bb) + ", " +
               fmt_num(a) + ")";
    }
    return "transparent";
}

// Prints the stored floats themselves, so two colours that `to_css` rounds to the same bytes can
// still be told apart.
std::string Color::debug() const {
    std::string out = "Color { r: ";
    color_syntax::append_shortest(out, r);
    out += ", g: ";
    color_syntax::append_shortest(out, g);
    out += ", b: ";
    color_syntax::append_shortest(out, b);
    out += ", a: ";
    color_syntax::append_shortest(out, a);
    out += " }";
    return out;
}

// GoogleTest finds a function with this name and signature by argument lookup and uses it to print
// values in failed assertions.
void PrintTo(const Color& color, std::ostream* out) {
    *out << color.debug();
}

std::optional<float> parse_angle_deg(std::string_view text) {
    std::string_view t = trim_ws(text);
    float factor = 1.0f;
    // On a match it also shortens `t` and sets `factor`, so at most one call may succeed for each
    // text.
    auto strip = [&](std::string_view suffix, float f) {
        if (t.size() >= suffix.size() && t.substr(t.size() - suffix.size()) == suffix) {
            t.remove_suffix(suffix.size());
            factor = f;
            return true;
        }
        return false;
    };
    // "grad" has to be tried before "rad", which is also its ending: "100grad" would otherwise
    // leave "100g". With no unit the factor stays 1 and the number counts as degrees.
    if (!strip("deg", 1.0f) && !strip("grad", 0.9f) && !strip("rad", 57.295776f)) strip("turn", 360.0f);
    // Trimmed again because removing the unit can leave a space behind, as in "90 deg".
    std::optional<float> number = parse_decimal(trim_ws(t));
    if (!number) return std::nullopt;
    return *number * factor;
}

}  // namespace design_core
