/*
 * Provides the numeric steps of 8-bit inference: rows of floats are scaled to bytes, multiplied as
 * integers, then divided by both scales and activated as floats again, while layer normalisation
 * and the softmaxes work on floats throughout. No function keeps state between calls, so the
 * caller must carry the scales from quantising to dequantize_rows. Most loops handle 8 floats at a
 * time and finish the rest separately. The order of additions and the choice between fused and
 * separate operations affect the last bits of the results, so rearranging them changes the output.
 */
#include "nmt/kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "nmt/row_product.h"
#include "nmt/vnni_rows.h"

// This file is built with -mavx2 -mfma -ffp-contract=off: every fused operation below is
// written out, none is left to the compiler.

namespace tirven::nmt {

namespace {

constexpr std::size_t WIDTH = 8;

// Cephes' single-precision exponential on 8 lanes, with fused multiply-adds.
inline __m256 exp8(__m256 x) {
    const __m256 one = _mm256_set1_ps(1.f);
    // The clamp bounds the power of two built below. Inputs under about -87.7 reach n = -127,
    // whose exponent field is 0, so their result is exactly 0.
    x = _mm256_min_ps(x, _mm256_set1_ps(88.3762626647949f));
    x = _mm256_max_ps(x, _mm256_set1_ps(-88.3762626647949f));
    // Splits x into n * ln 2 + r with n the nearest integer. For x = 1, n is 1 and r about 0.307;
    // e^r is about 1.359, and doubling it gives 2.718.
    __m256 fx = _mm256_fmadd_ps(x, _mm256_set1_ps(1.44269504088896341f), _mm256_set1_ps(0.5f));
    const __m256 floor = _mm256_floor_ps(fx);
    fx = _mm256_sub_ps(floor, _mm256_and_ps(_mm256_cmp_ps(floor, fx, _CMP_GT_OS), one));
    // ln 2 is subtracted in two parts. The first has few significant bits, so n times it is exact
    // and r keeps its precision.
    x = _mm256_fnmadd_ps(fx, _mm256_set1_ps(0.693359375f), x);
    x = _mm256_fnmadd_ps(fx, _mm256_set1_ps(-2.12194440e-4f), x);
    const __m256 z = _mm256_mul_ps(x, x);
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    for (float c : {1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f})
        y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(c));
    y = _mm256_add_ps(_mm256_fmadd_ps(y, z, x), one);
    // Adding the bias 127 and shifting by 23 bits builds the float 2^n directly: n = 1 gives 128
    // << 23, which is 2.0.
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvttps_epi32(fx), _mm256_set1_epi32(0x7f)), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(exponent));
}

// Lanes (0+4), (2+6), (1+5), (3+7) paired as the reference pairs them.
template <class Op>
inline float reduce8(__m256 v, Op op) {
    // Each step combines the vector with a swapped copy of itself: first the 128-bit halves, then
    // pairs of lanes, then neighbours. Lane 0 ends up holding all eight.
    v = op(v, _mm256_permute2f128_ps(v, v, 1));
    v = op(v, _mm256_shuffle_ps(v, v, 0x4E));
    v = op(v, _mm256_shuffle_ps(v, v, 0xB1));
    return _mm256_cvtss_f32(v);
}

inline float sum8(__m256 v) {
    return reduce8(v, [](__m256 a, __m256 b) { return _mm256_add_ps(a, b); });
}

inline float max8(__m256 v) {
    return reduce8(v, [](__m256 a, __m256 b) { return _mm256_max_ps(a, b); });
}

// The first n < 8 values, the other lanes zero.
inline __m256 load_part(const float* p, std::size_t n) {
    // Goes through a buffer so that nothing past the n values is read.
    alignas(32) float tmp[WIDTH] = {};
    std::copy(p, p + n, tmp);
    return _mm256_load_ps(tmp);
}

