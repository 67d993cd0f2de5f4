#include "app/cloud/sha256.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

namespace olvik::cloud {
namespace {

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

alignas(16) constexpr std::uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool cpu_has_sha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = (c & bit_SSSE3) != 0, sse41 = (c & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & bit_SHA) != 0;
}

// Four rounds at a time on the SHA extensions: the state as the instructions want it (ABEF, CDGH), the
// message schedule in four vectors of four words that each group of rounds moves on by one.
__attribute__((target("sha,sse4.1,ssse3"))) void compress(std::uint32_t* words, const std::uint8_t* data,
                                                           std::size_t blocks) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), 0xB1);  // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4)), 0x1B);  // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);        // CDGH

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef = state0, cdgh = state1;
        __m128i schedule[4];
        for (int group = 0; group < 16; ++group) {
            __m128i& words4 = schedule[group % 4];
            if (group < 4) {
                words4 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_swap);
            } else {
                const __m128i& newest = schedule[(group + 3) % 4];
                const __m128i& before = schedule[(group + 2) % 4];
                words4 = _mm_sha256msg2_epu32(
                    _mm_add_epi32(_mm_sha256msg1_epu32(words4, schedule[(group + 1) % 4]), _mm_alignr_epi8(newest, before, 4)),
                    newest);
            }
            __m128i message = _mm_add_epi32(words4, _mm_load_si128(reinterpret_cast<const __m128i*>(kRounds + 4 * group)));
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
        }
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 4), state1);
}

}  // namespace

bool Sha256::accelerated() {
    static const bool has = cpu_has_sha();
    return has;
}

Sha256::Sha256() : accelerated_(accelerated()), words_(kInitial) { crypto_hash_sha256_init(&portable_); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
    if (!accelerated_) {
        crypto_hash_sha256_update(&portable_, bytes.data(), bytes.size());
        return;
    }
    length_ += bytes.size();
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    if (filled_ > 0) {
        const std::size_t take = std::min(left, block_.size() - filled_);
        std::memcpy(block_.data() + filled_, at, take);
        filled_ += take;
        at += take;
        left -= take;
        if (filled_ < block_.size()) return;
        compress(words_.data(), block_.data(), 1);
        filled_ = 0;
    }
    if (left >= 64) {
        compress(words_.data(), at, left / 64);
        at += left / 64 * 64;
        left %= 64;
    }
    std::memcpy(block_.data(), at, left);
    filled_ = left;
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    if (!accelerated_) {
        crypto_hash_sha256_final(&portable_, digest.data());
        return digest;
    }
    // Padding: a one bit, zeros, and the length in bits as a big-endian 64-bit number.
    const std::uint64_t bits = length_ * 8;
    std::array<std::uint8_t, 72> tail{};
    tail[0] = 0x80;
    const std::size_t zeros = (filled_ < 56 ? 56 - filled_ : 120 - filled_) - 1;
    for (int i = 0; i < 8; ++i) tail[1 + zeros + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    const std::uint64_t length = length_;
    update(std::span(tail.data(), 1 + zeros + 8));
    length_ = length;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(words_[i] >> (24 - 8 * j));
    return digest;
}

}  // namespace olvik::cloud
