#pragma once
// The background executor for blocking file work: jobs run on a pool of worker threads, never on the
// UI thread. Results go back to the UI thread through a queued call (QMetaObject::invokeMethod).

#include <functional>

namespace olvik {

void run_in_background(std::function<void()> job);

// Blocks until every job started so far has ended (command-line tools and tests).
void wait_for_background();

}  // namespace olvik
