#pragma once
// What the window's shell reaches of the documents list: its closing operations.

#include <memory>

namespace olvik::shell {
class ShellDocuments;
}

namespace olvik::shell::stand_in {

// The documents list as the Shell reaches it: the closing operations.
std::shared_ptr<olvik::shell::ShellDocuments> program_documents();

}  // namespace olvik::shell::stand_in
