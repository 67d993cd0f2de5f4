#pragma once
// The thread a Tailwind compile runs on: fresh for each compile, named "tailwind", with a 64 MiB stack,
// joined before the result is returned. At most two run at once in the process; later ones wait.

#include <functional>
#include <string>

#include "design-core/base/result.h"

namespace design_core::tailwind {

using CompileResult = Result<std::string, std::string>;

// Runs `work` on a compile thread and waits for it. A thread that cannot start gives the system's error
// text; an exception escaping `work` gives "Tailwind's compiler crashed".
CompileResult on_compile_thread(const std::function<CompileResult()>& work);

}  // namespace design_core::tailwind
