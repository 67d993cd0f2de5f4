// css-flexbox-1 §9.2: the available space, the flex base sizes and hypothetical main sizes, and the
// automatic minimum size of §4.5.

#include "box-layout/flex/steps.h"

namespace box_layout::flexbox {

// CSS Sizing 3 §5.2 and css-flexbox-1 §9.2 step 3E: for a column container the item's width is auto and not
// definite, so fit-content: min(max-content, max(min-content, available)).
float fit_content_width(LayoutHost& host, const FlexItem& item, const FlexContainer& container,
                        std::optional<float> height, bool height_indefinite, SizingMode mode,
                        std::optional<float> available_width) {
    const OptSize basis = container.percent_basis;
    auto request = [&](AvailableSpace width) {
        LayoutInput input =
            size_request(RequestedAxis::Horizontal, mode, {std::nullopt, height}, basis,
                         {width, height ? AvailableSpace::definite(*height) : AvailableSpace::max_content()});
        input.known_indefinite.height = height && height_indefinite;
        return measure_item(host, item, input).width;
    };
    const float margins = item.margin_cross;
    const AvailableSpace avail =
        available_width ? AvailableSpace::definite(*available_width) : container.available.width;
    float w;
    if (avail.kind == AvailableSpace::Kind::MinContent) {
        w = request(AvailableSpace::min_content());
    } else if (avail.kind == AvailableSpace::Kind::MaxContent) {
        w = request(AvailableSpace::max_content());
    } else {
        const float min_content = request(AvailableSpace::min_content());
        const float max_content = request(AvailableSpace::max_content());
        w = f32_min(f32_max(min_content, avail.value - margins), max_content);
    }
    return clamp_cross(item, container, finite_or_zero(w));
}

void determine_fit_content_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& container) {
    if (container.axes.row || item.definite_cross || item.stretched_cross) return;
    // NOTE: a flex basis other than auto stands in for the preferred height, so a width that would follow
    // that height (through the aspect ratio, or through content that resolves a percentage against it) is
    // measured without it.
    const bool follows_height = (item.ratio && !item.replaced) || host.tree().child_count(item.node) > 0;
    const SizingMode mode =
        !item.flex_basis.is_auto() && follows_height && main_of(container, item.sizes.size)
            ? SizingMode::ContentSize
            : SizingMode::InherentSize;
    item.fit_content_cross = fit_content_width(host, item, container, std::nullopt, false, mode);
}

// A replaced item's border-box main size from its natural size, with a clamped cross size carried over
// through its natural aspect ratio (CSS 2.1 §10.4).
float replaced_main_size(const FlexItem& item, const FlexContainer& container, Size<float> natural) {
    const FlexAxes& axes = container.axes;
    const Size<float> content{natural.width - item.pb_sum.width, natural.height - item.pb_sum.height};
    const float cross = axes.cross(natural);
    const float clamped = clamp_cross(item, container, cross);
    if (same_bits(clamped, cross) || !(axes.cross(content) > 0)) return axes.main(natural);
    const float ratio = axes.main(content) / axes.cross(content);
    return (clamped - axes.cross(item.pb_sum)) * ratio + axes.main(item.pb_sum);
}

// The available cross space of a request for a content-based main size: the known cross size, else none.
// NOTE: a box's min-content and max-content sizes do not depend on the space in the other axis, so these
// requests name it the same way whatever the container's own constraints, and answer one another from the
// cache.
AvailableSpace intrinsic_cross_space(std::optional<float> cross) {
    return cross ? AvailableSpace::definite(*cross) : AvailableSpace::max_content();
}

// The cross size an item's content-based main sizes are measured with.
std::optional<float> cross_size_for_content_sizing(const FlexItem& item, const FlexContainer& container) {
    // A replaced item's content size is its natural size, whatever width its own height gives it.
    if (!container.axes.row && item.replaced) {
        return item.definite_cross ? std::optional<float>(item.definite_cross)
                                   : std::optional<float>(item.stretched_cross);
    }
    return cross_size_for_main_sizing(item, container);
}

