#pragma once
// Matrix products with 8-bit weights: activations are quantised per row to 8 bits,
// multiplied on oneDNN with 32-bit sums, and scaled back to float.

#include <cstdint>
#include <vector>

#include "nmt/kernels.h"
#include "nmt/model_file.h"

namespace tirven::nmt {

// y = x W^T + b with W int8 [out, in] and one scale per output row.
struct Linear {
    int out = 0;
    int in = 0;
    Variable weight;                         // int8 [out, in]
    Variable scale;                          // float32 [out]
    std::vector<float> bias;                 // empty or [out]
    std::vector<std::int32_t> compensation;  // -128 * row sums of W: the unsigned shift of x

    Linear() = default;
    Linear(Variable w, Variable s, std::vector<float> b);
};

// Buffers reused between calls.
struct LinearScratch {
    std::vector<std::uint8_t> q;
    std::vector<float> scales;
    std::vector<std::int32_t> sums;
};

// How oneDNN's 8-bit products sum pairs on this processor: exactly where it runs VNNI
// instructions (limited by DNNL_MAX_CPU_ISA like all of oneDNN's choices).
PairSums onednn_pair_sums();

// x [rows, in] -> y [rows, out]
void apply(const Linear& layer, const float* x, std::size_t rows, float* y, LinearScratch& scratch,
           Activation act = Activation::None);

}  // namespace tirven::nmt
