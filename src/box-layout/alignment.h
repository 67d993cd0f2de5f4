#pragma once
// Box alignment (css-align-3), shared by every formatting context: distributing free space among alignment
// subjects (§5, justify-content and align-content) and placing one subject in its alignment container (§6,
// justify-self and align-self). Axes are physical, with no writing modes: `start` and `end` are the left
// and right or top and bottom edges, and a formatting context whose flow runs the other way (a reversed
// flex direction, wrap-reverse) says so with `reverse`.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "box-layout/style.h"

namespace box_layout {

// justify-content or align-content in the terms of a flow: `Start` is where the flow starts.
enum class ContentAlign : std::uint8_t {
    Start,
    End,
    Center,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly,
    Stretch
};

// css-align-3 §5.1 and §5.2: a content distribution value in flow terms. flex-start and flex-end follow the
// flow; start and end are the physical edges, so a `reverse` flow swaps them.
ContentAlign flow_alignment(AlignContent align, bool reverse = false);

// Where the first subject starts and what is added to every gap between subjects.
struct Distribution {
    float leading = 0;
    float between = 0;
};

// css-align-3 §5.3 and §4.3: `free_space` distributed over `count` subjects. With no room (free space zero
// or negative), space-between falls back to flex-start and space-around and space-evenly to safe center,
// which puts overflowing subjects at the physical start: the flow's end when `reverse`. Start, end and center
// are unsafe: they move the subjects by negative free space as well. stretch distributes nothing here (the
// formatting context grows its subjects first).
// AD-HOC: with no subjects at all, browsers still put the one space-evenly gap (the whole free space) or
// half of space-around's before where the subjects would be.
inline Distribution distribute_free_space(ContentAlign align, float free_space, std::size_t count,
                                          bool reverse = false) {
    const float n = static_cast<float>(count);
    const float overflow_start = reverse ? free_space : 0.0f;
    switch (align) {
        case ContentAlign::Start:
        case ContentAlign::Stretch:
            return {0, 0};
        case ContentAlign::End:
            return {free_space, 0};
        case ContentAlign::Center:
            return {free_space / 2, 0};
        case ContentAlign::SpaceBetween:
            if (free_space <= 0 || count < 2) return {0, 0};
            return {0, free_space / (n - 1)};
        case ContentAlign::SpaceAround:
            if (free_space <= 0) return {overflow_start, 0};
            if (count == 0) return {free_space / 2, 0};
            return {free_space / n / 2, free_space / n};
        case ContentAlign::SpaceEvenly:
            if (free_space <= 0) return {overflow_start, 0};
            return {free_space / (n + 1), free_space / (n + 1)};
    }
    return {0, 0};
}

// css-align-3 §6: the share of the free space that goes before a box aligned by justify-self or align-self:
// 0.5 for center, 1 for end and flex-end, 0 otherwise (start, flex-start, normal, stretch, and baseline,
// which falls back to start). For static positions (`StaticPosition::factor`) and block-level boxes.
float self_alignment_share(std::optional<AlignItems> align);

// css-align-3 §6.1: the offset of an alignment subject's margin box in its alignment container for
// `free_space` (which may be negative: unsafe alignment): none, all of it, or half of it. flex-start and
// flex-end follow the flow, start and end the physical edges. Stretch and baseline place the subject at the
// flow's start; a formatting context that aligns baselines offsets the subject itself.
inline float self_alignment_offset(AlignItems align, float free_space, bool reverse = false) {
    switch (align) {
        case AlignItems::FlexEnd:
            return free_space;
        case AlignItems::Start:
            return reverse ? free_space : 0;
        case AlignItems::End:
            return reverse ? 0 : free_space;
        case AlignItems::Center:
            return free_space / 2;
        case AlignItems::FlexStart:
        case AlignItems::Stretch:
        case AlignItems::Baseline:
            return 0;
    }
    return 0;
}

// css-align-3 §6 (auto margins come before self-alignment), css-grid-2 §10.3 and §10.4, css-flexbox-1 §8.1:
// positive free space goes to the auto margins, equally when both are auto. Returns whether either margin is
// auto, in which case self-alignment does not apply; free space of zero or less leaves the margins as they
// are.
inline bool give_free_space_to_auto_margins(float free_space, bool auto_start, bool auto_end,
                                            float& margin_start, float& margin_end) {
    if (!auto_start && !auto_end) return false;
    if (free_space > 0) {
        if (auto_start && auto_end) {
            margin_start += free_space / 2;
            margin_end += free_space / 2;
        } else if (auto_start) {
            margin_start += free_space;
        } else {
            margin_end += free_space;
        }
    }
    return true;
}

}  // namespace box_layout
