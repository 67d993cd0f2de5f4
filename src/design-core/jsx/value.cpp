/*
 * Implements the interpreter's values: counted payloads for strings, lists, objects, scopes and
 * natives, their conversions to text, numbers and JSON, and the operators and property access
 * built on them. Strings, lists, objects and scope entries are charged to the thread's current
 * Budget before they are stored, and the amount is kept in the payload's charged field for the
 * refund. release frees payloads through a queue, while Heap holds weak references to scopes,
 * objects and lists so that its destructor can empty those that cycles keep alive. Dates, errors
 * and regular expressions are Native payloads that share the same few fields.
 */
#include "design-core/jsx/value.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <limits>

#include "design-core/css/value.h"
#include "design-core/jsx/text.h"

namespace design_core::jsx {

// ---- Budget ----

namespace {
thread_local Budget fallback_budget;
thread_local Budget* current_budget = nullptr;
}  // namespace

// Without an active Use on this thread, charges go to the fallback budget, so values can also be
// made outside a run.
Budget& Budget::current() { return current_budget ? *current_budget : fallback_budget; }

// Uses nest like a stack: each remembers the budget it displaced and its destructor puts that one
// back, so they have to end in the reverse order of their start.
Budget::Use::Use(Budget& budget) : previous_(current_budget) { current_budget = &budget; }
Budget::Use::~Use() { current_budget = previous_; }

// Checks before counting. A refusal spends the Memory bound and leaves value_bytes_ as it was, and
// the caller must then not store the value.
bool Budget::charge(uint64_t bytes) {
    if (bytes > value_bytes_left()) {
        spend(Bound::Memory);
        return false;
    }
    value_bytes_ += bytes;
    return true;
}

// ---- Reference counting ----

namespace {
// Payloads whose contents wait to be released. Releasing one drops its contents, which may queue more:
// the loop below takes them one by one, so a chain of any length is freed without recursion.
thread_local std::vector<Counted*> pending_release;
// True while the loop in release runs on this thread; a nested release then only queues its
// payload.
thread_local bool releasing = false;

// Runs after the contents are dropped. The refund goes to the budget that is current now, and
// zeroing charged keeps it from being given twice. If weak references remain, the emptied block
// stays until release_weak drops the last of them.
void free_block(Counted* p) {
    if (p->charged) Budget::current().refund(p->charged);
    p->charged = 0;
    if (p->weak == 0) delete p;
}
}  // namespace

void retain(Counted* p) { ++p->strong; }

void release(Counted* p) {
    if (--p->strong > 0) return;
    pending_release.push_back(p);
    if (releasing) return;
    releasing = true;
    while (!pending_release.empty()) {
        // The payload leaves the queue before clear runs, because clear may append to the queue.
        Counted* next = pending_release.back();
        pending_release.pop_back();
        next->clear();
        free_block(next);
    }
    releasing = false;
}

void release_weak(Counted* p) {
    if (--p->weak == 0 && p->strong == 0) delete p;
}

// The tag is not checked, so the caller must already know that this is a Str.
const std::string& V::as_str() const { return reinterpret_cast<StrData*>(p_)->text; }

// The count is cached in the payload, with UINT64_MAX standing for not yet counted, so a text is
// walked once however often its length is asked. Needs a Str value.
uint64_t string_units(const V& text) {
    const auto& data = *static_cast<const StrData*>(text.payload());
    if (data.units == UINT64_MAX) data.units = utf16_length(data.text);
    return data.units;
}

// When the budget refuses, the list stays unchanged. charged must grow with the list, as it is the
// amount that free_block refunds.
bool ArrData::push(V value) {
    if (!Budget::current().charge(Budget::entry_bytes)) return false;
    charged += Budget::entry_bytes;
    items.push_back(std::move(value));
    return true;
}

bool ArrData::grow(size_t size) {
    if (size <= items.size()) return true;
    uint64_t extra = size - items.size();
    // Divides the room left instead of multiplying extra, since a huge index could make the
    // product overflow and look affordable.
    if (extra > Budget::current().value_bytes_left() / Budget::entry_bytes) {
        Budget::current().spend(Bound::Memory);
        return false;
    }
    if (!Budget::current().charge(extra * Budget::entry_bytes)) return false;
    charged += extra * Budget::entry_bytes;
    items.resize(size);
    return true;
}

// The contents move into locals first, so the list is already empty when their destructors release
// other payloads, some of which may lead back here. The clear methods of objects and scopes keep
// the same order.
void ArrData::clear() {
    std::vector<V> dropped = std::move(items);
    auto dropped_named = std::move(named);
    items.clear();
    named.clear();
}

// Appends without looking for an equal name; set_object_entry does that search. The bytes of the
// name are charged on top of the entry.
bool ObjData::push(std::string name, V value) {
    if (!Budget::current().charge(Budget::entry_bytes + name.size())) return false;
    charged += Budget::entry_bytes + name.size();
    entries.emplace_back(std::move(name), std::move(value));
    return true;
}

void ObjData::clear() {
    auto dropped = std::move(entries);
    entries.clear();
}

void ScopeData::clear() {
    auto dropped_small = std::move(small);
    auto dropped_large = std::move(large);
    small.clear();
    large.clear();
    // parent is a raw pointer whose count Heap::scope raised by hand, so it is released by hand
    // here. The field is emptied first, so a second clear does not release it again.
    if (ScopeData* p = std::exchange(parent, nullptr)) release(p);
}

// Letting go of the captured scope may free it and, through its parent link, the scopes around it.
void Fun::clear() { Scope dropped = std::move(scope); }

void Native::clear() {
    V da = std::move(a), db = std::move(b);
}

bool is_native(const V& v, NativeKind kind) { return v.is(V::Tag::Native) && v.as_native().kind == kind; }

// name holds the message and library the kind, such as TypeError; append_scalar_string and the
// instanceof operator read them that way.
V error_value(std::string_view kind, std::string_view message) {
    V error = native_value(NativeKind::Error, std::string(message));
    error.as_native().library = std::string(kind);
    return error;
}

V date_value(double time) {
    V date = native_value(NativeKind::Namespace, "date");
    // TimeClip (ECMA-262 §21.4.1.31): past 8.64e15 ms either way the date is invalid.
    date.as_native().a = V::num(std::fabs(time) <= 8.64e15 ? std::trunc(time) + 0.0 : std::nan(""));
    return date;
}

// Checks for a native with a number in a, but not for the name, so callers test first that the
// value is a date. Anything else gives NaN.
double date_time(const V& date) {
    return date.is(V::Tag::Native) && date.as_native().a.is(V::Tag::Num) ? date.as_native().a.as_num() : std::nan("");
}

// Needs a finite time, because the casts to int64_t are undefined for NaN and infinities; iso_date
// checks this beforehand. In the result months count from 0 and weekdays from Sunday as 0.
DateFields date_fields(double time) {
    // Days from the civil date (H. Hinnant's algorithm), proleptic Gregorian, UTC.
    double days = std::floor(time / 86400000.0);
    // Since days was rounded down, the rest is never negative, even before 1970: time -1 gives day
    // -1 and 86399999 ms, which is 23:59:59.999.
    int64_t in_day = static_cast<int64_t>(time - days * 86400000.0);
    // Counts days from 1 March of year 0, so that a leap day comes last in its year. For
    // 1970-01-01 z is 719468, era is 4 and doe is 135080.
    int64_t z = static_cast<int64_t>(days) + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // The year within the 400-year era, with the leap days taken out. In the example yoe is 369, y
    // is 1969 and doy is 306.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. With doy 306, mp is 10, d is 1 and m is 1; January and
    // February belong to the next calendar year, which turns 1969 into 1970.
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    // The remainder lies between -6 and 6, so 11 is added to make it positive: day 0 gives 11 % 7
    // = 4, and day -1 gives 10 % 7 = 3, a Wednesday.
    int64_t weekday = (static_cast<int64_t>(days) % 7 + 11) % 7;  // 1970-01-01 was a Thursday
    return {y, m - 1, d, in_day / 3600000, in_day / 60000 % 60, in_day / 1000 % 60, in_day % 1000, weekday};
}

std::optional<std::string> iso_date(double time) {
    if (!std::isfinite(time)) return std::nullopt;
    const DateFields f = date_fields(time);
    char buf[64];
    // Years from 0 to 9999 take four digits, others a sign and six: -5 is written -000005 and
    // 12345 is written +012345.
    const char* year_format = f.year >= 0 && f.year <= 9999 ? "%04lld" : f.year < 0 ? "-%06lld" : "+%06lld";
    int n = std::snprintf(buf, sizeof buf, year_format, static_cast<long long>(f.year < 0 ? -f.year : f.year));
    // Continues after the n characters of the year. Time 0 comes out as 1970-01-01T00:00:00.000Z.
    std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                  static_cast<long long>(f.month + 1), static_cast<long long>(f.day), static_cast<long long>(f.hours),
                  static_cast<long long>(f.minutes), static_cast<long long>(f.seconds), static_cast<long long>(f.ms));
    return std::string(buf);
}

