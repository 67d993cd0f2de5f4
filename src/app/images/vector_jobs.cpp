#include "app/images/vector_jobs.h"

#include <string>
#include <utility>

#include "app/async/executor.h"
#include "images/svg.h"

namespace olvik::vectors {

namespace {

using Texture = design_core::Result<images::SharedImage, std::string>;

void start_queued(images::ImageStore& store, const std::weak_ptr<const void>& alive,
                  const std::function<void()>& landed) {
    while (std::optional<images::VectorJob> job = store.next_vector()) {
        async::run_in_background([job = std::move(*job), &store, alive, landed] {
            Texture texture = design_core::err(std::string());
            try {
                texture = images::vector_texture(job.svg, job.key.width, job.key.height);
            } catch (const std::exception& fault) {
                texture = design_core::err("could not draw the vector: " + std::string(fault.what()));
            }
            async::post_to_ui([key = job.key, texture = std::move(texture), &store, alive, landed]() mutable {
                const auto owner = alive.lock();
                if (!owner) return;
                store.finish_vector(key, std::move(texture));
                if (landed) landed();
                start_queued(store, alive, landed);
            });
        });
    }
}

}  // namespace

void start_vector_jobs(images::ImageStore& store, std::weak_ptr<const void> alive, std::function<void()> landed) {
    store.queue_wanted_vectors();
    start_queued(store, alive, landed);
}

}  // namespace olvik::vectors
