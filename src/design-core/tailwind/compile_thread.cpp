#include "design-core/tailwind/compile_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string_view>
#include <vector>

namespace design_core::tailwind {
namespace {

constexpr std::size_t k_thread_stack = std::size_t{64} << 20;
constexpr std::string_view k_crashed = "Tailwind's compiler crashed";

// Each compile may hold up to a gigabyte of engine heap: parallel imports take turns, two at a time. A turn
// lasts until the thread ends, its engine torn down.
std::counting_semaphore<2> g_turns{2};

// One compile thread's state, shared by the thread and its caller.
struct ThreadWork {
    explicit ThreadWork(std::function<CompileResult()> w) : work(std::move(w)) {}
    const std::function<CompileResult()> work;  // the thread's own copy: the caller may be gone before its end
    std::mutex mutex;
    std::condition_variable delivered;
    std::optional<CompileResult> result;  // set once, early by `deliver` or at the work's end
    bool ended = false;                   // the thread function is about to return
};

thread_local ThreadWork* t_work = nullptr;

// Threads whose caller went on while they tore their engine down: joined by a later compile once ended,
// or at exit.
std::mutex g_parked_mutex;
std::vector<std::pair<pthread_t, std::shared_ptr<ThreadWork>>> g_parked;
std::once_flag g_join_at_exit;

void join_parked(bool wait) {
    std::vector<pthread_t> joinable;
    {
        std::lock_guard lock(g_parked_mutex);
        for (auto it = g_parked.begin(); it != g_parked.end();) {
            bool ended = wait;
            if (!ended) {
                std::lock_guard work_lock(it->second->mutex);
                ended = it->second->ended;
            }
            if (ended) {
                joinable.push_back(it->first);
                it = g_parked.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (pthread_t thread : joinable) pthread_join(thread, nullptr);
}

void join_parked_at_exit() { join_parked(true); }

void set_result(ThreadWork& work, CompileResult result) {
    std::lock_guard lock(work.mutex);
    if (!work.result) work.result = std::move(result);
    work.delivered.notify_all();
}

void* compile_thread(void* arg) {
    // The thread holds its state: the caller may return as soon as the result is delivered.
    std::shared_ptr<ThreadWork> work(*static_cast<std::shared_ptr<ThreadWork>*>(arg));
    pthread_setname_np(pthread_self(), "tailwind");
    t_work = work.get();
    try {
        set_result(*work, work->work());
    } catch (...) {
        set_result(*work, err(std::string(k_crashed)));
    }
    t_work = nullptr;
    g_turns.release();
    std::lock_guard lock(work->mutex);
    work->ended = true;
    return nullptr;
}

}  // namespace

void deliver(const CompileResult& result) {
    if (t_work) set_result(*t_work, result);
}

CompileResult on_compile_thread(const std::function<CompileResult()>& work) {
    join_parked(false);
    g_turns.acquire();
    auto thread_work = std::make_shared<ThreadWork>(work);
    pthread_attr_t attributes;
    if (int e = pthread_attr_init(&attributes)) {
        g_turns.release();
        return err(std::string(std::strerror(e)));
    }
    pthread_t thread;
    int e = pthread_attr_setstacksize(&attributes, k_thread_stack);
    if (e == 0) e = pthread_create(&thread, &attributes, compile_thread, &thread_work);
    pthread_attr_destroy(&attributes);
    if (e != 0) {
        g_turns.release();
        return err(std::string(std::strerror(e)));
    }
    std::unique_lock lock(thread_work->mutex);
    thread_work->delivered.wait(lock, [&] { return thread_work->result.has_value(); });
    CompileResult result = std::move(*thread_work->result);
    // The thread took its own share of the state before it delivered. Ended: join now; else later.
    if (thread_work->ended) {
        lock.unlock();
        pthread_join(thread, nullptr);
        return result;
    }
    lock.unlock();
    std::call_once(g_join_at_exit, [] { std::atexit(join_parked_at_exit); });
    std::lock_guard parked_lock(g_parked_mutex);
    g_parked.emplace_back(thread, thread_work);
    return result;
}

}  // namespace design_core::tailwind
