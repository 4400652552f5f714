// The direct 8-bit product with exact pair sums on AVX-512 VNNI (with AVX512VL); this file is built for it.

#include "nmt/row_product.h"
#include "nmt/vnni_rows.h"

namespace tirven::nmt {

namespace {

struct Dot {
    static __m256i add(__m256i acc, __m256i a, __m256i w) { return _mm256_dpbusd_epi32(acc, a, w); }
};

}  // namespace

void gemm_rows_avx512_vnni(const std::uint8_t* a, std::size_t rows, std::size_t k, const std::int8_t* w, std::size_t n,
                           const std::int32_t* offset, std::int32_t* c) {
    gemm_rows<VnniPairs<Dot>>(a, rows, k, w, n, offset, c);
}

}  // namespace tirven::nmt
