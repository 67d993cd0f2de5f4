#pragma once
// The explicit grid of one axis (css-grid-2 §7.2): a track list with its repeat() notations expanded, kept
// as runs of a repeated pattern so that a huge repetition count costs one entry, not one per track.

#include <cstdint>
#include <optional>
#include <vector>

#include "box-layout/resolve.h"
#include "box-layout/style.h"

namespace box_layout {

// The most tracks a grid axis has, as browsers clamp it: repeat() counts are cut so that their tracks stay
// within it, and explicit tracks past it are dropped.
constexpr std::int64_t kGridMaxTracks = 10'000'000;

// `reps` repetitions of the `pattern_len` track sizings starting at `pattern_begin` in the list's patterns.
struct TrackRun {
    std::uint32_t pattern_begin = 0;
    std::uint32_t pattern_len = 0;
    std::int64_t reps = 0;
    bool auto_fit = false;  // from repeat(auto-fit, ...): collapses when empty
    std::int64_t track_count() const { return reps * static_cast<std::int64_t>(pattern_len); }
};

struct ExplicitTracks {
    std::vector<TrackSizing> patterns;
    std::vector<TrackRun> runs;
    std::int64_t track_count = 0;
};

// The space an auto repetition fills (css-grid-2 §7.2.3.2): the content box size when definite, else the
// definite max size, else (filling at least) the definite min size. Content-box lengths.
struct RepeatSpace {
    std::optional<float> size;
    std::optional<float> max_size;
    std::optional<float> min_size;
};

// css-grid-2 §7.2: expands a track list. `gap` is the used gutter of the axis.
ExplicitTracks expand_track_list(const std::vector<TemplateComponent>& list, RepeatSpace space, float gap,
                                 CalcResolver& calc);
// The same into `out`, whose storage is reused.
void expand_track_list(const std::vector<TemplateComponent>& list, RepeatSpace space, float gap,
                       CalcResolver& calc, ExplicitTracks& out);

}  // namespace box_layout
