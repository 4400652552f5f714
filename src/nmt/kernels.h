#pragma once
// Vector kernels (AVX2 and FMA) that round like the reference translator's own CPU
// kernels, operation for operation: near a rounding boundary of the 8-bit quantisation
// a last-bit difference in any of them can change a translation.

#include <cstddef>
#include <cstdint>

namespace tirven::nmt {

enum class Activation { None, Relu, Swish, Gelu, GeluTanh };

// Whether this processor runs the kernels (AVX2 and FMA).
bool kernels_supported();

// Both quantise per row with scale = 127 / max|x| (1 for a zero row), the multiplier that
// is stored in scales. Weights: q = round(x * scale). Activations: q = round(x * scale + 128)
// as one fused operation, the unsigned form of the u8 x s8 product.
void quantize_rows(const float* x, std::size_t rows, std::size_t cols, std::int8_t* q, float* scales);
void quantize_rows_u8(const float* x, std::size_t rows, std::size_t cols, std::uint8_t* q, float* scales);

// sums[r] = the sum of row r of w (s8 [rows, cols]).
void row_sums(const std::int8_t* w, std::size_t rows, std::size_t cols, std::int32_t* sums);

// How an 8-bit product sums the byte products of each pair of columns (2i, 2i + 1) before
// its 32-bit sums: saturated to 16 bits, as oneDNN's kernels do without VNNI instructions
// (vpmaddubsw), or exactly, as its VNNI kernels do (vpdpbusd).
enum class PairSums { Saturated, Exact };

// c[m, n] = a[m, :] . w[n, :] + offset[n] for a few rows of a (u8 [rows, k]) and w
// (s8 [n, k]), read straight from w. Exact sums take VNNI instructions: without them they
// are an error.
void gemm_u8s8s32_rows(PairSums sums, const std::uint8_t* a, std::size_t rows, std::size_t k, const std::int8_t* w, std::size_t n,
                       const std::int32_t* offset, std::int32_t* c);

// y = activation(c * (1 / row_scale) / column_scale + bias); bias may be null.
void dequantize_rows(const std::int32_t* c, const float* row_scales, const float* column_scales, const float* bias,
                     std::size_t rows, std::size_t cols, float* y, Activation act);

// x = (x - mean) * rstd * gamma + beta per row of width d, with variance E[x^2] - mean^2.
void layer_norm_rows(float* x, const float* gamma, const float* beta, std::size_t rows, std::size_t d, float epsilon);

// y = softmax(x) over n values; y may be x.
void softmax(const float* x, float* y, std::size_t n);

// x = log_softmax(x) over n values.
void log_softmax(float* x, std::size_t n);

}  // namespace tirven::nmt
