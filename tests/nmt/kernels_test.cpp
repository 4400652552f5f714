// The direct 8-bit kernel against oneDNN's, to the bit.

#include <gtest/gtest.h>

#include <oneapi/dnnl/dnnl.h>

#include <cstdint>
#include <random>
#include <vector>

#include "nmt/kernels.h"

namespace tirven::nmt {
namespace {

TEST(Kernels, DirectProductIsOneDnnsToTheBit) {
    struct Case {
        std::size_t rows, k, n;
        bool saturating;  // large activations and same-signed weights overflow 16-bit pair sums
    };
    const std::vector<Case> cases = {
        {1, 64, 8, false}, {2, 1024, 37, false}, {3, 100, 9, false}, {8, 4096, 5, false},
        {1, 96, 4, true},  {2, 1024, 13, true},  {5, 33, 7, true},   {7, 31, 3, true},
    };
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        std::vector<std::uint8_t> a(c.rows * c.k);
        std::vector<std::int8_t> w(c.n * c.k);
        std::vector<std::int32_t> offset(c.n), ours(c.rows * c.n), theirs(c.rows * c.n);
        for (auto& x : a) x = static_cast<std::uint8_t>(c.saturating ? 200 + rng() % 56 : 1 + rng() % 255);
        for (auto& x : w)
            x = static_cast<std::int8_t>(c.saturating ? (rng() % 8 ? 100 + rng() % 28 : -127)
                                                      : static_cast<int>(rng() % 255) - 127);
        for (auto& x : offset) x = static_cast<std::int32_t>(rng() % 20001) - 10000;
        gemm_u8s8s32_rows(a.data(), c.rows, c.k, w.data(), c.n, offset.data(), ours.data());
        const auto m = static_cast<dnnl_dim_t>(c.rows), n = static_cast<dnnl_dim_t>(c.n),
                   k = static_cast<dnnl_dim_t>(c.k);
        ASSERT_EQ(dnnl_gemm_u8s8s32('N', 'T', 'R', m, n, k, 1.f, a.data(), k, 0, w.data(), k, 0, 0.f, theirs.data(), n,
                                    offset.data()),
                  dnnl_success);
        EXPECT_EQ(ours, theirs) << c.rows << "x" << c.k << " by " << c.n << (c.saturating ? ", saturating" : "");
    }
}

}  // namespace
}  // namespace tirven::nmt
