/*
 * Parses CSS math expressions, folds what can be compared before layout, and evaluates the rest
 * against font sizes, viewport and percentage basis. The parser descends from sum to product to
 * value, and value re-enters sum for parentheses and function arguments. Each level hands up a
 * MathVal that add and scale combine, while call gathers a function's arguments and reduce_math
 * folds or keeps them. An empty optional at one level fails the levels above it too. Interning is
 * a separate step: the parser returns a function by value and does not touch the process-wide
 * table, so its caller must pass the result to MathFn::intern to get the shared node.
 */
#include "design-core/css/math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "design-core/base/check.h"
#include "design-core/css/value.h"

namespace design_core {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// The smaller of two values where a NaN one gives way to the other.
float min_skip_nan(float acc, float v) {
    // With both arguments NaN the accumulator comes back, still NaN. On a tie the accumulator is
    // kept as well.
    if (std::isnan(v)) return acc;
    if (std::isnan(acc)) return v;
    return v < acc ? v : acc;
}

// The explicit NaN checks matter because a comparison with NaN is false, which would leave a NaN
// accumulator in place for good.
float max_skip_nan(float acc, float v) {
    if (std::isnan(v)) return acc;
    if (std::isnan(acc)) return v;
    return v > acc ? v : acc;
}

// max(lower, min(preferred, upper)): a NaN upper yields the preferred value, a NaN inner result the lower.
float clamp_skip_nan(float lower, float preferred, float upper) {
    // With crossed bounds the lower one wins: for (10, 5, 2) the inner minimum is 2 and the outer
    // maximum 10.
    return max_skip_nan(lower, min_skip_nan(preferred, upper));
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Hashing, key comparison, printing and the single-unit tests all walk this array, so it must list
// each unit once. Its order decides the order of printed terms and which unit Calc::unit() finds
// first.
constexpr std::array<CalcUnit, CALC_UNIT_COUNT> UNITS{CalcUnit::Pct, CalcUnit::Em, CalcUnit::Px,
                                                      CalcUnit::Rem, CalcUnit::Vh, CalcUnit::Vw};

// Matches lower-case text only, which is why the parser must be given lowered input. Absolute
// units other than px give nothing here and go to absolute_px in MathParser::number.
std::optional<CalcUnit> unit_from_text(std::string_view unit) {
    if (unit == "%") return CalcUnit::Pct;
    if (unit == "px") return CalcUnit::Px;
    if (unit == "em") return CalcUnit::Em;
    if (unit == "rem") return CalcUnit::Rem;
    if (unit == "vw") return CalcUnit::Vw;
    if (unit == "vh") return CalcUnit::Vh;
    return std::nullopt;
}

// ---- The intern table ----

std::uint32_t key_bits(float f) {
    // Adding +0 turns -0 into +0, so the two zeros share a key. Comparing bits rather than floats
    // also lets a NaN coefficient match itself, which == would refuse.
    return std::bit_cast<std::uint32_t>(f + 0.0f);
}

// Must use the same key_bits as FnKeyEq, or functions that compare equal could hash apart and be
// stored twice. Argument order affects the hash, as it does equality.
struct FnHash {
    std::size_t operator()(const MathFn* fn) const {
        std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(fn->op);
        for (const Calc& a : fn->args) {
            for (CalcUnit u : UNITS) {
                h ^= key_bits(a.coef(u));
                h *= 1099511628211ull;
            }
        }
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Compares position by position, so min(10px, 5%) and min(5%, 10px) are different keys and get
// separate nodes.
struct FnKeyEq {
    bool operator()(const MathFn* a, const MathFn* b) const {
        if (a->op != b->op || a->args.size() != b->args.size()) return false;
        for (std::size_t i = 0; i < a->args.size(); ++i) {
            for (CalcUnit u : UNITS) {
                if (key_bits(a->args[i].coef(u)) != key_bits(b->args[i].coef(u))) return false;
            }
        }
        return true;
    }
};

// `index` holds pointers into `nodes`, and both are read and changed only with `mutex` held. A
// deque keeps existing elements in place when it grows at the end; a vector could move them and
// leave dangling pointers in the index and in lengths.
struct InternTable {
    std::mutex mutex;
    std::deque<MathFn> nodes;  // stable addresses; never shrinks
    std::unordered_set<const MathFn*, FnHash, FnKeyEq> index;
};

// Created on first use and deliberately never destroyed: interned nodes outlive every static.
InternTable& table() {
    static InternTable* t = new InternTable();
    return *t;
}

// RAII depth count for one level of parentheses or one function call.
class NestingGuard {
  public:
    // The count goes up even when the limit is exceeded, and the destructor takes it back on every
    // return path, so callers can test too_deep() and simply return.
    explicit NestingGuard(int& depth) : depth_(depth) { ++depth_; }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool too_deep() const { return depth_ > MAX_CSS_NESTING; }

  private:
    int& depth_;
};

}  // namespace

// ---- Calc ----

Calc Calc::of(CalcUnit unit, float value) {
    Calc c;
    c.coef(unit) = value;
    return c;
}

float Calc::coef(CalcUnit unit) const {
    // The cast lets both overloads share one switch; the non-const overload only picks a member
    // and writes nothing.
    return const_cast<Calc*>(this)->coef(unit);
}

float& Calc::coef(CalcUnit unit) {
    switch (unit) {
        case CalcUnit::Pct:
            return pct;
        case CalcUnit::Em:
            return em;
        case CalcUnit::Px:
            return px;
        case CalcUnit::Rem:
            return rem;
        case CalcUnit::Vh:
            return vh;
        case CalcUnit::Vw:
            return vw;
    }
    OLVIK_CHECK(false, "calc unit out of range");
    return px;
}

// The all-zero sum counts as single-unit too, and unit() calls it px. So 0% is treated as 0px when
// arguments are folded: min(0%, 10px) becomes 0px.
bool Calc::single_unit() const {
    int non_zero = 0;
    for (CalcUnit u : UNITS) {
        if (coef(u) != 0) ++non_zero;  // NaN != 0
    }
    return non_zero <= 1;
}

CalcUnit Calc::unit() const {
    for (CalcUnit u : UNITS) {
        if (coef(u) != 0) return u;
    }
    return CalcUnit::Px;
}

std::string Calc::sum_css() const {
    std::string out;
    bool first = true;
    for (CalcUnit u : UNITS) {
        float v = coef(u);
        if (v == 0) continue;
        // The first term carries its own sign, while later ones print the sign as a spaced
        // operator and then the magnitude, because the parser demands white space around + and -.
        // With pct 100 and px -20 the text is "100% - 20px".
        if (first) {
            out += fmt_num(v);
            first = false;
        } else {
            out += v < 0 ? " - " : " + ";
            out += fmt_num(std::fabs(v));
        }
        out += CALC_UNIT_TEXTS[static_cast<std::size_t>(u)];
    }
    if (first) out = "0px";
    return out;
}

// Percentages and viewport units are stored as written, hence the divisions by 100: 50% of a basis
// of 300 gives 50 * 300 / 100 = 150.
float Calc::value(const LengthContext& c, float basis) const {
    float v = em * c.font_size + px;
    v = v + rem * c.root_font_size;
    v = v + vw * c.viewport_width / 100.0f;
    v = v + vh * c.viewport_height / 100.0f;
    v = v + pct * basis / 100.0f;
    return v;
}

// ---- MathOp and MathFn ----

std::string_view math_op_name(MathOp op) {
    switch (op) {
        case MathOp::Min:
            return "min";
        case MathOp::Max:
            return "max";
        case MathOp::Clamp:
            return "clamp";
    }
    return "min";
}

float apply_math_op(MathOp op, std::span<const float> values) {
    switch (op) {
        case MathOp::Min: {
            // Starting from the identity of the operator means a NaN is simply passed over, and a
            // list of nothing but NaN gives the same result as an empty one.
            float acc = INF;
            for (float v : values) acc = min_skip_nan(acc, v);
            return acc;
        }
        case MathOp::Max: {
            float acc = -INF;
            for (float v : values) acc = max_skip_nan(acc, v);
            return acc;
        }
        case MathOp::Clamp: {
            auto at = [&](std::size_t i) { return i < values.size() ? values[i] : 0.0f; };
            return clamp_skip_nan(at(0), at(1), at(2));
        }
    }
    return 0;
}

float MathFn::resolve(const LengthContext& c, float basis) const {
    // Functions hold a handful of arguments; resolve without allocating.
    constexpr std::size_t INLINE = 8;
    if (args.size() <= INLINE) {
        std::array<float, INLINE> values{};
        for (std::size_t i = 0; i < args.size(); ++i) values[i] = args[i].value(c, basis);
        // The span covers only the real arguments. Passing the whole array would let its zero
        // padding take part, and min(10px, 20px) would give 0.
        return apply_math_op(op, std::span<const float>(values.data(), args.size()));
    }
    std::vector<float> values;
    values.reserve(args.size());
    for (const Calc& a : args) values.push_back(a.value(c, basis));
    return apply_math_op(op, values);
}

bool MathFn::has_percent() const {
    // A percentage in one argument is enough, since which argument wins is not known until the
    // basis is.
    for (const Calc& a : args) {
        if (a.pct != 0) return true;
    }
    return false;
}

std::string MathFn::to_css() const {
    std::string out(math_op_name(op));
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        out += args[i].sum_css();
    }
    out += ')';
    return out;
}

// Returns the existing node for an equal key or stores a new one. The candidate is built before
// the lock is taken to keep the locked section short, and the lock spans lookup and insertion so
// two threads cannot both add the same function.
const MathFn* MathFn::intern(MathOp op, std::vector<Calc> args) {
    MathFn candidate{op, std::move(args)};
    InternTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The lookup comes before the capacity test, so functions already stored are still found when
    // the table is full.
    if (auto it = t.index.find(&candidate); it != t.index.end()) return *it;
    if (t.nodes.size() >= MAX_INTERNED_MATH_FNS) return nullptr;
    // The index must receive the address of the stored node, not of the local candidate, which is
    // gone after the return.
    const MathFn* node = &t.nodes.emplace_back(std::move(candidate));
    t.index.insert(node);
    return node;
}

std::size_t interned_math_fn_count() {
    InternTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.nodes.size();
}

// ---- Arithmetic ----

std::optional<MathVal> MathVal::add(MathVal a, MathVal b) {
    // A number and a length do not add, and neither do two functions; both fall through to
    // nothing.
    if (a.is_num() && b.is_num()) return MathVal{a.num() + b.num()};
    if (a.is_calc() && b.is_calc()) {
        Calc s = a.calc();
        const Calc& o = b.calc();
        s.px += o.px;
        s.pct += o.pct;
        s.em += o.em;
        s.rem += o.rem;
        s.vw += o.vw;
        s.vh += o.vh;
        return MathVal{s};
    }
    // Adding a constant keeps the order of min, max and clamp arguments, so it distributes exactly.
    if (a.is_math() && b.is_calc()) std::swap(a, b);
    if (a.is_calc() && b.is_math()) {
        MathFn fn = std::get<2>(std::move(b.v));
        for (Calc& arg : fn.args) {
            // Both operands are sums here, so this inner call takes the branch above and has a
            // value; the dereference relies on that.
            auto sum = add(MathVal{arg}, a);
            arg = sum->calc();
        }
        return MathVal{std::move(fn)};
    }
    return std::nullopt;
}

std::optional<MathVal> MathVal::scale(MathVal v, bool divide, float f) {
    // Dividing directly rounds once, whereas multiplying by a reciprocal would round twice.
    auto by = [&](float x) { return divide ? x / f : x * f; };
    auto scale_calc = [&](Calc& c) {
        c.px = by(c.px);
        c.pct = by(c.pct);
        c.em = by(c.em);
        c.rem = by(c.rem);
        c.vw = by(c.vw);
        c.vh = by(c.vh);
    };
    if (v.is_num()) return MathVal{by(v.num())};
    if (v.is_calc()) {
        Calc c = v.calc();
        scale_calc(c);
        return MathVal{c};
    }
    MathFn fn = std::get<2>(std::move(v.v));
    for (Calc& arg : fn.args) scale_calc(arg);
    // Negation reverses order: -1 * min(10px, 5%) is max(-10px, -5%). A negated clamp(A, B, C) is
    // min(-A, max(-B, -C)), where the other bound wins on crossing, so no clamp expresses it.
    if (f < 0) {
        if (fn.op == MathOp::Clamp) return std::nullopt;
        fn.op = fn.op == MathOp::Min ? MathOp::Max : MathOp::Min;
    }
    return MathVal{std::move(fn)};
}

// css-values-4 #comp-func: clamp(MIN, VAL, MAX) is max(MIN, min(VAL, MAX)), so MIN wins when the bounds
// cross. Arguments of one unit compare at parse time; mixed ones stay for layout.
std::optional<MathVal> reduce_math(MathOp op, std::vector<Calc> args) {
    if (op == MathOp::Clamp) {
        if (args.size() != 3) return std::nullopt;
        // One shared unit is required of all three. A zero bound reports px, so clamp(0px, 50%,
        // 80%) stays a function, while clamp(10%, 50%, 30%) folds to 30%.
        if (args[0].single_unit() && args[1].single_unit() && args[2].single_unit()) {
            CalcUnit u = args[0].unit();
            if (args[1].unit() == u && args[2].unit() == u) {
                return MathVal{
                    Calc::of(u, clamp_skip_nan(args[0].coef(u), args[1].coef(u), args[2].coef(u)))};
            }
        }
        return MathVal{MathFn{op, std::move(args)}};
    }
    std::vector<Calc> list;
    list.reserve(args.size());
    for (const Calc& arg : args) {
        if (arg.single_unit()) {
            CalcUnit u = arg.unit();
            // The list holds at most one single-unit entry per unit, and a later match folds into
            // the earlier one's place: min(10px, 50%, 4px) becomes min(4px, 50%).
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const Calc& e) { return e.single_unit() && e.unit() == u; });
            if (same != list.end()) {
                float kept = op == MathOp::Min ? min_skip_nan(same->coef(u), arg.coef(u))
                                               : max_skip_nan(same->coef(u), arg.coef(u));
                *same = Calc::of(u, kept);
                continue;
            }
        }
        // Mixed-unit sums cannot be ordered yet, but an exact repeat adds nothing to min or max
        // and is dropped.
        if (std::find(list.begin(), list.end(), arg) != list.end()) continue;
        list.push_back(arg);
    }
    if (list.empty()) return std::nullopt;
    // One survivor needs no function, so min(5px) and min(5px, 8px) both end up as the plain sum
    // 5px.
    if (list.size() == 1) return MathVal{list[0]};
    return MathVal{MathFn{op, std::move(list)}};
}