// Differs from strict_eq in that NaN matches itself; 0 and -0 match in both. Counted values other
// than strings match only when they share a payload.
bool same_value_zero(const V& a, const V& b) {
    if (a.tag() != b.tag()) return false;
    if (a.is(V::Tag::Num)) return a.as_num() == b.as_num() || (std::isnan(a.as_num()) && std::isnan(b.as_num()));
    if (a.is(V::Tag::Str) || !a.is_ref()) return strict_eq(a, b);
    return a.payload() == b.payload();
}

void Element::clear() {
    V dp = std::move(props), dc = std::move(component);
}

// ---- Scopes ----

namespace {
// Up to this many names stay in small, which is searched in order; one more moves them all to
// large.
constexpr size_t SMALL_SCOPE = 16;

V* find_here(ScopeData& s, std::string_view name) {
    // A scope keeps its names in one store at a time, so once large has entries there is nothing
    // to find in small. The pointer answered holds only until the scope changes.
    if (!s.large.empty()) {
        auto it = s.large.find(std::string(name));
        return it == s.large.end() ? nullptr : &it->second;
    }
    for (auto& [n, v] : s.small)
        if (n == name) return &v;
    return nullptr;
}
}  // namespace

// Walks outwards, so the nearest definition hides the outer ones. An empty optional means that no
// scope has the name, which differs from a name holding undefined.
std::optional<V> Scope::get(std::string_view name) const {
    for (ScopeData* s = data_.get(); s != nullptr; s = s->parent)
        if (V* v = find_here(*s, name)) return *v;
    return std::nullopt;
}

// Changes the nearest existing definition and creates none; false tells the caller that the name
// is nowhere in the chain.
bool Scope::assign(std::string_view name, V value) const {
    for (ScopeData* s = data_.get(); s != nullptr; s = s->parent) {
        if (V* v = find_here(*s, name)) {
            *v = std::move(value);
            return true;
        }
    }
    return false;
}

// Looks only in this scope, so an outer variable of the same name is hidden, not changed.
// Overwriting charges nothing for the name again, and a new name that the budget refuses is not
// stored.
void Scope::define(std::string_view name, V value) const {
    ScopeData& s = *data_;
    if (V* v = find_here(s, name)) {
        *v = std::move(value);
        return;
    }
    if (!Budget::current().charge(Budget::entry_bytes + name.size())) return;
    s.charged += Budget::entry_bytes + name.size();
    if (s.large.empty() && s.small.size() < SMALL_SCOPE) {
        s.small.emplace_back(std::string(name), std::move(value));
        return;
    }
    // Reached by the seventeenth name: the sixteen in small move over, and small is emptied so
    // that only one store is in use.
    if (s.large.empty()) {
        for (auto& [n, v] : s.small) s.large.emplace(std::move(n), std::move(v));
        s.small.clear();
    }
    s.large.emplace(std::string(name), std::move(value));
}

