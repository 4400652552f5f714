// The direct 8-bit kernel against a plain model of its sums and against oneDNN's, to the bit.

#include <gtest/gtest.h>

#include <oneapi/dnnl/dnnl.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "nmt/kernels.h"
#include "nmt/linear.h"
#include "nmt/vnni_rows.h"

namespace tirven::nmt {
namespace {

// `a` holds `rows` rows of k activations, `w` n rows of k weights, one row per output, and
// `offset` one start value per output. The product has rows x n sums.
struct Product {
    std::size_t rows, k, n;
    std::vector<std::uint8_t> a;
    std::vector<std::int8_t> w;
    std::vector<std::int32_t> offset;
};

// Random operands; saturating ones (large activations, mostly same-signed weights) overflow
// 16-bit pair sums in most pairs.
std::vector<Product> products() {
    struct Shape {
        std::size_t rows, k, n;
        bool saturating;
    };
    // The inner sizes 33 and 31 are odd and leave a last column without a partner; 100, 33 and 31
    // also end off a multiple of 32, so a vector loop has a remainder to handle.
    const std::vector<Shape> shapes = {
        {1, 64, 8, false}, {2, 1024, 37, false}, {3, 100, 9, false}, {8, 4096, 5, false},
        {1, 96, 4, true},  {2, 1024, 13, true},  {5, 33, 7, true},   {7, 31, 3, true},
    };
    // The fixed seed, with plain remainders in place of library distributions, gives the same
    // operands on every call.
    std::mt19937 rng(11);
    std::vector<Product> out;
    for (const auto& s : shapes) {
        Product p{s.rows,
                  s.k,
                  s.n,
                  std::vector<std::uint8_t>(s.rows * s.k),
                  std::vector<std::int8_t>(s.n * s.k),
                  std::vector<std::int32_t>(s.n)};
        for (auto& x : p.a) x = static_cast<std::uint8_t>(s.saturating ? 200 + rng() % 56 : 1 + rng() % 255);
        // Two neighbouring weights of 100 or more with activations of at least 200 sum to at least
        // 40000, past the 16-bit limit of 32767. The -127 drawn one time in eight lets pairs of
        // mixed sign occur too. -128 is not drawn in either mode.
        for (auto& x : p.w)
            x = static_cast<std::int8_t>(s.saturating ? (rng() % 8 ? 100 + rng() % 28 : -127)
                                                      : static_cast<int>(rng() % 255) - 127);
        for (auto& x : p.offset) x = static_cast<std::int32_t>(rng() % 20001) - 10000;
        out.push_back(std::move(p));
    }
    return out;
}

// The sums one pair of columns at a time.
std::vector<std::int32_t> plain(PairSums sums, const Product& p) {
    std::vector<std::int32_t> c(p.rows * p.n);
    for (std::size_t r = 0; r < p.rows; ++r)
        for (std::size_t o = 0; o < p.n; ++o) {
            std::int32_t sum = p.offset[o];
            for (std::size_t i = 0; i < p.k; i += 2) {
                // Computed in int, where a pair fits with room to spare: 2 * 255 * 127 is 64770.
                int pair = p.a[r * p.k + i] * p.w[o * p.k + i];
                // With an odd k the last product stands alone. It cannot saturate, since 255 * 127
                // = 32385 and 255 * -128 = -32640 both fit in 16 bits.
                if (i + 1 < p.k) pair += p.a[r * p.k + i + 1] * p.w[o * p.k + i + 1];
                // Saturation applies to the pair before it joins the 32-bit sum: 200 * 100 + 200 *
                // 100 adds 32767 instead of 40000.
                sum += sums == PairSums::Saturated ? std::clamp(pair, -32768, 32767) : pair;
            }
            c[r * p.n + o] = sum;
        }
    return c;
}

std::vector<std::int32_t> direct(PairSums sums, const Product& p) {
    std::vector<std::int32_t> c(p.rows * p.n);
    gemm_u8s8s32_rows(sums, p.a.data(), p.rows, p.k, p.w.data(), p.n, p.offset.data(), c.data());
    return c;
}

std::vector<std::int32_t> onednn(const Product& p) {
    std::vector<std::int32_t> c(p.rows * p.n);
    const auto m = static_cast<dnnl_dim_t>(p.rows), n = static_cast<dnnl_dim_t>(p.n), k = static_cast<dnnl_dim_t>(p.k);
    // Row-major, with the weights transposed because they are stored one row per output. 'R' takes
    // one offset per output column, and a beta of 0 makes the call overwrite c.
    const auto status = dnnl_gemm_u8s8s32('N', 'T', 'R', m, n, k, 1.f, p.a.data(), k, 0, p.w.data(), k, 0, 0.f, c.data(), n,
                                          p.offset.data());
    EXPECT_EQ(status, dnnl_success);
    return c;
}

TEST(Kernels, DirectProductSumsPairsEitherWay) {
    using Rows = void (*)(const std::uint8_t*, std::size_t, std::size_t, const std::int8_t*, std::size_t, const std::int32_t*,
                          std::int32_t*);
    struct Kernel {
        const char* name;
        bool available;
        PairSums sums;
        Rows rows;
    };
    // VL is asked for as well, since it brings the VNNI instructions to registers shorter than 512
    // bits.
    const bool avx512_vnni = __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("avx512vl");
    // The AVX2 kernel is marked available without a check, so this test expects a processor with
    // AVX2. Its lambda fixes the first argument to give the call the same signature as the other
    // two.
    const std::vector<Kernel> kernels = {
        {"AVX2, saturated", true, PairSums::Saturated,
         [](auto a, auto rows, auto k, auto w, auto n, auto offset, auto c) {
             gemm_u8s8s32_rows(PairSums::Saturated, a, rows, k, w, n, offset, c);
         }},
        {"AVX-512 VNNI", avx512_vnni, PairSums::Exact, gemm_rows_avx512_vnni},
        {"AVX-VNNI", __builtin_cpu_supports("avxvnni") != 0, PairSums::Exact, gemm_rows_avx_vnni},
    };
    const auto all = products();
    for (const auto& kernel : kernels) {
        if (!kernel.available) {
            std::cout << kernel.name << ": not on this processor\n";
            continue;
        }
        bool saturating = false;
        for (const auto& p : all) {
            std::vector<std::int32_t> c(p.rows * p.n);
            kernel.rows(p.a.data(), p.rows, p.k, p.w.data(), p.n, p.offset.data(), c.data());
            EXPECT_EQ(c, plain(kernel.sums, p)) << kernel.name << ", " << p.rows << "x" << p.k << " by " << p.n;
            // Notes whether the operands tell the two forms apart. If no product did, a kernel
            // that summed in the wrong way would pass unnoticed.
            saturating = saturating || plain(PairSums::Saturated, p) != plain(PairSums::Exact, p);
        }
        EXPECT_TRUE(saturating) << "no case saturates";
    }
    // The exact form picks the processor's VNNI instructions and has no other.
    const bool vnni = avx512_vnni || __builtin_cpu_supports("avxvnni");
    // The last product is a saturating one with an odd k of 31.
    const auto& p = all.back();
    if (vnni) EXPECT_EQ(direct(PairSums::Exact, p), plain(PairSums::Exact, p));
    else
        EXPECT_THROW(direct(PairSums::Exact, p), std::runtime_error);
}

// oneDNN's 8-bit kernels by the instructions it runs (its effective ISA, which
// DNNL_MAX_CPU_ISA limits): vpmaddubsw saturates pair sums on AVX2 and AVX-512 without
// VNNI, vpdpbusd sums exactly on AVX-VNNI and AVX-512 VNNI processors.
TEST(Kernels, DirectProductIsOneDnnsToTheBit) {
    const std::map<dnnl_cpu_isa_t, PairSums> by_isa = {
        {dnnl_cpu_isa_avx2, PairSums::Saturated},         {dnnl_cpu_isa_avx512_core, PairSums::Saturated},
        {dnnl_cpu_isa_avx2_vnni, PairSums::Exact},        {dnnl_cpu_isa_avx512_core_vnni, PairSums::Exact},
        {dnnl_cpu_isa_avx512_core_bf16, PairSums::Exact}, {dnnl_cpu_isa_avx512_core_amx, PairSums::Exact},
    };
    const auto isa = dnnl_get_effective_cpu_isa();
    const auto expected = by_isa.find(isa);
    // An instruction set that the table does not list fails the test here, before its missing
    // entry is read below.
    ASSERT_NE(expected, by_isa.end()) << "oneDNN runs ISA 0x" << std::hex << isa;
    SCOPED_TRACE(::testing::Message() << "oneDNN's ISA 0x" << std::hex << isa);
    EXPECT_EQ(onednn_pair_sums(), expected->second);
    for (const auto& p : products()) {
        const auto theirs = onednn(p);
        // oneDNN is first held against the plain model, then the direct kernel against oneDNN, so
        // a failure shows which side departs from the expected sums.
        EXPECT_EQ(theirs, plain(expected->second, p)) << p.rows << "x" << p.k << " by " << p.n;
        EXPECT_EQ(direct(onednn_pair_sums(), p), theirs) << p.rows << "x" << p.k << " by " << p.n;
    }
}

}  // namespace
}  // namespace tirven::nmt
