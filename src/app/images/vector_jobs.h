#pragma once
// Vector jobs: the vectors a deferring painter drew without their texture are rendered on the background
// pool, at most `ImageStore::vector_jobs` at a time per store, and land in the store on the UI thread.

#include <functional>
#include <memory>

#include "images/image_store.h"

namespace olvik::vectors {

// Queues the vectors the last painting wanted and starts as many as may render. Each result is kept in
// `store` on the UI thread while `alive` stays (the store's owner), `landed` is called, and the next
// queued vector starts. UI thread only.
void start_vector_jobs(images::ImageStore& store, std::weak_ptr<const void> alive, std::function<void()> landed);

}  // namespace olvik::vectors