// Measures the item's content-based main size (its own size styles ignored) under `main_space`.
float measure_content_main_size(LayoutHost& host, const FlexItem& item, const FlexContainer& container,
                                AvailableSpace main_space, bool own_cross_only = false,
                                std::optional<float> own_cross_fallback = std::nullopt) {
    const FlexAxes& axes = container.axes;
    std::optional<float> cross = cross_size_for_content_sizing(item, container);
    if (own_cross_only) {
        cross = item.definite_cross ? std::optional<float>(item.definite_cross)
                                    : std::optional<float>(item.stretched_cross);
        if (!cross) cross = own_cross_fallback;
    }
    const OptSize known = axes.size<std::optional<float>>(std::nullopt, cross);
    const Size<AvailableSpace> available = axes.size(main_space, intrinsic_cross_space(cross));
    const bool replaced = item.replaced && !cross;
    // NOTE: an item without main size styles measures the same either way; as an inherent-size request it
    // is the one its intrinsic contributions make, and the cache answers both.
    // The request keeps the container's percentage basis in both axes: only the item's own percentage sizes
    // would be cyclic here, and this request either ignores them or has none; its percentage padding (and
    // its children's percentages of it) resolve against the container's inline size and add to its content
    // size (css-box-3 §4.2, css-flexbox-1 §9.2 step 3).
    const bool no_main_styles = !main_of(container, item.sizes.size) &&
                                !main_of(container, item.sizes.min_size) &&
                                !main_of(container, item.sizes.max_size) && !item.replaced && !item.ratio;
    const Size<float> out = measure_item(
        host, item,
        size_request(replaced ? RequestedAxis::Both : axes.main_axis(),
                     no_main_styles ? SizingMode::InherentSize : SizingMode::ContentSize, known,
                     container.percent_basis, available));
    if (replaced) return finite_or_zero(replaced_main_size(item, container, out));
    float size = finite_or_zero(axes.main(out));
    // NOTE: a box with an aspect ratio is at least as large as its cross size (or, without one, its min cross
    // size or its padding and border across) makes it through the ratio.
    if (item.ratio && !item.replaced) {
        const float least_cross =
            cross ? *cross : f32_max(axes.cross(item.pb_sum), item.stretch_min_cross.value_or(0));
        size = f32_max(size, transfer_through_ratio(item, least_cross, axes.row));
    }
    return size;
}

