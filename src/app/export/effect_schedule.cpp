#include "app/export/effect_schedule.h"

#include <cmath>

namespace olvik::effects {

namespace {

// The requests a preparation registers: for each root, the subtree walked backwards so that every node comes
// after its descendants.
std::vector<std::pair<design_core::NodeId, EffectKey>> build_requests(EffectContext& context,
                                                                       std::optional<design_core::NodeId> target,
                                                                       float scale, bool exact) {
    const std::int32_t quality = quality_level(scale);
    std::vector<design_core::NodeId> roots;
    if (target) {
        roots.push_back(*target);
    } else {
        roots = context.document.roots();
    }
    static class : public ImageReadiness {
    public:
        bool ready(std::string_view) const override { return false; }
        bool shader_frame_ready(design_core::NodeId) const override { return false; }
        void mark_used(std::string_view) override {}
    } no_images;
    const ImageReadiness& images = context.images != nullptr ? *context.images : no_images;
    std::vector<std::pair<design_core::NodeId, EffectKey>> requests;
    for (design_core::NodeId root : roots) {
        std::vector<design_core::NodeId> subtree = context.document.descendants(root);
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
            design_core::NodeId n = *it;
            // Only nodes the scene cannot compose, with the opacity their ancestors pass down.
            float inherited = inherited_opacity(context.document, context.layout, n);
            if (!needs_effect_image(context.document, context.layout, n, inherited)) continue;
            // The key: content, quality level and opacity in thousandths.
            const design_core::Computed* computed = context.layout.computed(n);
            float own = computed != nullptr ? computed->paint.opacity : 1.0f;
            EffectKey key{content_key(context.document, context.layout, images, n), quality,
                          opacity_thousandths(inherited * own)};
            // What the store already holds.
            if (const Entry* e = context.store.entry(n)) {
                if (e->image && e->image_key == key) {
                    if (!exact && !e->oversized && !e->renew) continue;
                    if (exact && e->exact && e->failed != key) continue;
                } else if (e->failed == key && !exact && !e->oversized) {
                    continue;
                }
            }
            // The request is recorded and goes to the task.
            context.store.register_request(n, key, exact);
            requests.emplace_back(n, key);
        }
    }
    return requests;
}

async::Task<async::Done> canvas_task(EffectContext context, std::vector<std::pair<design_core::NodeId, EffectKey>> requests,
                                     std::function<void()> repaint) {
    for (const auto& [node, key] : requests) {
        co_await prepare_with_quality(context, node, level_scale(key.quality), false);
        // The editor was released with its store and its flag: nothing is left to close.
        if (auto lost = async::unreachable(context.reach); lost && lost->released) co_return async::Done{};
        // Closing: a key that did not land is known to fail until the node changes.
        context.store.finish_with_quality(node, key, std::nullopt, false);
        if (repaint) repaint();
    }
    context.store.effects_running = false;
    if (repaint) repaint();
    co_return async::Done{};
}

}  // namespace

async::Task<async::Done> prepare_with_quality(EffectContext context, std::optional<design_core::NodeId> target,
                                              float scale, bool exact) {
    // A design that cannot be reached has nothing to prepare.
    if (async::unreachable(context.reach)) co_return async::Done{};
    auto requests = build_requests(context, target, scale, exact);
    // AD-HOC: an exact preparation renders at the scale asked for rather than at its quality level's
    // 1.25^level, which the export's picture would otherwise resample by up to 25 % and soften.
    std::optional<float> at = exact && std::isfinite(scale) && scale > 0 ? std::optional<float>(scale) : std::nullopt;
    for (const auto& [node, key] : requests) {
        // Once the window is gone each render finishes at its read; once the editor is, nothing may be touched.
        if (auto lost = async::unreachable(context.reach); lost && lost->released) break;
        co_await render_one(context, node, key, exact, at);
    }
    co_return async::Done{};
}

async::Task<async::Done> prepare(EffectContext context, std::optional<design_core::NodeId> target, float scale) {
    co_await prepare_with_quality(context, target, scale, true);
    co_return async::Done{};
}

std::optional<async::Task<async::Done>> render_effects(EffectContext context, std::function<void()> repaint) {
    if (context.store.effects_running) return std::nullopt;
    auto requests = context.store.take_pending();
    if (requests.empty()) return std::nullopt;
    context.store.effects_running = true;
    return canvas_task(context, std::move(requests), std::move(repaint));
}

}  // namespace olvik::effects
