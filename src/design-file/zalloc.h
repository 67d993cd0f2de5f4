#pragma once
// zlib's windows and hash tables hold plaintext: its allocations go through these, which wipe on release.

#include <zlib.h>

namespace design_file {

voidpf wiping_zalloc(voidpf opaque, uInt items, uInt size);
void wiping_zfree(voidpf opaque, voidpf address);

}  // namespace design_file