// css-flexbox-1 §4.5: the content-based minimum size of an item whose min main size is auto.
float determine_automatic_minimum_size(LayoutHost& host, const FlexItem& item,
                                       const FlexContainer& container) {
    const FlexAxes& axes = container.axes;
    // For scroll containers the automatic minimum size is zero, as usual.
    if (item.scroll_container) return 0;
    // content size suggestion: the min-content size in the main axis, clamped, with a preferred aspect ratio,
    // by the definite min and max cross sizes converted through the ratio.
    // NOTE: the min-content block size of a box is its content height at its width; for column containers
    // the max-content request is asked, which the flex base size often asked already.
    const AvailableSpace constraint =
        axes.row ? AvailableSpace::min_content() : AvailableSpace::max_content();
    // AD-HOC: in a column container, an item with an aspect ratio and a preferred height but no definite
    // width measures its content without the width that height gives it through the ratio, as browsers do
    // (else the specified size would come back as the content size).
    const bool own_cross_only =
        !axes.row && item.ratio && !item.replaced && main_of(container, item.sizes.size);
    // AD-HOC: likewise a flex or grid container item, whose content may be stretched to its height, measures
    // its content at the fit-content width it has without its preferred height, as browsers do.
    const bool container_without_height = !axes.row && item.is_container && !item.ratio &&
                                          main_of(container, item.sizes.size) && !item.definite_cross &&
                                          !item.stretched_cross;
    float content;
    if (container_without_height) {
        const float width =
            fit_content_width(host, item, container, std::nullopt, false, SizingMode::ContentSize);
        content = measure_content_main_size(host, item, container, constraint, true, width);
    } else {
        content = measure_content_main_size(host, item, container, constraint, own_cross_only);
    }
    // NOTE: the min-content size of a box with a preferred aspect ratio and a definite cross size is the size
    // the ratio gives, or its content when that is larger.
    if (item.ratio && !item.replaced) {
        if (const std::optional<float> cross = cross_size_for_main_sizing(item, container);
            cross && (item.definite_cross || item.stretched_cross)) {
            content = f32_max(content, transfer_through_ratio(item, *cross, axes.row));
        } else if (own_cross_only) {
            // AD-HOC: that of a column item whose width follows its preferred height is the height its
            // content's width gives through the ratio, as browsers have it (the width its preferred height
            // gives is left out, else the specified size would come back as the content size).
            const float width =
                fit_content_width(host, item, container, std::nullopt, false, SizingMode::ContentSize);
            content = f32_max(content, transfer_through_ratio(item, width, axes.row));
        }
    }
    if (item.ratio) {
        // The item's own cross limits: those its main-axis limits give through the ratio would come back
        // as those limits (or, through a huge ratio, as 0).
        const std::optional<float> min_cross = item.stretch_min_cross;
        const std::optional<float> max_cross = item.stretch_max_cross;
        // The limits are border-box sizes, never below the padding and border.
        const float pb_cross = axes.cross(item.pb_sum);
        // NOTE: browsers leave the maximum out where the main axis is the inline one and the cross size is
        // definite: the min-content width of a box whose height is definite is at least its content's
        // min-content width whatever its max-height gives through the ratio (CSS Box Sizing 4 §5.1).
        if (max_cross && !(axes.row && (item.definite_cross || item.stretched_cross))) {
            content = f32_min(content, transfer_through_ratio(item, f32_max(*max_cross, pb_cross), axes.row));
        }
        if (min_cross) {
            content = f32_max(content, transfer_through_ratio(item, f32_max(*min_cross, pb_cross), axes.row));
        }
    }
    // specified size suggestion: the preferred main size, when definite.
    const std::optional<float> specified = main_of(container, item.sizes.size);
    // transferred size suggestion: for replaced items, a definite preferred cross size (clamped by the min
    // and max cross sizes) converted through the aspect ratio.
    std::optional<float> transferred;
    if (item.replaced && item.ratio && cross_of(container, item.sizes.size)) {
        const float cross =
            clamp_min_max(*cross_of(container, item.sizes.size), cross_of(container, item.sizes.min_size),
                          cross_of(container, item.sizes.max_size));
        transferred = transfer_through_ratio(item, cross, axes.row);
    }
    float result = content;
    if (specified)
        result = f32_min(*specified, content);
    else if (transferred)
        result = f32_min(*transferred, content);
    // In all cases, the size is clamped by the maximum main size if it's definite.
    // NOTE: for an item with an aspect ratio, browsers take its own maximum here, not one its cross-axis
    // maximum gives through the ratio (which bounds only the content size suggestion, above).
    std::optional<float> max = main_of(container, item.sizes.max_size);
    if (item.ratio && !item.replaced) max = item.own_max_main;
    if (max) result = f32_min(result, *max);
    return result;
}

