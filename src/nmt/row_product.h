#pragma once
// The loop of the direct 8-bit product over blocks of outputs, built once for each instruction
// set: each kernels file includes it with its own compile options and pair sums (its own, or
// VnniPairs with its form of vpdpbusd), a class with Operand, activations() and weights() (32
// columns), add() (their sums added to 8 32-bit sums) and pair() (the sum of one pair of byte
// products, for the columns past the last 32). Nothing here may call a function that is not
// inlined: the copies differ in instructions.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace tirven::nmt {
namespace {

// Pair sums of `Rows` rows of a against `Outputs` rows of w, columns [0, k32) in steps
// of 32, then the scalar rest with the same pairing.
template <class Pairs, std::size_t Rows, std::size_t Outputs>
void dot_block(const std::uint8_t* a, std::size_t lda, std::size_t k, const std::int8_t* w, std::size_t ldw,
               const std::int32_t* offset, std::int32_t* c, std::size_t ldc) {
    __m256i acc[Rows][Outputs];
#pragma GCC unroll 4
    for (std::size_t r = 0; r < Rows; ++r)
#pragma GCC unroll 4
        for (std::size_t o = 0; o < Outputs; ++o) acc[r][o] = _mm256_setzero_si256();
    std::size_t j = 0;
    for (; j + 32 <= k; j += 32) {
        typename Pairs::Operand wv[Outputs];
#pragma GCC unroll 4
        for (std::size_t o = 0; o < Outputs; ++o) {
            wv[o] = Pairs::weights(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + o * ldw + j)));
            _mm_prefetch(reinterpret_cast<const char*>(w + (o + Outputs) * ldw + j), _MM_HINT_T0);
        }
#pragma GCC unroll 4
        for (std::size_t r = 0; r < Rows; ++r) {
            const auto av = Pairs::activations(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + r * lda + j)));
#pragma GCC unroll 4
            for (std::size_t o = 0; o < Outputs; ++o) acc[r][o] = Pairs::add(acc[r][o], av, wv[o]);
        }
    }
    for (std::size_t r = 0; r < Rows; ++r) {
        for (std::size_t o = 0; o < Outputs; ++o) {
            const __m256i v = acc[r][o];
            __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
            s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
            s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
            std::int32_t sum = _mm_cvtsi128_si32(s);
            const std::uint8_t* ar = a + r * lda;
            const std::int8_t* wr = w + o * ldw;
            for (std::size_t i = j; i < k; i += 2) {
                int pair = static_cast<int>(ar[i]) * wr[i];
                if (i + 1 < k) pair += static_cast<int>(ar[i + 1]) * wr[i + 1];
                sum += Pairs::pair(pair);
            }
            c[r * ldc + o] = sum + offset[o];
        }
    }
}

template <class Pairs>
void gemm_rows(const std::uint8_t* a, std::size_t rows, std::size_t k, const std::int8_t* w, std::size_t n,
               const std::int32_t* offset, std::int32_t* c) {
    constexpr std::size_t outputs = 4;
    const auto blocks = static_cast<std::ptrdiff_t>((n + outputs - 1) / outputs);
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t b = 0; b < blocks; ++b) {
        const auto first = static_cast<std::size_t>(b) * outputs;
        const std::int8_t* wb = w + first * k;
        for (std::size_t r = 0; r < rows;) {
            const std::uint8_t* ar = a + r * k;
            std::int32_t* cr = c + r * n + first;
            const bool two = r + 1 < rows;
            if (first + outputs <= n) {
                if (two) dot_block<Pairs, 2, outputs>(ar, k, k, wb, k, offset + first, cr, n);
                else
                    dot_block<Pairs, 1, outputs>(ar, k, k, wb, k, offset + first, cr, n);
            } else {
                for (std::size_t o = first; o < n; ++o) {
                    if (two) dot_block<Pairs, 2, 1>(ar, k, k, w + o * k, k, offset + o, c + r * n + o, n);
                    else
                        dot_block<Pairs, 1, 1>(ar, k, k, w + o * k, k, offset + o, c + r * n + o, n);
                }
            }
            r += two ? 2 : 1;
        }
    }
}

// Exact sums of four byte products into each 32-bit sum, with a form of vpdpbusd:
// Dot::add(acc, a, w).
template <class Dot>
struct VnniPairs {
    using Operand = __m256i;
    static Operand activations(__m256i v) { return v; }
    static Operand weights(__m256i v) { return v; }
    static __m256i add(__m256i acc, Operand a, Operand w) { return Dot::add(acc, a, w); }
    static int pair(int sum) { return sum; }
};

}  // namespace
}  // namespace tirven::nmt