// ---- Parser ----

bool MathParser::skip_ws() {
    std::size_t start = pos;
    while (pos < text.size() && is_ascii_ws(text[pos])) ++pos;
    return pos > start;
}

// css-values-4 #calc-syntax: <calc-sum> = <calc-product> [ [ '+' | '-' ] <calc-product> ]*, where "+"
// and "-" must have white space on both sides.
std::optional<MathVal> MathParser::sum() {
    auto left = product();
    if (!left) return std::nullopt;
    for (;;) {
        std::size_t mark = pos;
        bool ws_before = skip_ws();
        // Without white space and an operator the sum ends here, and the position goes back so the
        // caller sees the text untouched. "1px+2px" therefore yields 1px and stops at the plus,
        // which the enclosing call then rejects.
        if (!ws_before || !(at('+') || at('-'))) {
            pos = mark;
            return left;
        }
        bool minus = text[pos] == '-';
        ++pos;
        if (!skip_ws()) return std::nullopt;
        auto right = product();
        if (!right) return std::nullopt;
        // Subtraction is scaling by -1 and adding: 10px - min(5px, 3%) becomes max(5px, 10px -
        // 3%). Subtracting an unfolded clamp fails, because scale cannot negate it.
        if (minus) {
            right = MathVal::scale(std::move(*right), false, -1.0f);
            if (!right) return std::nullopt;
        }
        left = MathVal::add(std::move(*left), std::move(*right));
        if (!left) return std::nullopt;
    }
}

