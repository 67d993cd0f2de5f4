#include "app/shell/stand_ins.h"

#include "app/documents/closing.h"

namespace olvik::shell::stand_in {

std::shared_ptr<ShellDocuments> program_documents() { return documents::shell_documents(); }

}  // namespace olvik::shell::stand_in
