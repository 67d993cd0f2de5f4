/*
 * Two stateless keyword mappings: one turns a content alignment into flow terms for
 * `distribute_free_space`, the other turns a self alignment into a fraction that callers multiply
 * by free space.
 */
#include "box-layout/alignment.h"

namespace box_layout {

ContentAlign flow_alignment(AlignContent align, bool reverse) {
    switch (align) {
        case AlignContent::FlexStart:
            return ContentAlign::Start;
        case AlignContent::FlexEnd:
            return ContentAlign::End;
        case AlignContent::Start:
            // In a reversed flow the physical start is where the flow ends: 30 of free space then
            // becomes a leading offset of 30.
            return reverse ? ContentAlign::End : ContentAlign::Start;
        case AlignContent::End:
            return reverse ? ContentAlign::Start : ContentAlign::End;
        case AlignContent::Center:
            return ContentAlign::Center;
        case AlignContent::SpaceBetween:
            return ContentAlign::SpaceBetween;
        case AlignContent::SpaceAround:
            return ContentAlign::SpaceAround;
        case AlignContent::SpaceEvenly:
            return ContentAlign::SpaceEvenly;
        case AlignContent::Stretch:
            return ContentAlign::Stretch;
    }
    return ContentAlign::Start;
}

float self_alignment_share(std::optional<AlignItems> align) {
    // No value counts as start, so callers may pass an unset style through.
    switch (align.value_or(AlignItems::Start)) {
        case AlignItems::End:
        case AlignItems::FlexEnd:
            return 1.0f;
        case AlignItems::Center:
            // The free space may be negative: at -20, a centred block-level box moves 10 left.
            return 0.5f;
        case AlignItems::Start:
        case AlignItems::FlexStart:
        case AlignItems::Baseline:
        case AlignItems::Stretch:
            return 0.0f;
    }
    return 0.0f;
}

}  // namespace box_layout
