#include "app/export/effect_render.h"

#include <cstdio>

#include "app/async/executor.h"
#include "app/effects/filters/stage.h"
#include "app/export/snapshot.h"
#include "images/image_store.h"

namespace olvik::effects {

namespace {

constexpr int kEffectStagePriority = 2;

bool still_requested(const EffectStore& store, design_core::NodeId node, const EffectKey& key, bool exact) {
    const Entry* entry = store.entry(node);
    return entry != nullptr && entry->requested == key && entry->requested_exact == exact;
}

SharedImage to_render_image(RgbaImage picture) {
    return images::to_render_image(images::RgbaBuffer{picture.width, picture.height, std::move(picture.pixels)});
}

// Whether an effect image held for a node inside shows stand-ins: the node's render painted it.
bool inner_stand_ins(const EffectContext& context, design_core::NodeId node) {
    for (design_core::NodeId inner : context.document.descendants(node)) {
        if (inner == node) continue;
        const Entry* entry = context.store.entry(inner);
        if (entry != nullptr && entry->image && entry->image->stand_ins) return true;
    }
    return false;
}

}  // namespace

async::Task<async::Done> render_one(EffectContext context, design_core::NodeId node, EffectKey key, bool exact,
                                    std::optional<float> scale) {
    // Read the node; anything missing finishes the request without an image.
    // AD-HOC: a design whose window went away closes the request with its own exactness, so that an
    // export's request is not left asked for (a finish without the exact flag would not match it).
    if (auto lost = async::unreachable(context.reach)) {
        if (!lost->released) context.store.finish_with_quality(node, key, std::nullopt, exact);
        co_return async::Done{};
    }
    const design_core::LayoutBox* box = context.layout.get(node);
    const design_core::Computed* computed = context.layout.computed(node);
    std::optional<design_core::Rect> area = region(context.document, context.layout, node);
    if (!still_requested(context.store, node, key, exact) || box == nullptr || computed == nullptr || !area) {
        context.store.finish_with_quality(node, key, std::nullopt, false);
        co_return async::Done{};
    }
    EffectJob job;
    job.box = *box;
    job.region = *area;
    job.effects = computed->paint.effects;
    job.color = {computed->paint.color.r, computed->paint.color.g, computed->paint.color.b, computed->paint.color.a};
    job.text_shadows = blurred_text_shadows(context.layout, node);
    job.round_clip = box->round_clip;
    // The scale, the opacity and the offscreen renders.
    job.scale = render_scale(job.region, job.box, job.effects.get(), job.text_shadows, exact,
                             scale.value_or(level_scale(key.quality)));
    job.region = pixel_region(job.region, job.box, job.scale);
    job.node_scale = node_render_scale(job.region, job.box, job.effects.get(), job.text_shadows, exact, job.scale);
    job.opacity = float(key.opacity) / 1000.0f;
    // A canvas render paints with the canvas's pictures and leaves its missing vectors to the store's jobs.
    images::ImageStore* pictures = exact ? nullptr : context.image_store;
    exports::SnapshotSource source{context.document, context.layout, pictures, nullptr, &context.store, context.fonts};
    exports::SnapshotOptions options;
    options.node = node;
    options.region = job.region;
    options.scale = job.node_scale;
    options.isolate = true;
    options.defer_vectors = pictures != nullptr;
    source.shaders = context.shaders;
    // The subtree's shader fills are awaited first, at an animation time held until its renders are done.
    std::weak_ptr<const int> shaders_alive;
    if (context.shaders) {
        shaders_alive = context.shaders->liveness();
        context.shaders->hold_time(true);
        co_await exports::await_shader_frames(source, options);
        if (shaders_alive.expired() || async::unreachable(context.reach)) {
            if (!shaders_alive.expired()) context.shaders->hold_time(false);
            if (auto lost = async::unreachable(context.reach); lost && !lost->released)
                context.store.finish_with_quality(node, key, std::nullopt, exact);
            co_return async::Done{};
        }
    }
    const std::uint64_t misses = pictures != nullptr ? pictures->vector_misses : 0;
    auto rendered = exports::render_region(source, options);
    std::optional<std::string> failure;
    if (!rendered.ok()) {
        failure = rendered.error();
    } else {
        job.node = std::move(rendered).value();
        if (!job.text_shadows.empty()) {
            options.stop_at = node;
            if (auto text = exports::render_region(source, options); text.ok()) job.text = std::move(text).value();
            options.stop_at.reset();
        }
        const design_core::Effects* e = job.effects.get();
        if (e != nullptr && (!e->backdrop_filters.empty() || e->blend_mode != design_core::BlendMode::Normal)) {
            // What lies behind the node over its output rectangle (after its transform), a pixel wider for
            // the stage's whole-pixel output: every canvas root painted up to the node. Backdrop filters
            // read no further, since they see the backdrop within the node's border box.
            design_core::Rect out = job.region;
            if (job.box.transform) out = job.box.transform->map_rect(out);
            const float edge = 1 / job.scale;
            exports::SnapshotOptions behind;
            behind.stop_at = node;
            behind.region = {out.x - edge, out.y - edge, out.w + 2 * edge, out.h + 2 * edge};
            behind.scale = job.scale;
            behind.defer_vectors = options.defer_vectors;
            if (auto backdrop = exports::render_region(source, behind); backdrop.ok()) {
                job.backdrop = PlacedPicture{std::move(backdrop).value(), behind.region};
            }
        }
    }
    if (context.shaders) context.shaders->hold_time(false);
    const bool stand_ins = pictures != nullptr && (pictures->vector_misses != misses || inner_stand_ins(context, node));
    // The effect stage, off the UI thread.
    std::optional<EffectImage> outcome;
    if (!failure) {
        // NOTE: the awaitable is a named local; GCC 12 destroys a lambda temporary inside a co_await twice.
        // The effect stage is queued ahead of ordinary background work (decoding, fetches, encoding).
        auto stage = async::background([job = std::move(job)]() mutable { return run_effect_stage(std::move(job)); },
                                       kEffectStagePriority);
        auto staged = co_await stage;
        // The store went with the editor while the stage ran: the result has nowhere to go.
        if (auto lost = async::unreachable(context.reach); lost && lost->released) co_return async::Done{};
        if (staged.ok()) {
            EffectOutput out = std::move(staged).value();
            outcome = EffectImage{to_render_image(std::move(out.picture)), out.rect, stand_ins};
        } else {
            failure = staged.error();
        }
    }
    if (failure) std::fprintf(stderr, "effect layer %s: %s\n", node.to_string().c_str(), failure->c_str());
    // The store takes the image only for the key it was made for.
    context.store.finish_with_quality(node, key, std::move(outcome), exact);
    co_return async::Done{};
}

}  // namespace olvik::effects