// css-values-4 #calc-type-checking: one side of "*" and the right side of "/" must be a <number>.
// AD-HOC: a division by zero fails the parse instead of producing an infinity.
std::optional<MathVal> MathParser::product() {
    auto left = value();
    if (!left) return std::nullopt;
    for (;;) {
        std::size_t mark = pos;
        skip_ws();
        if (at('*')) {
            ++pos;
            auto right = value();
            if (!right) return std::nullopt;
            // The number may stand on either side, and two numbers take this branch as well.
            // Operators apply left to right, so 6px / 2 * 3 is 9px.
            if (left->is_num()) {
                left = MathVal::scale(std::move(*right), false, left->num());
            } else if (right->is_num()) {
                left = MathVal::scale(std::move(*left), false, right->num());
            } else {
                return std::nullopt;  // a length times a length
            }
            if (!left) return std::nullopt;
        } else if (at('/')) {
            ++pos;
            auto right = value();
            if (!right || !right->is_num() || right->num() == 0) return std::nullopt;
            left = MathVal::scale(std::move(*left), true, right->num());
            if (!left) return std::nullopt;
        } else {
            // Giving back the skipped white space is essential: sum() needs to see it before a +
            // or -, and would otherwise stop in the middle of "1px + 2px".
            pos = mark;
            return left;
        }
    }
}

