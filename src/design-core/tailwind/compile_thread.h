#pragma once
// The thread a Tailwind compile runs on: fresh for each compile, named "tailwind", with a 64 MiB stack.
// At most two run at once in the process, each until its end; later ones wait. A thread that delivered its
// result early is joined once it ended, by a later compile or at exit; never detached.

#include <functional>
#include <string>

#include "design-core/base/result.h"

namespace design_core::tailwind {

using CompileResult = Result<std::string, std::string>;

// Runs `work` on a compile thread and waits for it. A thread that cannot start gives the system's error
// text; an exception escaping `work` gives "Tailwind's compiler crashed".
CompileResult on_compile_thread(const std::function<CompileResult()>& work);

// On a compile thread: hands `result` to the waiting caller at once, so that the rest of the work (the
// engine's teardown) no longer delays it; the work's own return value is then dropped. Elsewhere, nothing.
// After it, the work must not touch anything its caller owns.
void deliver(const CompileResult& result);

}  // namespace design_core::tailwind
