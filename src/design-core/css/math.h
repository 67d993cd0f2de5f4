#pragma once
// The engine behind calc(), min(), max() and clamp() in lengths. Everything that can be folded is folded
// while parsing, so what survives into a style is either a linear sum over six units (`Calc`) or a
// min/max/clamp over such sums (`MathFn`) whose arguments mix units only layout can compare. Functions
// are interned, so a length holding one stays a small plain value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace design_core {

// The sizes a length is resolved with; the percentage basis travels beside it.
struct LengthContext {
    float viewport_width = 0;   // px that 100vw stands for
    float viewport_height = 0;  // px that 100vh stands for
    float font_size = 0;        // px per em
    float root_font_size = 0;   // px per rem

    bool operator==(const LengthContext&) const = default;
};

// The fixed order in which sums list, print, compare and key their units: the unit texts sorted.
enum class CalcUnit : std::uint8_t { Pct, Em, Px, Rem, Vh, Vw };
inline constexpr std::size_t CALC_UNIT_COUNT = 6;
inline constexpr std::array<std::string_view, CALC_UNIT_COUNT> CALC_UNIT_TEXTS{"%",   "em", "px",
                                                                               "rem", "vh", "vw"};

// A linear sum of lengths. A zero coefficient means the term is absent.
struct Calc {
    float px = 0;
    float pct = 0;  // percent of the percentage basis
    float em = 0;
    float rem = 0;
    float vw = 0;  // percent of the viewport width
    float vh = 0;  // percent of the viewport height

    static Calc of(CalcUnit unit, float value);

    float coef(CalcUnit unit) const;
    float& coef(CalcUnit unit);

    // At most one non-zero coefficient (NaN counts as non-zero).
    bool single_unit() const;
    // The first non-zero coefficient's unit in unit order; px for the all-zero sum.
    CalcUnit unit() const;

    // The text between "calc(" and ")": terms in unit order, "0px" when there are none.
    std::string sum_css() const;

    // px + pct% of basis + em × font size + rem × root font size + vw% and vh% of the viewport.
    float value(const LengthContext& c, float basis) const;

    bool operator==(const Calc&) const = default;
};

enum class MathOp : std::uint8_t { Min, Max, Clamp };

// "min", "max" or "clamp".
std::string_view math_op_name(MathOp op);

// Apply the operator to resolved values, skipping NaN. Min of nothing is +infinity, max of nothing is
// -infinity; clamp reads the first three values (a missing one counts as 0) as lower, preferred, upper.
float apply_math_op(MathOp op, std::span<const float> values);

// min(), max() or clamp() over sums: at least two arguments for min and max, exactly three for clamp
// (lower bound, preferred value, upper bound) once parsed.
struct MathFn {
    MathOp op = MathOp::Min;
    std::vector<Calc> args;

    float resolve(const LengthContext& c, float basis) const;

    bool has_percent() const;

    // "min(100% - 20px, 640px)"
    std::string to_css() const;

    // The one shared node for (op, args), keyed on the coefficients' bit patterns (with -0 as +0). The
    // table is process-wide, guarded by a mutex, and never frees a node, so the pointer stays valid for
    // the life of the process. It holds at most MAX_INTERNED_MATH_FNS distinct nodes: once full, a new
    // distinct function gives nullptr (its parse fails) rather than growing without bound.
    static const MathFn* intern(MathOp op, std::vector<Calc> args);

    bool operator==(const MathFn&) const = default;
};

// About 170 bytes a node: the table tops out near 45 MB however many distinct functions outside text brings.
inline constexpr std::size_t MAX_INTERNED_MATH_FNS = std::size_t{1} << 18;

// How many distinct functions the intern table holds.
std::size_t interned_math_fn_count();

// A value while parsing: a plain number, a length sum, or an unfolded function.
struct MathVal {
    std::variant<float, Calc, MathFn> v;

    bool is_num() const { return v.index() == 0; }
    bool is_calc() const { return v.index() == 1; }
    bool is_math() const { return v.index() == 2; }
    float num() const { return std::get<0>(v); }
    const Calc& calc() const { return std::get<1>(v); }
    const MathFn& math() const { return std::get<2>(v); }

    // Number + number, sum + sum, or sum + function (added to every argument). Else nothing.
    static std::optional<MathVal> add(MathVal a, MathVal b);
    // Multiply (or divide) every coefficient by f. A negative factor turns min into max and back, and
    // makes a clamp unrepresentable (nothing).
    static std::optional<MathVal> scale(MathVal v, bool divide, float f);
};

// Recursive descent over lower-cased expression text. Every method starts at `pos` and leaves it after
// what it consumed; nothing means the text is not a valid expression there. Nesting of parentheses and
// functions deeper than MAX_CSS_NESTING fails.
class MathParser {
  public:
    explicit MathParser(std::string_view text) : text(text) {}

    std::optional<MathVal> sum();
    std::optional<MathVal> product();
    std::optional<MathVal> value();
    std::optional<MathVal> function();

    std::string_view text;
    std::size_t pos = 0;

  private:
    bool at(char c) const { return pos < text.size() && text[pos] == c; }
    bool skip_ws();  // true when at least one white-space byte was skipped
    std::optional<MathVal> number();
    std::optional<MathVal> call(std::string_view name);

    int depth_ = 0;
};

// Fold same-unit arguments of min/max, and a clamp whose three arguments share one unit.
std::optional<MathVal> reduce_math(MathOp op, std::vector<Calc> args);

// A math expression that folds to a finite plain number, as line-height takes it: "calc(3 / 2)" is 1.5.
std::optional<float> parse_math_number(std::string_view text);

}  // namespace design_core
