/*
 * Draws a random passphrase by rejection sampling, block by block, until 24 symbols are taken, and
 * wipes the random bytes whether it succeeds or a draw fails.
 */
#include "design-file/passphrase.h"

#include <array>

#include "design-file/primitives.h"

namespace design_file {

Result<SecretBytes> generate_passphrase() {
    constexpr std::size_t symbols = 24;
    // 248 = 8 × 31: bytes above 247 are skipped, so b mod 31 picks every symbol equally often.
    constexpr std::uint8_t largest_accepted = 247;
    SecretBytes text;
    // 24 symbols and 5 dashes make 29 characters, reserved up front so the appends fit.
    if (!text.reserve(symbols + symbols / 4 - 1)) return Error::encryption("no memory for the passphrase");
    std::array<std::uint8_t, 64> block{};
    std::size_t taken = 0;
    while (taken < symbols) {
        if (auto drawn = primitives::random_bytes(block); !drawn) {
            wipe(block.data(), block.size());
            return drawn.error();
        }
        for (std::uint8_t b : block) {
            if (taken == symbols) break;
            if (b > largest_accepted) continue;
            // Placed before a symbol, not after, so no dash trails the last group.
            if (taken > 0 && taken % 4 == 0) (void)text.append(std::string_view("-"));
            // For example, 40 mod 31 = 9 picks K.
            char symbol = passphrase_alphabet[b % passphrase_alphabet.size()];
            (void)text.append(std::string_view(&symbol, 1));
            ++taken;
        }
    }
    wipe(block.data(), block.size());
    return text;
}

}  // namespace design_file