inline void store_part(__m256 v, float* p, std::size_t n) {
    alignas(32) float tmp[WIDTH];
    _mm256_store_ps(tmp, v);
    std::copy(tmp, tmp + n, p);
}

inline __m256 activate(__m256 v, Activation act) {
    switch (act) {
    case Activation::None: return v;
    case Activation::Relu: return _mm256_max_ps(v, _mm256_setzero_ps());
    case Activation::Swish: {
        // Flipping the sign bit negates v, which makes the next line v / (1 + e^-v).
        const __m256 negated = _mm256_xor_ps(v, _mm256_set1_ps(-0.f));
        return _mm256_div_ps(v, _mm256_add_ps(_mm256_set1_ps(1.f), exp8(negated)));
    }
    case Activation::Gelu:
    case Activation::GeluTanh: {
        // The error function and tanh are computed lane by lane with the scalar library.
        // 0.70710678 is 1 / sqrt(2) and 0.7978845608 is sqrt(2 / pi).
        alignas(32) float tmp[WIDTH];
        _mm256_store_ps(tmp, v);
        for (float& x : tmp)
            x = act == Activation::Gelu ? 0.5f * x * (1.f + std::erf(x * 0.70710678f))
                                        : 0.5f * x * (1.f + std::tanh(0.7978845608f * (x + 0.044715f * x * x * x)));
        return _mm256_load_ps(tmp);
    }
    }
    return v;
}

// Maximum as the reference takes it: a plain loop up to 8 values, else by lanes.
float row_max(const float* x, std::size_t n) {
    // The result for n = 0, and the starting point for rows of negative values only.
    float m = std::numeric_limits<float>::lowest();
    std::size_t i = 0;
    if (n > WIDTH) {
        __m256 v = _mm256_set1_ps(m);
        for (; i + WIDTH <= n; i += WIDTH) v = _mm256_max_ps(v, _mm256_loadu_ps(x + i));
        m = max8(v);
    }
    for (; i < n; ++i) m = std::max(m, x[i]);
    return m;
}

}  // namespace

// Ask this before calling the kernels, as convert_marian does: an unsupported instruction would
// end the process instead of throwing.
bool kernels_supported() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

template <class Q, class Round>
void quantize_rows_by(const float* x, std::size_t rows, std::size_t cols, Q* q, float* scales, Round round) {
#pragma omp parallel for if (rows * cols > 1 << 16)
    for (std::size_t r = 0; r < rows; ++r) {
        const float* row = x + r * cols;
        float amax = 0.f;
        for (std::size_t c = 0; c < cols; ++c) amax = std::max(amax, std::fabs(row[c]));
        // The largest magnitude maps to 127. With amax 0.5 the scale is 254, so -0.5 becomes -127
        // and 0.25 becomes 63.5, rounded to the even 64. A row of zeros takes scale 1 to avoid
        // dividing by zero.
        const float scale = scales[r] = amax != 0.f ? 127.f / amax : 1.f;
        Q* out = q + r * cols;
        for (std::size_t c = 0; c < cols; ++c) out[c] = round(row[c], scale);
    }
}

}  // namespace

void quantize_rows(const float* x, std::size_t rows, std::size_t cols, std::int8_t* q, float* scales) {
    quantize_rows_by(x, rows, cols, q, scales,
                     [](float v, float scale) { return static_cast<std::int8_t>(std::nearbyint(v * scale)); });
}

void quantize_rows_u8(const float* x, std::size_t rows, std::size_t cols, std::uint8_t* q, float* scales) {
    quantize_rows_by(x, rows, cols, q, scales, [](float v, float scale) {
        // The shift by 128 moves -127..127 to 1..255, with zero at 128. It is fused with the
        // product, so rounding to float happens once.
        return static_cast<std::uint8_t>(static_cast<int>(std::nearbyint(std::fma(v, scale, 128.f))));
    });
}