// css-flexbox-1 §9.2 step 3: determine the flex base size and hypothetical main size of each item.
void determine_flex_base_size_and_hypothetical_main_size(LayoutHost& host, FlexItem& item,
                                                         const FlexContainer& container) {
    const FlexAxes& axes = container.axes;
    const float pb_main = axes.main(item.pb_sum);

    // The used flex basis: flex-basis, or the main size property when flex-basis is auto.
    std::optional<float> basis;
    if (!item.flex_basis.is_auto()) {
        basis =
            finite_or_none(maybe_resolve(item.flex_basis, main_of(container, container.percent_basis), host));
        if (basis) {
            basis = f32_max(*basis, 0);
            if (item.box_sizing == BoxSizing::ContentBox) basis = saturating_add(*basis, pb_main);
        }
    } else {
        basis = main_of(container, item.sizes.size);
    }

    if (basis) {
        // A. If the item has a definite used flex basis, that's the flex base size.
        item.basis_is_definite = true;
        item.flex_base_size = *basis;
    } else if (item.ratio && cross_size_for_main_sizing(item, container) &&
               (item.definite_cross || item.stretched_cross || (!axes.row && !item.replaced))) {
        // B. A preferred aspect ratio, a used flex basis of content and a definite cross size: the flex base
        // size is calculated from the used cross size and the aspect ratio.
        // NOTE: browsers take a column item's fit-content width (step 3E) for that cross size too, and
        // count the flex basis as definite (css-flexbox-1 §9.8), so that percentages inside the item resolve
        // against its flexed size.
        item.basis_is_definite = true;
        item.flex_base_size =
            transfer_through_ratio(item, *cross_size_for_main_sizing(item, container), axes.row);
    } else {
        // C. Under a min-content or max-content constraint, size the item under that constraint.
        // E. Otherwise size the item into the available space, treating content as max-content, with
        // fit-content as its cross size when one is needed and not definite.
        const AvailableSpace main_space =
            axes.main(container.available).kind == AvailableSpace::Kind::MinContent
                ? AvailableSpace::min_content()
                : AvailableSpace::max_content();
        item.flex_base_size = measure_content_main_size(host, item, container, main_space);
        // CSS Box Sizing 4 §5.1: the max-content size of a box with an aspect ratio stays within the limits
        // its cross-axis min and max sizes give through the ratio.
        if (item.ratio && !item.replaced) {
            const float pb_cross = axes.cross(item.pb_sum);
            auto transferred = [&](std::optional<float> cross_limit) -> std::optional<float> {
                if (!cross_limit) return std::nullopt;
                return transfer_through_ratio(item, f32_max(*cross_limit, pb_cross), axes.row);
            };
            item.flex_base_size = clamp_min_max(item.flex_base_size, transferred(item.stretch_min_cross),
                                                transferred(item.stretch_max_cross));
        }
    }
    // AD-HOC: the text says the content box is not floored at zero here (a zero border-box basis with padding
    // gives a negative inner flex base size); browsers floor it, and the free space follows them.
    item.flex_base_size = f32_max(finite_or_zero(item.flex_base_size), pb_main);

    // The min and max main sizes, with the automatic minimum size for an auto min main size.
    const bool min_is_auto = axes.main(item.min_size_auto);
    // NOTE: limits that an aspect ratio carries over from the cross axis do not bound the flexed size, as in
    // browsers.
    item.max_main = item.own_max_main;
    if (min_is_auto) {
        // NOTE: with an auto flex basis the flex base size is the max-content size or the specified size,
        // neither below the content-based minimum, so the hypothetical main size does not depend on it and
        // only a shrinking line needs it: it is measured then (`determine_deferred_minimums`).
        const bool deferrable =
            item.flex_basis.is_auto() && !item.replaced && !item.ratio && !item.scroll_container;
        if (deferrable) {
            item.min_main = 0;
            item.min_main_deferred = true;
        } else {
            item.min_main = determine_automatic_minimum_size(host, item, container);
        }
    } else {
        item.min_main = item.own_min_main.value_or(0);
    }

    // The hypothetical main size is the flex base size clamped according to the used min and max main sizes
    // (and flooring the content box size at zero).
    item.hypothetical_main_size = clamp_main(item, container, item.flex_base_size);
}

}  // namespace box_layout::flexbox
