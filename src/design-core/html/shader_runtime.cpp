/*
 * Holds the one process-wide pointer to the shader runtime and falls back to an empty
 * implementation while none is installed, so callers get a usable reference.
 */
#include "design-core/html/shader_runtime.h"

#include <atomic>

namespace design_core::html {

namespace {

class NoShaders final : public ShaderRuntime {
  public:
    std::set<std::string> used(std::string_view) const override { return {}; }
    std::string runtime(const std::set<std::string>&) const override { return {}; }
};

const NoShaders NO_SHADERS;
std::atomic<const ShaderRuntime*> installed{nullptr};

}  // namespace

// Pairs with the acquire load below: a thread that sees the pointer also sees the object as built
// before this call.
void install_shader_runtime(const ShaderRuntime* runtime) { installed.store(runtime, std::memory_order_release); }

const ShaderRuntime& shader_runtime() {
    const ShaderRuntime* runtime = installed.load(std::memory_order_acquire);
    return runtime ? *runtime : NO_SHADERS;
}

}  // namespace design_core::html