void row_sums(const std::int8_t* w, std::size_t rows, std::size_t cols, std::int32_t* sums) {
    const __m256i ones8 = _mm256_set1_epi8(1), ones16 = _mm256_set1_epi16(1);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::int8_t* row = w + r * cols;
        __m256i acc = _mm256_setzero_si256();
        std::size_t c = 0;
        // Pairs of bytes sum to at most 254 in 16 bits: no saturation.
        for (; c + 32 <= cols; c += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c));
            // The first operand of maddubs is unsigned and the second signed, so the ones must
            // come first. The second multiply by ones widens pairs of 16-bit sums to 32 bits.
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_maddubs_epi16(ones8, v), ones16));
        }
        alignas(32) std::int32_t lanes[WIDTH];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
        std::int32_t sum = 0;
        for (std::int32_t lane : lanes) sum += lane;
        for (; c < cols; ++c) sum += row[c];
        sums[r] = sum;
    }
}

namespace {

// The operands of 32 columns and their pair sums, added to 8 32-bit sums.
struct SaturatedPairs {
    using Operand = __m256i;
    static Operand activations(__m256i v) { return v; }
    static Operand weights(__m256i v) { return v; }
    static __m256i add(__m256i acc, Operand a, Operand w) {
        // maddubs limits each pair sum to 16 bits: 255 * 127 twice is 64770 and becomes 32767.
        // pair() applies the same limits to a sum computed as int.
        return _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_maddubs_epi16(a, w), _mm256_set1_epi16(1)));
    }
    static int pair(int sum) { return std::clamp(sum, -32768, 32767); }
};

}  // namespace

void gemm_u8s8s32_rows(PairSums sums, const std::uint8_t* a, std::size_t rows, std::size_t k, const std::int8_t* w, std::size_t n,
                       const std::int32_t* offset, std::int32_t* c) {
    // Saturated sums need only AVX2. Exact ones use the AVX-512 form of VNNI first, then the AVX
    // form, and throw when the processor has neither.
    if (sums == PairSums::Saturated) gemm_rows<SaturatedPairs>(a, rows, k, w, n, offset, c);
    else if (__builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("avx512vl"))
        gemm_rows_avx512_vnni(a, rows, k, w, n, offset, c);
    else if (__builtin_cpu_supports("avxvnni"))
        gemm_rows_avx_vnni(a, rows, k, w, n, offset, c);
    else
        throw std::runtime_error("exact 8-bit pair sums need a processor with VNNI instructions");
}

void dequantize_rows(const std::int32_t* c, const float* row_scales, const float* column_scales, const float* bias,
                     std::size_t rows, std::size_t cols, float* y, Activation act) {
#pragma omp parallel for if (rows * cols > 1 << 14)
    for (std::size_t r = 0; r < rows; ++r) {
        const __m256 inverse = _mm256_set1_ps(1.f / row_scales[r]);
        const std::int32_t* in = c + r * cols;
        float* out = y + r * cols;
        // Shared by the full blocks and the rest of a row, so both go through the same operations.
        // A sum of 12700 with row scale 127 and column scale 100 gives 1.0 before bias and
        // activation; a null bias adds nothing.
        auto one = [&](__m256 sums, __m256 scale, __m256 b) {
            __m256 v = _mm256_div_ps(_mm256_mul_ps(sums, inverse), scale);
            if (bias) v = _mm256_add_ps(v, b);
            return activate(v, act);
        };
        std::size_t j = 0;
        for (; j + WIDTH <= cols; j += WIDTH) {
            const __m256 sums = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + j)));
            const __m256 b = bias ? _mm256_loadu_ps(bias + j) : _mm256_setzero_ps();
            _mm256_storeu_ps(out + j, one(sums, _mm256_loadu_ps(column_scales + j), b));
        }
        if (j < cols) {
            const std::size_t n = cols - j;
            alignas(32) float sums[WIDTH] = {};
            for (std::size_t k = 0; k < n; ++k) sums[k] = static_cast<float>(in[j + k]);
            // Lanes past the end divide by zero; they are not stored.
            const __m256 b = bias ? load_part(bias + j, n) : _mm256_setzero_ps();
            store_part(one(_mm256_load_ps(sums), load_part(column_scales + j, n), b), out + j, n);
        }
    }
}