// <calc-value> = <number> | <dimension> | <percentage> | <calc-keyword> | ( <calc-sum> ) | a function.
std::optional<MathVal> MathParser::value() {
    skip_ws();
    if (pos >= text.size()) return std::nullopt;
    char c = text[pos];
    if (c == '(') {
        // Parentheses and function calls share one depth count, which bounds the recursion that
        // hostile or generated text can cause.
        NestingGuard guard(depth_);
        if (guard.too_deep()) return std::nullopt;
        ++pos;
        auto inner = sum();
        if (!inner) return std::nullopt;
        skip_ws();
        if (!at(')')) return std::nullopt;
        ++pos;
        return inner;
    }
    if (is_letter(c)) return function();
    // A minus directly before a letter starts a name such as -infinity or -webkit-calc; before
    // anything else it is the sign of a number.
    if (c == '-' && pos + 1 < text.size() && is_letter(text[pos + 1])) return function();
    return number();
}

std::optional<MathVal> MathParser::number() {
    std::size_t start = pos;
    if (at('+') || at('-')) ++pos;
    std::size_t run = pos;
    while (pos < text.size() && (is_digit(text[pos]) || text[pos] == '.')) ++pos;
    if (pos == run) return std::nullopt;
    // An exponent is taken only if a digit follows the e and its optional sign. "2e3px" reads as
    // 2000px, while in "2em" the position stays on the e and the unit is read as em.
    if (at('e')) {
        std::size_t e = pos + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && is_digit(text[e])) {
            pos = e;
            while (pos < text.size() && is_digit(text[pos])) ++pos;
        }
    }
    // Digits and dots were gathered loosely above, so this conversion decides whether they form a
    // number; a non-finite result fails too.
    auto n = parse_decimal(text.substr(start, pos - start));
    if (!n || !std::isfinite(*n)) return std::nullopt;

    std::string_view unit;
    if (at('%')) {
        unit = text.substr(pos, 1);
        ++pos;
    } else {
        std::size_t u = pos;
        while (pos < text.size() && is_letter(text[pos])) ++pos;
        unit = text.substr(u, pos - u);
    }
    if (unit.empty()) return MathVal{*n};
    if (auto known = unit_from_text(unit)) return MathVal{Calc::of(*known, *n)};
    if (auto px = absolute_px(unit, *n)) return MathVal{Calc::of(CalcUnit::Px, *px)};
    return std::nullopt;
}

