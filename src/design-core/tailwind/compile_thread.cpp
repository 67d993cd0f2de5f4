#include "design-core/tailwind/compile_thread.h"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <semaphore>
#include <string_view>

namespace design_core::tailwind {
namespace {

constexpr std::size_t k_thread_stack = std::size_t{64} << 20;
constexpr std::string_view k_crashed = "Tailwind's compiler crashed";

// Each compile may hold up to a gigabyte of engine heap: parallel imports take turns, two at a time.
std::counting_semaphore<2> g_turns{2};

struct Turn {
    Turn() { g_turns.acquire(); }
    ~Turn() { g_turns.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

struct ThreadWork {
    const std::function<CompileResult()>& work;
    std::optional<CompileResult> result;
};

void* compile_thread(void* arg) {
    auto* thread = static_cast<ThreadWork*>(arg);
    pthread_setname_np(pthread_self(), "tailwind");
    try {
        thread->result = thread->work();
    } catch (...) {
        thread->result = err(std::string(k_crashed));
    }
    return nullptr;
}

}  // namespace

CompileResult on_compile_thread(const std::function<CompileResult()>& work) {
    Turn turn;
    ThreadWork thread_work{work, std::nullopt};
    pthread_attr_t attributes;
    if (int e = pthread_attr_init(&attributes)) return err(std::string(std::strerror(e)));
    pthread_t thread;
    int e = pthread_attr_setstacksize(&attributes, k_thread_stack);
    if (e == 0) e = pthread_create(&thread, &attributes, compile_thread, &thread_work);
    pthread_attr_destroy(&attributes);
    if (e != 0) return err(std::string(std::strerror(e)));
    pthread_join(thread, nullptr);
    if (!thread_work.result) return err(std::string(k_crashed));
    return std::move(*thread_work.result);
}

}  // namespace design_core::tailwind