// ---- Heap ----

void Heap::add(List& list, Counted* p) {
    // At the limit, dead entries are dropped and live ones packed to the front in their order. The
    // next limit is twice the number kept and at least 4096, so 5000 kept gives 10000 and sweeps
    // stay rare.
    if (list.items.size() >= list.limit) {
        size_t kept = 0;
        for (Counted* q : list.items) {
            if (q->alive()) list.items[kept++] = q;
            else release_weak(q);
        }
        list.items.resize(kept);
        list.limit = std::max<size_t>(4096, 2 * kept);
    }
    // The weak count keeps the block in memory after its last strong reference is gone, so the
    // list can still ask it whether it is alive.
    ++p->weak;
    list.items.push_back(p);
}

// The parent is retained because the link to it is a raw pointer; ScopeData::clear undoes this. A
// null parent, or one without data, gives an outermost scope.
Scope Heap::scope(const Scope* parent) {
    auto data = make_rc<ScopeData>();
    if (parent && parent->data()) {
        retain(parent->data());
        data->parent = parent->data();
    }
    add(scopes_, data.get());
    return Scope(std::move(data));
}

// The whole list is charged before the payload exists, and V() is answered when that fails.
// charged records the same sum for the refund.
V Heap::arr(std::vector<V> items) {
    uint64_t bytes = items.size() * Budget::entry_bytes;
    if (!Budget::current().charge(bytes)) return V();
    auto* data = new ArrData();
    data->charged = bytes;
    data->items = std::move(items);
    add(arrays_, data);
    return V::adopt(V::Tag::Arr, data);
}

// Entries are kept as given: equal names are not merged and integer keys are not moved to the
// front, as set_object_entry would do.
V Heap::obj(std::vector<std::pair<std::string, V>> entries) {
    uint64_t bytes = 0;
    for (const auto& e : entries) bytes += Budget::entry_bytes + e.first.size();
    if (!Budget::current().charge(bytes)) return V();
    auto* data = new ObjData();
    data->charged = bytes;
    data->entries = std::move(entries);
    add(objects_, data);
    return V::adopt(V::Tag::Obj, data);
}

Heap::~Heap() {
    // Break every cycle: empty what is still alive, then let go of the weak references.
    for (List* list : {&scopes_, &objects_, &arrays_}) {
        for (size_t i = 0; i < list->items.size(); ++i) {
            Counted* p = list->items[i];
            if (!p->alive()) continue;
            // Clearing a cycle can drop the last other reference to p while its clear is still
            // running, so one more is held until it returns. The release that follows then frees
            // p's contents and charge if nothing else holds it.
            retain(p);
            p->clear();
            release(p);
        }
    }
    // The weak references go last, because emptying one payload can end others that these lists
    // still point to.
    for (List* list : {&scopes_, &objects_, &arrays_})
        for (Counted* p : list->items) release_weak(p);
}

// ---- Construction ----

V s(std::string&& text) {
    // Halves of one character meeting in a new text make that character again, as in ECMAScript.
    join_surrogate_halves(text);
    // Charged after joining, as two three-byte halves shrink to one four-byte character.
    if (!Budget::current().charge(text.size())) return V();
    auto* data = new StrData();
    data->charged = text.size();
    data->text = std::move(text);
    return V::adopt(V::Tag::Str, data);
}

V s(std::string_view text) { return s(std::string(text)); }

// Lists, objects and functions count as true even when empty, and of the strings only the empty
// one is false, so "0" is true.
bool truthy(const V& v) {
    switch (v.tag()) {
    case V::Tag::Undefined:
    case V::Tag::Null: return false;
    case V::Tag::Bool: return v.as_bool();
    case V::Tag::Num: return !(v.as_num() == 0 || std::isnan(v.as_num()));
    case V::Tag::Str: return !v.as_str().empty();
    default: return true;
    }
}

std::string_view type_of(const V& v) {
    switch (v.tag()) {
    case V::Tag::Undefined: return "undefined";
    case V::Tag::Bool: return "boolean";
    case V::Tag::Num: return "number";
    case V::Tag::Str: return "string";
    case V::Tag::Fun: return "function";
    case V::Tag::Native:
        switch (v.as_native().kind) {
        case NativeKind::RegExp:
        case NativeKind::Error:
        case NativeKind::Map:
        case NativeKind::Set: return "object";
        // Dates share this kind with natives reported as functions, so the name decides.
        case NativeKind::Namespace: return v.as_native().name == "date" ? "object" : "function";
        default: return "function";
        }
    // Null ends here too, since ECMAScript's typeof null is "object".
    default: return "object";
    }
}

// ---- Conversions ----