std::optional<MathVal> MathParser::function() {
    std::size_t start = pos;
    while (pos < text.size() && (is_letter(text[pos]) || is_digit(text[pos]) || text[pos] == '-')) ++pos;
    std::string_view name = text.substr(start, pos - start);
    // AD-HOC: the old prefixed forms (-webkit-calc() and the like) still appear in imported pages.
    if (name.size() >= 8 && name.starts_with("-webkit-")) name.remove_prefix(8);

    // A name with no opening parenthesis right after it can only be a constant.
    if (!at('(')) {
        // css-values-4 #calc-keywords. AD-HOC: NaN is 0 and infinity the large finite 2^25 - 4, so no
        // non-finite number ever reaches a style.
        if (name == "e") return MathVal{2.7182817f};
        if (name == "pi") return MathVal{3.1415927f};
        if (name == "nan") return MathVal{0.0f};
        if (name == "infinity") return MathVal{33554428.0f};
        if (name == "-infinity") return MathVal{-33554428.0f};
        return std::nullopt;
    }
    NestingGuard guard(depth_);
    if (guard.too_deep()) return std::nullopt;
    ++pos;
    return call(name);
}

// The argument list and closing parenthesis of a function whose "(" was consumed.
std::optional<MathVal> MathParser::call(std::string_view name) {
    auto close = [&]() {
        skip_ws();
        if (!at(')')) return false;
        ++pos;
        return true;
    };
    // A nested calc() acts as a pair of parentheses and passes on its inner value, be it a number,
    // a sum or a function.
    if (name == "calc") {
        auto inner = sum();
        if (!inner || !close()) return std::nullopt;
        return inner;
    }
    MathOp op;
    if (name == "min") {
        op = MathOp::Min;
    } else if (name == "max") {
        op = MathOp::Max;
    } else if (name == "clamp") {
        op = MathOp::Clamp;
    } else {
        return std::nullopt;
    }

    std::vector<MathVal> values;
    // At least one argument is required and each comma must be followed by another, so "min()" and
    // "min(1px, )" both fail.
    auto first = sum();
    if (!first) return std::nullopt;
    values.push_back(std::move(*first));
    for (;;) {
        skip_ws();
        if (!at(',')) break;
        ++pos;
        auto next = sum();
        if (!next) return std::nullopt;
        values.push_back(std::move(*next));
    }
    if (op == MathOp::Clamp && values.size() != 3) return std::nullopt;
    if (!close()) return std::nullopt;

    // css-values-4 #calc-simplification: numbers only fold to a number; so do same-unit arguments.
    bool all_num = std::all_of(values.begin(), values.end(), [](const MathVal& v) { return v.is_num(); });
    if (all_num) {
        if (op == MathOp::Clamp)
            return MathVal{clamp_skip_nan(values[0].num(), values[1].num(), values[2].num())};
        float acc = op == MathOp::Min ? INF : -INF;
        for (const MathVal& v : values)
            acc = op == MathOp::Min ? min_skip_nan(acc, v.num()) : max_skip_nan(acc, v.num());
        return MathVal{acc};
    }

    // Lengths: collect sums, flatten same-operator min/max, set aside at most one other function.
    std::vector<Calc> collected;
    std::optional<MathFn> aside;
    for (MathVal& v : values) {
        // The all-number case has returned already, so a number here stands beside a length, as in
        // min(1, 2px), and the types do not match.
        if (v.is_num()) return std::nullopt;
        if (v.is_calc()) {
            collected.push_back(v.calc());
            continue;
        }
        MathFn& inner = std::get<2>(v.v);
        // Nested calls of the same operator merge: min(10px, min(5%, 2em)) collects 10px, 5% and
        // 2em. Clamp is excluded because its arguments have fixed roles.
        if (op != MathOp::Clamp && inner.op == op) {
            collected.insert(collected.end(), inner.args.begin(), inner.args.end());
        } else if (aside) {
            return std::nullopt;
        } else {
            aside = std::move(inner);
        }
    }
    if (!aside) return reduce_math(op, std::move(collected));
    // max(A, min(B, C)) in either order is clamp(A, B, C); no other nesting survives.
    if (op == MathOp::Max && collected.size() == 1 && aside->op == MathOp::Min && aside->args.size() == 2) {
        return reduce_math(MathOp::Clamp, {collected[0], aside->args[0], aside->args[1]});
    }
    return std::nullopt;
}

std::optional<float> parse_math_number(std::string_view text) {
    // The parser keeps a view into this string, so it must live as long as the parser.
    std::string lower = ascii_lower(trim_ws(text));
    MathParser p(lower);
    // Starting at function() means a bare "3 / 2" is refused, while "calc(3 / 2)" and constants
    // such as "pi" are accepted.
    auto v = p.function();
    if (!v) return std::nullopt;
    while (p.pos < lower.size() && is_ascii_ws(lower[p.pos])) ++p.pos;
    // Text left after the expression fails it. The finiteness test catches overflow during
    // folding: calc(1e38 * 10) has finite inputs but an infinite float product.
    if (p.pos != lower.size() || !v->is_num() || !std::isfinite(v->num())) return std::nullopt;
    return v->num();
}

}  // namespace design_core
