#include "box-layout/grid/explicit_grid.h"

#include <cmath>

namespace box_layout {

namespace {

// css-grid-2 §7.2.3.2: for the repetition count each track counts as its max track sizing function if that
// is definite, else as its min track sizing function if definite (the max floored by the min); a track with
// neither counts as nothing.
std::optional<float> definite_track_size(const TrackSizing& t, std::optional<float> basis,
                                         CalcResolver& calc) {
    std::optional<float> min, max;
    if (t.min.kind == MinTrackSizing::Kind::Fixed) min = maybe_resolve(t.min.fixed, basis, calc);
    if (t.max.kind == MaxTrackSizing::Kind::Fixed) max = maybe_resolve(t.max.fixed, basis, calc);
    if (min && !(std::isfinite(*min) && *min >= 0)) min = 0.0f;
    if (max && !(std::isfinite(*max) && *max >= 0)) max = 0.0f;
    if (max) return min ? f32_max(*max, *min) : *max;
    return min;
}

// Whether a repeat(auto-fill|auto-fit, ...) may repeat: every track in it has a fixed size. Intrinsic or
// flexible tracks there make the notation invalid; it then counts once.
bool is_valid_auto_repeat(const TemplateComponent& c) {
    if (c.tracks.empty()) return false;
    for (const TrackSizing& t : c.tracks) {
        const bool fixed_min = t.min.kind == MinTrackSizing::Kind::Fixed;
        const bool fixed_max = t.max.kind == MaxTrackSizing::Kind::Fixed;
        if (!fixed_min && !fixed_max) return false;
        if (t.max.kind == MaxTrackSizing::Kind::Fr && !fixed_min) return false;
    }
    return true;
}

}  // namespace

void expand_track_list(const std::vector<TemplateComponent>& list, RepeatSpace space, float gap,
                       CalcResolver& calc, ExplicitTracks& out) {
    out.patterns.clear();
    out.runs.clear();
    out.track_count = 0;
    if (!(std::isfinite(gap) && gap >= 0)) gap = 0;
    // Only the first auto repetition counts; a second one makes the list invalid, and it is read as if each
    // repeated once.
    std::size_t auto_repeats = 0;
    for (const TemplateComponent& c : list) {
        if (c.kind == TemplateComponent::Kind::Repeat && c.repeat.kind != RepeatCount::Kind::Count)
            ++auto_repeats;
    }

    // css-grid-2 §7.2.3.2: the number of auto repetitions is the largest that does not overflow the content
    // box (the max size), or the smallest that fills the min size, and at least 1.
    std::int64_t auto_count = 1;
    const TemplateComponent* auto_component = nullptr;
    for (const TemplateComponent& c : list) {
        if (c.kind == TemplateComponent::Kind::Repeat && c.repeat.kind != RepeatCount::Kind::Count) {
            auto_component = &c;
            break;
        }
    }
    if (auto_component && auto_repeats == 1 && is_valid_auto_repeat(*auto_component)) {
        const std::optional<float> fill = space.size ? space.size : space.max_size;
        const std::optional<float> basis =
            space.size ? space.size : (space.max_size ? space.max_size : space.min_size);
        const std::optional<float> limit = fill ? fill : space.min_size;
        if (limit && std::isfinite(*limit)) {
            // The other tracks and their gutters.
            double others = 0;
            std::int64_t other_count = 0;
            for (const TemplateComponent& c : list) {
                if (&c == auto_component) continue;
                if (c.kind == TemplateComponent::Kind::Single) {
                    others += definite_track_size(c.single, basis, calc).value_or(0);
                    ++other_count;
                } else {
                    const std::int64_t reps = std::min<std::int64_t>(c.repeat.count, kGridMaxTracks);
                    for (const TrackSizing& t : c.tracks) {
                        others += static_cast<double>(reps) * definite_track_size(t, basis, calc).value_or(0);
                    }
                    other_count += reps * static_cast<std::int64_t>(c.tracks.size());
                }
            }
            double per_repetition = 0;
            for (const TrackSizing& t : auto_component->tracks) {
                per_repetition += definite_track_size(t, basis, calc).value_or(0) + gap;
            }
            const double k = static_cast<double>(auto_component->tracks.size());
            // others + n × per_repetition − gap ≤ limit, with a gutter between the others and the repetition.
            const double room =
                static_cast<double>(*limit) - others - static_cast<double>(other_count) * gap + gap;
            if (per_repetition > 0) {
                double n = fill ? std::floor(room / per_repetition) : std::ceil(room / per_repetition);
                const double most = std::floor(static_cast<double>(kGridMaxTracks) / k);
                if (!(n >= 1)) n = 1;
                if (n > most) n = most;
                auto_count = static_cast<std::int64_t>(n);
            }
        }
    }

    auto push_run = [&](const TrackSizing* tracks, std::size_t count, std::int64_t reps, bool auto_fit) {
        TrackRun run;
        run.pattern_begin = static_cast<std::uint32_t>(out.patterns.size());
        run.pattern_len = static_cast<std::uint32_t>(count);
        run.reps = reps;
        run.auto_fit = auto_fit;
        out.patterns.insert(out.patterns.end(), tracks, tracks + count);
        out.runs.push_back(run);
        out.track_count += run.track_count();
    };
    // Adds `reps` repetitions of `count` tracks, clamped to the track limit: the whole repetitions that fit,
    // then the part of one more.
    auto add_run = [&](const TrackSizing* tracks, std::size_t count, std::int64_t reps, bool auto_fit) {
        if (count == 0 || reps <= 0) return;
        const std::int64_t left = kGridMaxTracks - out.track_count;
        if (left <= 0) return;
        const auto k = static_cast<std::int64_t>(count);
        if (reps <= left / k) {
            push_run(tracks, count, reps, auto_fit);
            return;
        }
        if (left / k > 0) push_run(tracks, count, left / k, auto_fit);
        const std::int64_t rest = kGridMaxTracks - out.track_count;
        if (rest > 0) push_run(tracks, static_cast<std::size_t>(rest), 1, auto_fit);
    };

    for (const TemplateComponent& c : list) {
        if (c.kind == TemplateComponent::Kind::Single) {
            add_run(&c.single, 1, 1, false);
            continue;
        }
        std::int64_t reps = 1;
        bool auto_fit = false;
        if (c.repeat.kind == RepeatCount::Kind::Count) {
            reps = c.repeat.count;  // a count of 0 is invalid: nothing repeats
        } else if (&c == auto_component) {
            reps = auto_count;
            auto_fit =
                c.repeat.kind == RepeatCount::Kind::AutoFit && auto_repeats == 1 && is_valid_auto_repeat(c);
        }
        add_run(c.tracks.data(), c.tracks.size(), reps, auto_fit);
    }
}

ExplicitTracks expand_track_list(const std::vector<TemplateComponent>& list, RepeatSpace space, float gap,
                                 CalcResolver& calc) {
    ExplicitTracks out;
    expand_track_list(list, space, gap, calc, out);
    return out;
}

}  // namespace box_layout
