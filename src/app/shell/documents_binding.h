#pragma once
// The binding of the window's shell to the program's documents list: a Shell made without documents of
// its own reaches the list's closing operations through it, and the list makes each window's Shell
// through `documents::make_window_content`, defined beside it.

#include <memory>

namespace olvik::shell {

class ShellDocuments;

// The documents list as the Shell reaches it: the closing operations.
std::shared_ptr<ShellDocuments> program_documents();

}  // namespace olvik::shell