std::string num_to_string(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    if (n == 0) return "0";
    // The shortest digits that read back to the same value, then written positionally (never with an
    // exponent, unlike ECMA-262 §6.1.6.1.20 for magnitudes from 1e21 and below 1e-6).
    char buf[64];
    // Given no precision, to_chars writes the fewest digits that identify the number: 123.45
    // becomes 1.2345e+02.
    auto r = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e + 1);
    bool exp_negative = exp_text.front() == '-';
    // from_chars does not accept a leading plus, so the sign is taken off by hand.
    if (exp_text.front() == '+' || exp_text.front() == '-') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    if (exp_negative) exponent = -exponent;
    // The value is 0.d1d2d3... * 10^(exponent + 1); from 1e21 and below 1e-6 it is written with an exponent
    // (ECMA-262 §6.1.6.1.20).
    int point = exponent + 1;
    // For 123.45 the digits are 12345 and point is 3, so the decimal point goes after the third
    // digit.
    std::string out = negative ? "-" : "";
    int count = static_cast<int>(digits.size());
    // 1e21 has point 22 and is written 1e+21, while 1e20 has point 21 and gets its zeros. 1e-7 has
    // point -6 and is written 1e-7, while 0.000001 has point -5 and stays positional.
    if (point > 21 || point < -5) {
        out += digits.substr(0, 1);
        if (count > 1) out += "." + digits.substr(1);
        out += point - 1 >= 0 ? "e+" : "e-";
        out += std::to_string(point - 1 >= 0 ? point - 1 : 1 - point);
        return out;
    }
    // 0.05 has the digit 5 and point -1, so one zero goes between the decimal point and the digit.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<size_t>(point - count), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    }
    return out;
}

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// A stack of containers being walked, so that a container met again on its own walk is cut off.
struct Walk {
    std::vector<const Counted*> open;
    // Only the containers open between the root and this place are listed, so one shared by two
    // siblings is written twice and only a true cycle is cut.
    bool contains(const Counted* p) const {
        for (const Counted* q : open)
            if (q == p) return true;
        return false;
    }
};

}  // namespace

