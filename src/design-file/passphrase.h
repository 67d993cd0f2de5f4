#pragma once
// New document passphrases: six groups of four symbols joined by "-", such as "K7QF-...", drawn
// uniformly from 31 symbols that cannot be misread (no I, L, O, 0 or 1): about 119 bits.

#include "design-file/error.h"
#include "design-file/secret.h"

namespace design_file {

inline constexpr std::string_view passphrase_alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

Result<SecretBytes> generate_passphrase();

}  // namespace design_file
