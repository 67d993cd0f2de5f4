#pragma once
// The layout protocol: the request a formatting context receives for a node (`LayoutInput`), the answer it
// returns (`LayoutOutput`) and the per-node record it delivers once a final layout is known (`Layout`).

#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "box-layout/geometry.h"

namespace box_layout {

// The space a node may fill in one axis: a definite length, or an intrinsic sizing constraint.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;  // for Definite

    static AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    bool is_definite() const { return kind == Kind::Definite; }
    std::optional<float> as_option() const {
        return is_definite() ? std::optional<float>(value) : std::nullopt;
    }
    // A definite value less `amount`; intrinsic constraints are unchanged.
    AvailableSpace minus(float amount) const { return is_definite() ? definite(value - amount) : *this; }
    bool operator==(const AvailableSpace&) const = default;
};

enum class RunMode : std::uint8_t {
    PerformLayout,        // final layout: place the children and deliver their layouts
    ComputeSize,          // only the size is wanted; no layout is delivered
    PerformHiddenLayout,  // display: none; zero layouts for the subtree
};

enum class SizingMode : std::uint8_t {
    ContentSize,   // ignore the node's own size, min-size and max-size styles
    InherentSize,  // honour them
};

// Which axis of the answer the caller reads; only that one must be right.
enum class RequestedAxis : std::uint8_t { Horizontal, Vertical, Both };

struct LayoutInput {
    RunMode run_mode = RunMode::PerformLayout;
    SizingMode sizing_mode = SizingMode::InherentSize;
    RequestedAxis axis = RequestedAxis::Both;
    OptSize known_dimensions{};  // border-box sizes the caller has already decided
    // Per axis, a known dimension that is not definite for the box's contents (css-flexbox-1 §9.8: the
    // flexed height of an item of an auto-height column container): the box takes the size, but its
    // children's percentages resolve against it as against an auto size.
    Size<bool> known_indefinite{false, false};
    OptSize parent_size{};  // the percentage basis (the containing block's content box)
    Size<AvailableSpace> available_space{};
};

// An input with every number usable: non-finite known sizes and bases become absent, a non-finite definite
// available space becomes max-content and a negative one zero.
inline AvailableSpace sanitize(AvailableSpace a) {
    if (a.is_definite() && !std::isfinite(a.value)) return AvailableSpace::max_content();
    if (a.is_definite() && a.value < 0) return AvailableSpace::definite(0);
    return a;
}
// Whether a number of the input is usable, as `sanitize` leaves it.
inline bool is_usable(const AvailableSpace& a) {
    return !a.is_definite() || (a.value >= 0 && std::isfinite(a.value));
}
inline bool is_usable(const std::optional<float>& v) {
    return !v || std::isfinite(*v);
}
// Whether every number of the input is usable.
inline bool is_sane(const LayoutInput& input) {
    return is_usable(input.available_space.width) && is_usable(input.available_space.height) &&
           is_usable(input.known_dimensions.width) && is_usable(input.known_dimensions.height) &&
           is_usable(input.parent_size.width) && is_usable(input.parent_size.height);
}
// NOTE: usable numbers, the usual case, are left in place rather than rebuilt.
// Each field is checked in line (a loop over them is not unrolled).
inline LayoutInput sanitize(LayoutInput input) {
    auto space = [](AvailableSpace& a) {
        if (!is_usable(a)) a = sanitize(a);
    };
    auto length = [](std::optional<float>& v) {
        if (!is_usable(v)) v.reset();
    };
    space(input.available_space.width);
    space(input.available_space.height);
    length(input.known_dimensions.width);
    length(input.known_dimensions.height);
    length(input.parent_size.width);
    length(input.parent_size.height);
    return input;
}

// The margins that may still collapse across a box edge (CSS 2.1 §8.3.1): the largest positive and the most
// negative of them. Their sum is the collapsed margin.
struct CollapsibleMarginSet {
    float positive = 0;
    float negative = 0;

    static CollapsibleMarginSet from_margin(float m) {
        return m >= 0 ? CollapsibleMarginSet{m, 0} : CollapsibleMarginSet{0, m};
    }
    CollapsibleMarginSet collapse_with_margin(float m) const {
        CollapsibleMarginSet r = *this;
        if (m >= 0)
            r.positive = f32_max(r.positive, m);
        else
            r.negative = f32_min(r.negative, m);
        return r;
    }
    CollapsibleMarginSet collapse_with_set(CollapsibleMarginSet o) const {
        return {f32_max(positive, o.positive), f32_min(negative, o.negative)};
    }
    float resolve() const { return positive + negative; }
    bool operator==(const CollapsibleMarginSet&) const = default;
};

struct LayoutOutput {
    Size<float> size{};  // border box
    // The scrollable overflow extent and the first baselines are answers of a layout: a size-only answer
    // leaves them zero and absent (host.cpp).
    Size<float> content_size{};                     // scrollable overflow extent, from the border-box origin
    Point<std::optional<float>> first_baselines{};  // from the border-box top/left
    // Margin-collapsing data, filled and read by block layout only. `top_margin` and `bottom_margin` hold
    // the margins of descendants that collapse through this box's edges (its own margins are added by the
    // parent); `margins_can_collapse_through` says its top and bottom margins are adjoining.
    CollapsibleMarginSet top_margin{};
    CollapsibleMarginSet bottom_margin{};
    bool margins_can_collapse_through = false;

    static LayoutOutput from_size(Size<float> size) {
        LayoutOutput o;
        o.size = size;
        return o;
    }
};

// The unrounded layout of one node, delivered through the host's `set_unrounded_layout`.
struct Layout {
    Point<float> location{};  // of the border box, relative to the parent's border box
    Size<float> size{};
    Size<float> content_size{};
    Size<float> scrollbar_size{};  // always 0
    Rect<float> border{};
    Rect<float> padding{};
    Rect<float> margin{};  // resolved, not collapsed
};

// The block formatting context a block container hands to a block child laid out in that same context.
// Its presence is what lets the child's margins collapse with the child's own children. The engine has no
// floats, so it carries no exclusions; it is a struct so that it can grow without changing signatures.
struct BlockContext {
    std::uint32_t depth = 0;  // nesting depth inside the context root
};

// A non-owning reference to a callable, as cheap to pass as a pointer. The callable must outlive it.
template <typename Signature>
class FunctionRef;
template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
  public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& f)  // NOLINT: implicit by design
        : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
          }) {}
    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

  private:
    void* object_;
    R (*call_)(void*, Args...);
};

// measure(known content-box dimensions, available space inside padding and border) -> content-box size.
using MeasureFn = FunctionRef<Size<float>(OptSize, Size<AvailableSpace>)>;

}  // namespace box_layout
