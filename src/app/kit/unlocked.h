#pragma once
// The answer to an unlock request: when the key in force does not open a sealed design, opening asks
// the window for the file's key (`DocumentsSide::ask_unlock`), and the key dialog that the window shows
// hands back the design it opened with the key the user gave.

#include "design-file/container.h"

namespace olvik {

struct UnlockedDesign {
    design_file::Bundle bundle;
    design_file::FileKey key;
    bool stored = false;  // the key became the document key
};

}  // namespace olvik