void layer_norm_rows(float* x, const float* gamma, const float* beta, std::size_t rows, std::size_t d, float epsilon) {
#pragma omp parallel for if (rows > 16)
    // Works in place, gathering the sum and the sum of squares in one pass. The row {1, 3} has
    // mean 2 and variance 10 / 2 - 4 = 1, so with gamma 1, beta 0 and a negligible epsilon it
    // becomes {-1, 1}.
    for (std::size_t r = 0; r < rows; ++r) {
        float* row = x + r * d;
        __m256 s = _mm256_setzero_ps(), sq = _mm256_setzero_ps();
        std::size_t j = 0;
        for (; j + WIDTH <= d; j += WIDTH) {
            const __m256 v = _mm256_loadu_ps(row + j);
            s = _mm256_add_ps(s, v);
            sq = _mm256_fmadd_ps(v, v, sq);
        }
        float sum = sum8(s), squares = sum8(sq);
        for (; j < d; ++j) {
            sum += row[j];
            squares = std::fma(row[j], row[j], squares);
        }
        const float n = static_cast<float>(d);
        const float mean = sum / n;
        // Rounding can push the difference slightly below zero when the values are nearly equal;
        // the limit keeps the square root defined.
        const float variance = std::max(std::fma(-mean, mean, squares / n), 0.f);
        const float rstd = 1.f / std::sqrt(variance + epsilon);
        for (std::size_t k = 0; k < d; ++k) row[k] = std::fma(row[k] - mean, rstd * gamma[k], beta[k]);
    }
}

void softmax(const float* x, float* y, std::size_t n) {
    // Subtracting the maximum makes the largest exponential 1, so none overflows and the sum is
    // not zero. Each block is read before it is written, so y may be x itself.
    const float max = row_max(x, n);
    const __m256 vmax = _mm256_set1_ps(max);
    std::size_t i = 0;
    for (; i + WIDTH <= n; i += WIDTH) _mm256_storeu_ps(y + i, exp8(_mm256_sub_ps(_mm256_loadu_ps(x + i), vmax)));
    if (i < n) store_part(exp8(_mm256_sub_ps(load_part(x + i, n - i), vmax)), y + i, n - i);
    float sum = 0.f;
    i = 0;
    // Exactly 8 values take the plain loop, as in row_max.
    if (n > WIDTH) {
        __m256 s = _mm256_setzero_ps();
        for (; i + WIDTH <= n; i += WIDTH) s = _mm256_add_ps(s, _mm256_loadu_ps(y + i));
        sum = sum8(s);
    }
    for (; i < n; ++i) sum += y[i];
    const float inverse = 1.f / sum;
    for (i = 0; i < n; ++i) y[i] *= inverse;
}

void log_softmax(float* x, std::size_t n) {
    const float max = row_max(x, n);
    float sum = 0.f;
    std::size_t i = 0;
    if (n > WIDTH) {
        const __m256 vmax = _mm256_set1_ps(max);
        __m256 s = _mm256_setzero_ps();
        for (; i + WIDTH <= n; i += WIDTH) s = _mm256_add_ps(s, exp8(_mm256_sub_ps(_mm256_loadu_ps(x + i), vmax)));
        sum = sum8(s);
    }
    // The rest uses the library exponential, not exp8, so its last bits can differ from those in
    // softmax.
    for (; i < n; ++i) sum += std::exp(x[i] - max);
    // Gives x - max - log(sum) with a single addition per value. For {0, 0} the sum is 2 and both
    // become about -0.693.
    const float shift = -max - std::log(sum);
    for (i = 0; i < n; ++i) x[i] += shift;
}

}  // namespace tirven::nmt
