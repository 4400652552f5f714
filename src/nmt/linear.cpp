#include "nmt/linear.h"

#include "nmt/kernels.h"

#include <oneapi/dnnl/dnnl.h>

#include <stdexcept>
#include <string>

namespace tirven::nmt {

Linear::Linear(Variable w, Variable s, std::vector<float> b)
    : out(static_cast<int>(w.shape.at(0))),
      in(static_cast<int>(w.shape.at(1))),
      weight(std::move(w)),
      scale(std::move(s)),
      bias(std::move(b)),
      compensation(static_cast<std::size_t>(out)) {
    // One thread: the loading thread's, not a team that would spin on a loaded machine.
    row_sums(weight.as<std::int8_t>().data(), static_cast<std::size_t>(out), static_cast<std::size_t>(in), compensation.data());
    for (auto& sum : compensation) sum *= -128;
}

namespace {

// Up to this many rows (decoding steps), the direct kernel reads the weights once; for
// more, oneDNN, which packs them first, is faster.
constexpr std::size_t DIRECT_ROWS = 8;

}  // namespace

PairSums onednn_pair_sums() {
    static const PairSums sums = [] {
        const auto isa = dnnl_get_effective_cpu_isa();
        auto has = [isa](dnnl_cpu_isa_t part) { return (isa & part) == part; };
        return has(dnnl_cpu_isa_avx512_core_vnni) || has(dnnl_cpu_isa_avx2_vnni) ? PairSums::Exact : PairSums::Saturated;
    }();
    return sums;
}

void apply(const Linear& layer, const float* x, std::size_t rows, float* y, LinearScratch& s, Activation act) {
    const auto in = static_cast<std::size_t>(layer.in), out = static_cast<std::size_t>(layer.out);
    s.q.resize(rows * in);
    s.scales.resize(rows);
    s.sums.resize(rows * out);
    // The unsigned form q + 128 suits the u8 x s8 kernels; the compensation takes the shift back out.
    quantize_rows_u8(x, rows, in, s.q.data(), s.scales.data());
    const auto* w = layer.weight.as<std::int8_t>().data();
    if (rows <= DIRECT_ROWS) {
        gemm_u8s8s32_rows(onednn_pair_sums(), s.q.data(), rows, in, w, out, layer.compensation.data(), s.sums.data());
    } else {
        const auto k = static_cast<dnnl_dim_t>(in), n = static_cast<dnnl_dim_t>(out);
        auto status = dnnl_gemm_u8s8s32('N', 'T', 'R', static_cast<dnnl_dim_t>(rows), n, k, 1.f, s.q.data(), k, 0, w, k, 0, 0.f,
                                        s.sums.data(), n, layer.compensation.data());
        if (status != dnnl_success) throw std::runtime_error("int8 matrix product failed: " + std::to_string(status));
    }
    dequantize_rows(s.sums.data(), s.scales.data(), layer.scale.as<float>().data(),
                    layer.bias.empty() ? nullptr : layer.bias.data(), rows, out, y, act);
}

}  // namespace tirven::nmt