double str_to_num(std::string_view text) {
    std::string_view t = trim_ws(text);
    // Blank text is 0 in ECMAScript, not NaN.
    if (t.empty()) return 0;
    bool negative = false;
    std::string_view body = t;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // StringToNumber (ECMA-262 §7.1.4.1.1): "Infinity" with an optional sign, or unsigned 0x, 0o and 0b
    // integers, or a decimal literal.
    if (body == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Equal sizes mean that no sign was taken off: "0x10" is a number but "-0x10" is not.
    if (body.size() > 2 && body[0] == '0' && body.size() == t.size()) {
        int radix = (body[1] | 0x20) == 'x' ? 16 : (body[1] | 0x20) == 'o' ? 8 : (body[1] | 0x20) == 'b' ? 2 : 0;
        if (radix) {
            double value = 0;
            for (char c : body.substr(2)) {
                int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? (c | 0x20) - 'a' + 10 : 99;
                // One digit outside the radix spoils the whole text, like the 2 in 0b12. For 0x1F
                // the value goes from 1 to 1 * 16 + 15 = 31.
                if (digit >= radix) return std::numeric_limits<double>::quiet_NaN();
                value = value * radix + digit;
            }
            return value;
        }
    }
    if (body.size() > 1 && (body[1] == 'x' || body[1] == 'X') && body[0] == '0') return std::numeric_limits<double>::quiet_NaN();
    if (!body.empty() && (body.back() == 'e' || body.back() == 'E' || body.back() == '+' || body.back() == '-'))
        return std::numeric_limits<double>::quiet_NaN();
    // from_chars would also read "inf", "nan" and a minus of its own, so the text has to start
    // with a digit or a point; "--5" is turned away here.
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.'))
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range: the sign of the magnitude decides between an infinity and zero.
        size_t e = body.find_first_of("eE");
        // "1e400" becomes infinity and "1e-400" becomes 0.
        bool tiny = e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (r.ptr != body.data() + body.size()) {
        // "5." is a number; from_chars may stop before a trailing point.
        std::string_view rest(r.ptr, static_cast<size_t>(body.data() + body.size() - r.ptr));
        if (rest != ".") return std::numeric_limits<double>::quiet_NaN();
    }
    // Applied last, so "-0" gives a negative zero.
    return negative ? -value : value;
}

// Undefined, functions and plain objects fall to the default and give NaN; a date gives its time
// in milliseconds.
double to_num(const V& v) {
    switch (v.tag()) {
    case V::Tag::Null: return 0;
    case V::Tag::Bool: return v.as_bool() ? 1 : 0;
    case V::Tag::Num: return v.as_num();
    case V::Tag::Str: return str_to_num(v.as_str());
    // An array or object converts through its text ([5] is 5, [] is 0, an object NaN).
    case V::Tag::Arr: return str_to_num(to_string(v));
    case V::Tag::Native: return v.as_native().kind == NativeKind::Namespace && v.as_native().name == "date"
                                    ? date_time(v)
                                    : std::numeric_limits<double>::quiet_NaN();
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

namespace {

// Kinds without a text of their own, functions among them, append nothing. Arrays are walked by
// to_string and do not come here.
void append_scalar_string(std::string& out, const V& v) {
    switch (v.tag()) {
    case V::Tag::Undefined: out += "undefined"; break;
    case V::Tag::Null: out += "null"; break;
    case V::Tag::Bool: out += v.as_bool() ? "true" : "false"; break;
    case V::Tag::Num: out += num_to_string(v.as_num()); break;
    case V::Tag::Str: out += v.as_str(); break;
    case V::Tag::Obj: out += "[object Object]"; break;
    case V::Tag::Native:
        // A regular expression keeps its source in name and its flags in library.
        if (is_regexp(v)) out += "/" + v.as_native().name + "/" + v.as_native().library;
        if (is_native(v, NativeKind::Error))
            out += v.as_native().name.empty() ? v.as_native().library : v.as_native().library + ": " + v.as_native().name;
        if (is_native(v, NativeKind::Map) || is_native(v, NativeKind::Set))
            out += is_native(v, NativeKind::Map) ? "[object Map]" : "[object Set]";
        if (v.as_native().kind == NativeKind::Namespace && v.as_native().name == "date")
            out += iso_date(date_time(v)).value_or("Invalid Date");
        break;
    default: break;
    }
}

}  // namespace

std::string to_string(const V& v) {
    if (!v.is(V::Tag::Arr)) {
        std::string out;
        append_scalar_string(out, v);
        return out;
    }
    // Arrays join their elements with ","; nested arrays flatten the same way, without recursion.
    std::string out;
    Budget& budget = Budget::current();
    // The growing text is not charged yet, so its size is held against what was left at the start.
    uint64_t allowance = budget.value_bytes_left();
    struct Frame {
        const ArrData* arr;
        size_t next;
    };
    // [1, [2, 3], null] gives "1,2,3,": the comma goes in front of every element but the first of
    // its array, and a null or undefined adds nothing after it.
    std::vector<Frame> stack{{&v.as_arr(), 0}};
    Walk walk;
    walk.open.push_back(stack.back().arr);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.arr->items.size()) {
            walk.open.pop_back();
            stack.pop_back();
            continue;
        }
        if (top.next > 0) out += ',';
        // next moves on before an inner array is pushed, since push_back may move the frames and
        // leave top dangling.
        const V& item = top.arr->items[top.next++];
        // Every element walked is a step and the text is charged as values: a shared tree of 2^60
        // leaves ends with the run's budget.
        if (out.size() > allowance || ++budget.steps >= budget.step_limit()) {
            budget.spend(out.size() > allowance ? Bound::Memory : Bound::Steps);
            break;
        }
        if (item.is_nullish()) continue;
        if (item.is(V::Tag::Arr)) {
            const ArrData* inner = &item.as_arr();
            // An array met inside itself adds no text, which ends the cycle.
            if (walk.contains(inner)) continue;
            walk.open.push_back(inner);
            stack.push_back({inner, 0});
            continue;
        }
        append_scalar_string(out, item);
    }
    return out;
}

std::string with_thousands(double n) {
    if (!std::isfinite(n)) return num_to_string(n);
    // Rounds to three decimals: 1234.5678 becomes 1234.568, is split into 1234 and 0.568, and is
    // written as 1,234.568.
    double magnitude = std::round(std::fabs(n) * 1000) / 1000;
    double integer = std::floor(magnitude);
    std::string whole = num_to_string(integer);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes wherever the digits left are a multiple of three: in 1234567 that is before
        // the 2 and before the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    double fraction = magnitude - integer;
    // A small negative number that rounds to zero, such as -0.0004, gets no minus.
    std::string out = n < 0 && magnitude != 0 ? "-" : "";
    out += grouped;
    if (fraction > 0) {
        char buf[32];
        // Printed with three decimals and then stripped of trailing zeros: 0.5 is first 0.500 and
        // ends as .5.
        auto r = std::to_chars(buf, buf + sizeof buf, fraction, std::chars_format::fixed, 3);
        std::string digits(buf, r.ptr);
        size_t dot = digits.find('.');
        if (dot != std::string::npos) {
            std::string decimals = digits.substr(dot + 1);
            while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
            if (!decimals.empty()) out += "." + decimals;
        }
    }
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone surrogate is written as its escape, as JSON.stringify writes it (ECMA-262 §25.5.2.3).
        if (c == '\xED' && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
            size_t pos = i;
            const char32_t unit = decode_character(text, pos);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
            i = pos - 1;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // be escaped as control characters instead of passing through.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

namespace {

// An object's entry that JSON leaves out; in a list such a value is written as null.
bool left_out_of_json(const V& v) {
    if (v.is(V::Tag::Undefined) || v.is(V::Tag::Fun)) return true;
    if (!v.is(V::Tag::Native)) return false;
    switch (v.as_native().kind) {
    case NativeKind::RegExp:
    case NativeKind::Error:
    case NativeKind::Map:
    case NativeKind::Set: return false;
    case NativeKind::Namespace: return v.as_native().name != "date";
    default: return true;
    }
}

// Writes a value that is no container; containers are the caller's.
void append_json_scalar(std::string& out, const V& v) {
    switch (v.tag()) {
    case V::Tag::Bool: out += v.as_bool() ? "true" : "false"; break;
    case V::Tag::Num:
        if (std::isfinite(v.as_num())) out += num_to_string(v.as_num());
        else out += "null";
        break;
    case V::Tag::Str: append_json_string(out, v.as_str()); break;
    case V::Tag::Native: {
        // Regular expressions, errors, maps and sets have no own enumerable properties; a date is its ISO
        // text (null when invalid).
        const Native& n = v.as_native();
        if (n.kind == NativeKind::Namespace && n.name == "date") {
            if (auto iso = iso_date(date_time(v))) append_json_string(out, *iso);
            else out += "null";
        } else {
            out += left_out_of_json(v) ? "null" : "{}";
        }
        break;
    }
    default: out += "null"; break;
    }
}

}  // namespace

std::string to_json(const V& v, std::string_view indent) {
    std::string out;
    auto line = [&](size_t depth) {
        // An empty indent means compact output, with no line breaks at all.
        if (indent.empty()) return;
        out += '\n';
        for (size_t i = 0; i < depth; ++i) out += indent;
    };
    Budget& budget = Budget::current();
    uint64_t allowance = budget.value_bytes_left();
    struct Frame {
        const Counted* container;
        bool object;
        size_t next;
        // Whether an entry has been written yet. It decides the comma before the next entry and
        // the line break before the closing bracket, so an empty container stays {} or [] even
        // with an indent.
        bool wrote;
    };
    std::vector<Frame> stack;
    Walk walk;
    // Opens a container, or writes a scalar; a container already open on this walk is written as null.
    auto visit = [&](const V& item) {
        if (item.is(V::Tag::Arr) || item.is(V::Tag::Obj)) {
            const Counted* p = item.payload();
            if (walk.contains(p)) {
                out += "null";
                return;
            }
            bool object = item.is(V::Tag::Obj);
            out += object ? '{' : '[';
            walk.open.push_back(p);
            stack.push_back({p, object, 0, false});
            return;
        }
        append_json_scalar(out, item);
    };
    // A scalar is written right here and leaves the stack empty, so the loop below does not run.
    visit(v);
    while (!stack.empty()) {
        // Tested between entries only, so a walk cut short does not stop just after a comma or a
        // key.
        if (out.size() > allowance || ++budget.steps >= budget.step_limit()) {
            budget.spend(out.size() > allowance ? Bound::Memory : Bound::Steps);
            break;
        }
        Frame& top = stack.back();
        if (top.object) {
            const auto& entries = static_cast<const ObjData*>(top.container)->entries;
            while (top.next < entries.size() && left_out_of_json(entries[top.next].second)) ++top.next;
            // Entries that JSON leaves out were skipped before this test, so they cause no stray
            // comma.
            if (top.next >= entries.size()) {
                if (top.wrote) line(stack.size() - 1);
                out += '}';
                walk.open.pop_back();
                stack.pop_back();
                continue;
            }
            const auto& [name, value] = entries[top.next++];
            if (top.wrote) out += ',';
            top.wrote = true;
            // An entry is indented by the number of open containers, and the closing bracket by
            // one less.
            line(stack.size());
            append_json_string(out, name);
            out += indent.empty() ? ":" : ": ";
            // visit may push a frame and move the others, so top must not be used after it.
            visit(value);
        } else {
            const auto& items = static_cast<const ArrData*>(top.container)->items;
            if (top.next >= items.size()) {
                if (top.wrote) line(stack.size() - 1);
                out += ']';
                walk.open.pop_back();
                stack.pop_back();
                continue;
            }
            const V& item = items[top.next++];
            if (top.wrote) out += ',';
            top.wrote = true;
            line(stack.size());
            if (left_out_of_json(item)) out += "null";
            else visit(item);
        }
    }
    // A walk cut short still closes what it opened.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) out += it->object ? '}' : ']';
    return out;
}

// ---- Equality ----

bool strict_eq(const V& a, const V& b) {
    if (a.tag() != b.tag()) return false;
    switch (a.tag()) {
    case V::Tag::Undefined:
    case V::Tag::Null: return true;
    case V::Tag::Bool: return a.as_bool() == b.as_bool();
    case V::Tag::Num: return a.as_num() == b.as_num();
    case V::Tag::Str: return a.as_str() == b.as_str();
    case V::Tag::Arr:
    case V::Tag::Obj:
    case V::Tag::Fun: return a.payload() == b.payload();
    case V::Tag::Native: {
        // These are the kinds that type_of reports as objects, and they match only when they share
        // a payload. A new object kind has to be added in both places.
        NativeKind k = a.as_native().kind;
        bool object = k == NativeKind::Map || k == NativeKind::Set || k == NativeKind::Error || k == NativeKind::RegExp ||
                      (k == NativeKind::Namespace && a.as_native().name == "date");
        return object && a.payload() == b.payload();
    }
    default: return false;
    }
}

namespace {
// The right side of a loose comparison with a boolean or number on the left.
double loose_number(const V& v) {
    switch (v.tag()) {
    case V::Tag::Null: return 0;
    case V::Tag::Bool: return v.as_bool() ? 1 : 0;
    case V::Tag::Num: return v.as_num();
    case V::Tag::Str: return str_to_num(v.as_str());
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}
}  // namespace

bool loose_eq(const V& a, const V& b) {
    // null and undefined equal each other and nothing else, so neither takes part in the
    // conversions below.
    if (a.is_nullish() || b.is_nullish()) return a.is_nullish() && b.is_nullish();
    // An array against a primitive compares as its text (ECMA-262 §7.2.14 step 12).
    bool primitive_a = a.is(V::Tag::Bool) || a.is(V::Tag::Num) || a.is(V::Tag::Str);
    bool primitive_b = b.is(V::Tag::Bool) || b.is(V::Tag::Num) || b.is(V::Tag::Str);
    // The list becomes a string, so the second call compares primitives: [] == 0 turns into "" ==
    // 0, which is true. Two lists skip this and are compared by payload.
    if (a.is(V::Tag::Arr) && primitive_b) return loose_eq(s(to_string(a)), b);
    if (b.is(V::Tag::Arr) && primitive_a) return loose_eq(a, s(to_string(b)));
    if (a.is(V::Tag::Obj) && primitive_b) return loose_eq(s("[object Object]"), b);
    if (b.is(V::Tag::Obj) && primitive_a) return loose_eq(a, s("[object Object]"));
    switch (a.tag()) {
    // A boolean counts as 1 or 0, so true == "1" compares 1 with 1.
    case V::Tag::Bool: return (a.as_bool() ? 1.0 : 0.0) == loose_number(b);
    case V::Tag::Num:
        if (b.is(V::Tag::Bool) || b.is(V::Tag::Str)) return a.as_num() == loose_number(b);
        return strict_eq(a, b);
    case V::Tag::Str:
        // A string meets a number by its numeric value, so "1.0" == 1 is true, while two strings
        // are compared as text and "1.0" differs from "1".
        if (b.is(V::Tag::Bool) || b.is(V::Tag::Num)) return str_to_num(a.as_str()) == loose_number(b);
        return strict_eq(a, b);
    default:
        if (b.is(V::Tag::Bool)) {
            double left = a.is(V::Tag::Null) ? 0 : std::numeric_limits<double>::quiet_NaN();
            return left == (b.as_bool() ? 1.0 : 0.0);
        }
        return strict_eq(a, b);
    }
}

// ---- Operators ----

int64_t to_int64(double n) {
    if (std::isnan(n)) return 0;
    // A cast of a double outside the range of int64_t is undefined, so such values are clamped.
    // The constant rounds to 2^63, the first value that no longer fits, which is why the test is
    // >=.
    if (n >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (n <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(n);
}

namespace {

bool concatenates(const V& v) { return v.is(V::Tag::Str) || v.is(V::Tag::Arr) || v.is(V::Tag::Obj); }

// ECMA-262 §6.1.6.1.3 Number::exponentiate, where it differs from C's pow.
double exponentiate(double base, double exponent) {
    // C's pow gives 1 for a base of 1 with a NaN exponent, and for 1 or -1 with an infinite one,
    // where ECMAScript wants NaN.
    if (std::isnan(exponent)) return std::numeric_limits<double>::quiet_NaN();
    if (std::isinf(exponent) && std::fabs(base) == 1) return std::numeric_limits<double>::quiet_NaN();
    return std::pow(base, exponent);
}

}  // namespace

V regexp_value(std::string source, std::string flags) {
    V re = native_value(NativeKind::RegExp, std::move(source));
    re.as_native().library = std::move(flags);
    return re;
}

bool is_regexp(const V& v) { return v.is(V::Tag::Native) && v.as_native().kind == NativeKind::RegExp; }

// The payload made here is neither charged to the budget nor added to a Heap's lists.
V native_value(NativeKind kind, std::string name) {
    auto* n = new Native();
    n->kind = kind;
    n->name = std::move(name);
    return V::adopt(V::Tag::Native, n);
}

// The receiver is stored in a, so a method taken off its value still has the value it belongs to.
V method_value(const V& receiver, std::string_view name) {
    V m = native_value(NativeKind::Method, std::string(name));
    m.as_native().a = receiver;
    return m;
}

V binary(Op op, const V& a, const V& b) {
    switch (op) {
    case Op::Eq: return V::boolean(loose_eq(a, b));
    case Op::NotEq: return V::boolean(!loose_eq(a, b));
    case Op::StrictEq: return V::boolean(strict_eq(a, b));
    case Op::StrictNotEq: return V::boolean(!strict_eq(a, b));
    case Op::Lt:
    case Op::LtEq:
    case Op::Gt:
    case Op::GtEq: {
        if (a.is(V::Tag::Str) && b.is(V::Tag::Str)) {
            int c = compare_code_units(a.as_str(), b.as_str());
            bool r = op == Op::Lt ? c < 0 : op == Op::LtEq ? c <= 0 : op == Op::Gt ? c > 0 : c >= 0;
            return V::boolean(r);
        }
        // Unless both sides are strings, they are compared as numbers. NaN makes all four
        // comparisons false, so undefined < 1 and undefined >= 1 are both false.
        double x = to_num(a), y = to_num(b);
        bool r = op == Op::Lt ? x < y : op == Op::LtEq ? x <= y : op == Op::Gt ? x > y : x >= y;
        return V::boolean(r);
    }
    case Op::Add: {
        if (concatenates(a) || concatenates(b)) {
            // Texts are joined in one allocation, checked against the budget before it is made.
            std::string left_text = a.is(V::Tag::Str) ? std::string() : to_string(a);
            std::string right_text = b.is(V::Tag::Str) ? std::string() : to_string(b);
            // Bound by reference, so an operand that already is a string is not copied before the
            // join.
            const std::string& left = a.is(V::Tag::Str) ? a.as_str() : left_text;
            const std::string& right = b.is(V::Tag::Str) ? b.as_str() : right_text;
            if (left.size() + right.size() > Budget::current().value_bytes_left()) {
                Budget::current().spend(Bound::Memory);
                return V();
            }
            std::string joined;
            joined.reserve(left.size() + right.size());
            joined += left;
            joined += right;
            // s charges the joined text and merges surrogate halves that meet at the seam.
            return s(std::move(joined));
        }
        return V::num(to_num(a) + to_num(b));
    }
    case Op::Sub: return V::num(to_num(a) - to_num(b));
    case Op::Mul: return V::num(to_num(a) * to_num(b));
    case Op::Div: return V::num(to_num(a) / to_num(b));
    // fmod takes the sign of the left side, as ECMAScript's % does: -5 % 3 is -2.
    case Op::Mod: return V::num(std::fmod(to_num(a), to_num(b)));
    case Op::Exp: return V::num(exponentiate(to_num(a), to_num(b)));
    case Op::BitAnd: return V::num(static_cast<double>(to_int64(to_num(a)) & to_int64(to_num(b))));
    case Op::BitOr: return V::num(static_cast<double>(to_int64(to_num(a)) | to_int64(to_num(b))));
    case Op::BitXor: return V::num(static_cast<double>(to_int64(to_num(a)) ^ to_int64(to_num(b))));
    case Op::Shl: {
        uint64_t left = static_cast<uint64_t>(to_int64(to_num(a)));
        // Only the low five bits of the count matter, so 33 shifts by 1 and -1 by 31.
        unsigned shift = static_cast<unsigned>(static_cast<uint64_t>(to_int64(to_num(b))) & 31);
        return V::num(static_cast<double>(static_cast<int64_t>(left << shift)));
    }
    case Op::UShr: {
        // ToUint32 of the left (ECMA-262 §7.1.7), shifted in with zeros.
        double n = to_num(a);
        // For -1 >>> 0 the remainder -1 is raised by 2^32 to 4294967295. NaN and infinities become
        // 0.
        double wrapped = std::isfinite(n) ? std::fmod(std::trunc(n), 4294967296.0) : 0;
        uint32_t left = static_cast<uint32_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped);
        unsigned shift = static_cast<unsigned>(static_cast<uint64_t>(to_int64(to_num(b))) & 31);
        return V::num(static_cast<double>(left >> shift));
    }
    case Op::Shr: {
        int64_t left = to_int64(to_num(a));
        unsigned shift = static_cast<unsigned>(static_cast<uint64_t>(to_int64(to_num(b))) & 31);
        // The left side is signed, so the sign is kept: -5 >> 1 is -3.
        return V::num(static_cast<double>(left >> shift));
    }
    case Op::In: return V::boolean(!get(b, to_string(a)).is(V::Tag::Undefined));
    case Op::InstanceOf: {
        // Errors, maps, sets and dates against their constructors; everything else is no instance.
        if (!b.is(V::Tag::Native) || !a.is(V::Tag::Native)) return V::boolean(false);
        const std::string& ctor = b.as_native().name;
        const Native& n = a.as_native();
        // library holds the error's kind, so a TypeError is an instance of both TypeError and
        // Error.
        if (n.kind == NativeKind::Error) return V::boolean(ctor == "Error" || ctor == n.library);
        if (n.kind == NativeKind::Map) return V::boolean(ctor == "Map");
        if (n.kind == NativeKind::Set) return V::boolean(ctor == "Set");
        if (n.kind == NativeKind::Namespace && n.name == "date") return V::boolean(ctor == "Date");
        return V::boolean(false);
    }
    default: return V();
    }
}

// ---- Property helpers ----

std::optional<uint64_t> array_index(std::string_view name) {
    // Accepts more spellings than integer_key does: "007" gives 7 here.
    if (!name.empty() && name.front() == '+') name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    uint64_t index = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        // Sticks at the largest value instead of wrapping, so an enormous index cannot turn into a
        // small valid one. set_prop tests for that value.
        if (index > (std::numeric_limits<uint64_t>::max() - 9) / 10) index = std::numeric_limits<uint64_t>::max();
        else index = index * 10 + static_cast<uint64_t>(c - '0');
    }
    return index;
}

V get(const V& target, std::string_view name) {
    if (target.is(V::Tag::Arr)) {
        const auto& items = target.as_arr().items;
        if (name == "length") return V::num(static_cast<double>(items.size()));
        auto index = array_index(name);
        if (index && *index < items.size()) return items[*index];
        // Names that are not an index inside the list are looked up among its extra named
        // properties.
        for (const auto& [n, v] : target.as_arr().named)
            if (n == name) return v;
        return V();
    }
    if (is_regexp(target)) {
        const Native& re = target.as_native();
        if (name == "lastIndex") return V::num(re.number);
        if (name == "source") return s(re.name);
        if (name == "flags") return s(re.library);
        static constexpr std::pair<std::string_view, char> FLAGS[] = {
            {"hasIndices", 'd'}, {"global", 'g'}, {"ignoreCase", 'i'}, {"multiline", 'm'},
            {"dotAll", 's'},     {"unicode", 'u'}, {"unicodeSets", 'v'}, {"sticky", 'y'}};
        for (const auto& [flag, letter] : FLAGS)
            if (name == flag) return V::boolean(re.library.find(letter) != std::string::npos);
        return V();
    }
    if (target.is(V::Tag::Obj)) {
        const auto& entries = target.as_obj().entries;
        // Searched from the end, so the last of several entries with one name is the one read.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->first == name) return it->second;
    }
    return V();
}

void set_prop(const V& target, std::string_view name, V value) {
    if (target.is(V::Tag::Arr)) {
        ArrData& arr = target.as_arr();
        if (name == "length") {
            // A shorter length cuts the list; a longer one grows it with holes.
            double n = to_num(value);
            // !(n >= 0) also catches NaN. Negative, fractional and too large lengths leave the
            // list as it is.
            if (!(n >= 0) || n != std::trunc(n) || n > 4294967295.0) return;
            size_t length = static_cast<size_t>(n);
            // Growth by length is limited to 2^20 elements beyond the present size; a bigger jump
            // is ignored.
            if (length <= arr.items.size()) arr.items.resize(length);
            else if (length <= arr.items.size() + (1u << 20)) arr.grow(length);
            return;
        }
        auto index = array_index(name);
        if (!index) return;
        if (*index >= arr.items.size()) {
            // The largest index is refused first because adding 1 would wrap it to 0. When the
            // budget refuses the growth, the write is dropped.
            if (*index == std::numeric_limits<uint64_t>::max() || !arr.grow(*index + 1)) return;
        }
        arr.items[*index] = std::move(value);
    } else if (target.is(V::Tag::Obj)) {
        set_object_entry(target.as_obj(), name, std::move(value));
    } else if (is_regexp(target) && name == "lastIndex") {
        // ToLength, kept within the counter: no text is that long.
        double n = to_num(value);
        // !(n > 0) sends NaN and negative numbers to 0, and the upper test comes before the cast,
        // which would be undefined for a value that does not fit.
        target.as_native().number = !(n > 0) ? 0 : n >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(n);
    }
}

namespace {
// An array index as a property key (ECMA-262 §6.1.7): its canonical decimal text below 2^32 - 1.
std::optional<uint32_t> integer_key(std::string_view name) {
    // Ten digits at most, so n cannot overflow. A leading zero makes an ordinary name: "0" and "1"
    // are integer keys, "01" is not.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return std::nullopt;
    uint64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n >= 4294967295ull) return std::nullopt;
    return static_cast<uint32_t>(n);
}
}  // namespace

void set_object_entry(ObjData& object, std::string_view name, V value) {
    for (auto& [n, v] : object.entries) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    // Integer keys come first, ascending, before the others in insertion order (OrdinaryOwnPropertyKeys).
    if (auto key = integer_key(name)) {
        size_t at = 0;
        // Stops at the first entry that is a plain name or a greater integer: with 1, 3 and a
        // present, 2 stops at position 1.
        while (at < object.entries.size()) {
            auto other = integer_key(object.entries[at].first);
            if (!other || *other > *key) break;
            ++at;
        }
        if (at < object.entries.size()) {
            // The rotation takes the last entry to be the new one, so it must not run when push
            // was refused.
            if (!object.push(std::string(name), std::move(value))) return;
            // Moves the appended entry to its place and shifts the later ones by one: 1, 3, a, 2
            // becomes 1, 2, 3, a.
            std::rotate(object.entries.begin() + static_cast<ptrdiff_t>(at), object.entries.end() - 1, object.entries.end());
            return;
        }
    }
    // Plain names go to the end, and so does an integer key that found no entry to stand before.
    object.push(std::string(name), std::move(value));
}

}  // namespace design_core::jsx
