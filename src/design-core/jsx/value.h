#pragma once
// The interpreter's values: a small tagged union over non-atomic reference-counted payloads, lexical
// scopes, the heap that breaks reference cycles, and the conversions, equalities and operators. Nothing here
// throws or fails: unexpected operands give defined values.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design-core/jsx/syntax.h"

namespace design_core::jsx {

// ---- The conversion's budget ----

// The bounds a run can meet. The first one met is kept, so that a conversion cut short says which.
enum class Bound : uint8_t {
    None, Steps, Time, Memory, Loop, CallDepth, RenderDepth, Output, NativeStack, RegExp, Source,
};

// What one conversion may spend. Values are charged as they are made (string bytes, `entry_bytes` per list
// or object entry and per variable) and refunded when freed; a charge past the limit is refused and winds
// the run down: the step count jumps to its limit, so statements stop and rendering produces nothing more.
class Budget {
public:
    static constexpr uint64_t default_value_bytes = 512ull << 20;
    static constexpr uint64_t default_steps = 20'000'000;
    static constexpr uint64_t entry_bytes = 32;

    explicit Budget(uint64_t value_bytes = default_value_bytes, uint64_t steps = default_steps)
        : value_limit_(value_bytes), step_limit_(steps) {}

    // The budget of the running conversion on this thread (a default one when none is installed).
    static Budget& current();

    // Installs a budget as this thread's current one for the guard's lifetime.
    class Use {
    public:
        explicit Use(Budget& budget);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Budget* previous_;
    };

    // Reserves `bytes` of values; false (and the run wound down) when that would pass the limit.
    bool charge(uint64_t bytes);
    void refund(uint64_t bytes) { value_bytes_ = bytes > value_bytes_ ? 0 : value_bytes_ - bytes; }
    uint64_t value_bytes() const { return value_bytes_; }
    uint64_t value_bytes_left() const { return value_limit_ > value_bytes_ ? value_limit_ - value_bytes_ : 0; }

    // Evaluation steps: counted by the evaluator, spent once at the limit.
    uint64_t steps = 0;
    uint64_t step_limit() const { return step_limit_; }
    bool spent() const { return steps >= step_limit_; }
    // Winds the run down, at the bound named. The first bound that wound the run down is the one kept, over
    // any met before it.
    void spend(Bound why) {
        if (!wound_down_) stopped_ = why;
        wound_down_ = true;
        steps = step_limit_ > steps ? step_limit_ : steps;
    }
    // Notes a bound met without winding the run down (a loop cut at its limit, a call refused).
    void met(Bound why) {
        if (stopped_ == Bound::None) stopped_ = why;
    }
    Bound stopped() const { return stopped_; }

private:
    uint64_t value_limit_;
    uint64_t step_limit_;
    uint64_t value_bytes_ = 0;
    Bound stopped_ = Bound::None;
    bool wound_down_ = false;
};

// ---- Reference-counted payloads ----

// A payload with strong and weak counts. When the last strong reference goes the contents are released
// (through a work list, so long chains never recurse); the block itself goes with the last weak one.
struct Counted {
    uint32_t strong = 1;
    uint32_t weak = 0;
    uint64_t charged = 0;  // value bytes charged for this payload, refunded when it is released
    virtual ~Counted() = default;
    // Moves the contents out and drops them; called once, when `strong` reaches 0 or to break a cycle.
    virtual void clear() {}

