#include "design-file/zalloc.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "design-file/secret.h"

namespace design_file {
namespace {

// Each allocation carries its size in front, kept at the alignment malloc gives.
constexpr std::size_t header = alignof(std::max_align_t);

}  // namespace

voidpf wiping_zalloc(voidpf, uInt items, uInt size) {
    std::size_t bytes = std::size_t{items} * size;
    auto* block = static_cast<unsigned char*>(std::malloc(bytes + header));
    if (block == nullptr) return Z_NULL;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + header;
}

void wiping_zfree(voidpf, voidpf address) {
    if (address == Z_NULL) return;
    auto* block = static_cast<unsigned char*>(address) - header;
    wipe(block, *reinterpret_cast<std::size_t*>(block) + header);
    std::free(block);
}

}  // namespace design_file
