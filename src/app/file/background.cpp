/*
 * Both functions share one pool, created on first use, that runs at most four jobs at once.
 */
#include "app/file/background.h"

#include <QThreadPool>

namespace olvik {
namespace {

QThreadPool& pool() {
    // Never deleted, so no destructor waits for running jobs at exit.
    static QThreadPool* workers = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(4);
        return made;
    }();
    return *workers;
}

}  // namespace

void run_in_background(std::function<void()> job) { pool().start(std::move(job)); }

void wait_for_background() { pool().waitForDone(); }

}  // namespace olvik