    bool alive() const { return strong > 0; }
};

void retain(Counted* p);
void release(Counted* p);
void release_weak(Counted* p);

// A strong reference to a payload of type T.
template <typename T>
class Rc {
public:
    Rc() = default;
    explicit Rc(T* adopt) : p_(adopt) {}
    Rc(const Rc& o) : p_(o.p_) { if (p_) retain(p_); }
    Rc(Rc&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Rc& operator=(Rc o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Rc() { if (p_) release(p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Rc& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

template <typename T, typename... Args>
Rc<T> make_rc(Args&&... args) {
    return Rc<T>(new T(std::forward<Args>(args)...));
}

struct StrData;
struct ArrData;
struct ObjData;
struct Fun;
struct Native;
struct Element;
struct ScopeData;

// ---- Values ----

class V {
public:
    enum class Tag : uint8_t { Undefined, Null, Bool, Num, Str, Arr, Obj, Fun, Native, Element };

    V() : tag_(Tag::Undefined), n_(0) {}
    static V null() { V v; v.tag_ = Tag::Null; return v; }
    static V boolean(bool b) { V v; v.tag_ = Tag::Bool; v.b_ = b; return v; }
    static V num(double n) { V v; v.tag_ = Tag::Num; v.n_ = n; return v; }
    // Takes over one strong reference to `p`.
    static V adopt(Tag tag, Counted* p) { V v; v.tag_ = tag; v.p_ = p; return v; }

    V(const V& o) : tag_(o.tag_), n_(o.n_) { if (is_ref()) retain(p_); }
    V(V&& o) noexcept : tag_(o.tag_), n_(o.n_) { o.tag_ = Tag::Undefined; }
    V& operator=(const V& o) {
        V copy(o);
        swap(copy);
        return *this;
    }
    V& operator=(V&& o) noexcept {
        V moved(std::move(o));
        swap(moved);
        return *this;
    }
    ~V() { if (is_ref()) release(p_); }
    void swap(V& o) noexcept {
        std::swap(tag_, o.tag_);
        std::swap(n_, o.n_);
    }

    Tag tag() const { return tag_; }
    bool is(Tag t) const { return tag_ == t; }
    bool is_nullish() const { return tag_ == Tag::Undefined || tag_ == Tag::Null; }
    bool is_ref() const { return tag_ >= Tag::Str; }

    bool as_bool() const { return b_; }
    double as_num() const { return n_; }
    const std::string& as_str() const;
    ArrData& as_arr() const { return *reinterpret_cast<ArrData*>(p_); }
    ObjData& as_obj() const { return *reinterpret_cast<ObjData*>(p_); }
    jsx::Fun& as_fun() const { return *reinterpret_cast<jsx::Fun*>(p_); }
    jsx::Native& as_native() const { return *reinterpret_cast<jsx::Native*>(p_); }
    jsx::Element& as_element() const { return *reinterpret_cast<jsx::Element*>(p_); }
    Counted* payload() const { return is_ref() ? p_ : nullptr; }

private:
    Tag tag_;
    union {
        bool b_;
        double n_;
        Counted* p_;
    };
};

struct StrData : Counted {
    std::string text;
    // The text's length in UTF-16 code units, reckoned on first use (equal to its size when it is ASCII).
    mutable uint64_t units = UINT64_MAX;
};

// The length of a `Str` in UTF-16 code units.
uint64_t string_units(const V& text);

struct ArrData : Counted {
    std::vector<V> items;
    // Named properties beside the items: the "index", "input" and "groups" of a regular expression's match.
    std::vector<std::pair<std::string, V>> named;
    // Appends, charging the budget first; false when the budget refuses.
    bool push(V value);
    // Grows to `size` with `Undefined`, charging the budget first; false when the budget refuses.
    bool grow(size_t size);
    void clear() override;
};

struct ObjData : Counted {
    std::vector<std::pair<std::string, V>> entries;
    // Appends an entry, charging the budget first; false when the budget refuses.
    bool push(std::string name, V value);
    void clear() override;
};

// ---- Scopes ----

struct ScopeData : Counted {
    // Small scopes are a list; large ones switch to a hash map.
    std::vector<std::pair<std::string, V>> small;
    std::unordered_map<std::string, V> large;
    ScopeData* parent = nullptr;  // strong reference
    void clear() override;
};

class Scope {
public:
    Scope() = default;
    explicit Scope(Rc<ScopeData> data) : data_(std::move(data)) {}

    // The value in this scope or the nearest ancestor holding the name.
    std::optional<V> get(std::string_view name) const;
    // Replaces the value in the nearest scope holding the name; false (value dropped) when none does.
    bool assign(std::string_view name, V value) const;
    // Inserts or replaces the name in this scope only.
    void define(std::string_view name, V value) const;

    ScopeData* data() const { return data_.get(); }
    explicit operator bool() const { return bool(data_); }

private:
    Rc<ScopeData> data_;
};

// ---- Functions, built-ins and elements ----

struct Fun : Counted {
    bool is_expression = false;
    const Node* body = nullptr;
    std::span<const Node* const> params;
    Scope scope;
    const std::string* file = nullptr;  // the file it was written in, for messages
    void clear() override;
};

enum class NativeKind : uint8_t {
    Builtin, Method, Cva, Context, Provider, Link, Image, Slot, Icon, IconSet, Motion, MotionTag,
    NamedComponent, ComponentNamespace, GoogleFont, ShaderComponent, Namespace, RegExp,
    // An error object: `name` its message, `library` its kind ("Error", "TypeError", ...).
    Error,
    // A Map (`a` its keys, `b` its values, both `Arr`s in insertion order) and a Set (`a` its values).
    Map, Set,
    // A class the evaluator does not run (`name` the class's name): any use of it ends the conversion.
    Class,
};

struct Native : Counted {
    NativeKind kind = NativeKind::Builtin;
    std::string name;    // Builtin, Method (member), MotionTag, NamedComponent, GoogleFont, ShaderComponent,
                         // Namespace, Icon (icon name), RegExp (pattern source)
    std::string library; // Icon, IconSet, RegExp (flags in canonical order)
    V a;                 // Method: receiver; Cva: base classes
    V b;                 // Cva: configuration
    uint32_t number = 0; // Context, Provider, RegExp (lastIndex, in characters)
    void clear() override;
};

// A new built-in value of the kind, its name set.
V native_value(NativeKind kind, std::string name);
// A new member function bound to its receiver.
V method_value(const V& receiver, std::string_view name);
// A new regular expression value (its flags already checked and in canonical order).
V regexp_value(std::string source, std::string flags);
bool is_regexp(const V& v);
bool is_native(const V& v, NativeKind kind);
// A new error object of the kind ("Error", "TypeError", ...).
V error_value(std::string_view kind, std::string_view message);
// A date: the `Namespace` "date" holding its time value (milliseconds since 1970, UTC) in `a`.
V date_value(double time);
double date_time(const V& date);
// The UTC fields of a time value (proleptic Gregorian): year, month (0-11), day (1-31), hours, minutes,
// seconds, milliseconds and weekday (0 Sunday).
struct DateFields {
    int64_t year, month, day, hours, minutes, seconds, ms, weekday;
};
DateFields date_fields(double time);
// The ISO text of a time value ("2026-10-24T00:00:00.000Z"); none when it is no valid time.
std::optional<std::string> iso_date(double time);
// SameValueZero (ECMA-262 §7.2.11): strict equality where NaN equals NaN and every reference is itself.
bool same_value_zero(const V& a, const V& b);

enum class ElType : uint8_t { Component, Tag, Fragment };

struct Element : Counted {
    V props;
    ElType ty = ElType::Fragment;
    V component;      // ElType::Component
    std::string tag;  // ElType::Tag
    void clear() override;
};

// ---- The heap ----

// The registry of every scope, object and array, kept as weak references so that dropping the heap can break
// the cycles closures make through their scopes.
class Heap {
public:
    Heap() = default;
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    Scope scope(const Scope* parent);
    // New registered containers (the budget charged for their entries; `Undefined` when it refuses).
    V arr(std::vector<V> items);
    V obj(std::vector<std::pair<std::string, V>> entries);

    size_t registered_scopes() const { return scopes_.items.size(); }
    size_t registered_objects() const { return objects_.items.size(); }
    size_t registered_arrays() const { return arrays_.items.size(); }

private:
    struct List {
        std::vector<Counted*> items;
        size_t limit = 4096;
    };
    static void add(List& list, Counted* p);
    List scopes_, objects_, arrays_;
};

// ---- Construction and conversions ----

// A `Str` holding a copy of the text (`Undefined` when the budget refuses it).
V s(std::string_view text);
V s(std::string&& text);
inline V s(const char* text) { return s(std::string_view(text)); }

bool truthy(const V& v);
std::string_view type_of(const V& v);

std::string num_to_string(double n);
std::string to_string(const V& v);
double to_num(const V& v);
double str_to_num(std::string_view text);
std::string with_thousands(double n);
// JSON text; with an indent, each item on a line of its own, nested by the indent (JSON.stringify's space).
std::string to_json(const V& v, std::string_view indent = {});
// A JSON string literal of the text.
void append_json_string(std::string& out, std::string_view text);

bool strict_eq(const V& a, const V& b);
bool loose_eq(const V& a, const V& b);
// A number as a signed 64-bit integer: truncated toward zero, NaN 0, saturating past the range.
int64_t to_int64(double n);
V binary(Op op, const V& a, const V& b);

// ---- Property helpers ----

// The array index a property name spells: decimal digits with an optional leading "+".
std::optional<uint64_t> array_index(std::string_view name);
V get(const V& target, std::string_view name);
void set_prop(const V& target, std::string_view name, V value);
void set_object_entry(ObjData& object, std::string_view name, V value);

}  // namespace design_core::jsx
