#pragma once
// The direct 8-bit product (see gemm_u8s8s32_rows) with exact pair sums on VNNI instructions
// (vpdpbusd): in their AVX-512 form (with AVX512VL) and in their AVX form. Each needs its
// processor feature.

#include <cstddef>
#include <cstdint>

namespace tirven::nmt {

void gemm_rows_avx512_vnni(const std::uint8_t* a, std::size_t rows, std::size_t k, const std::int8_t* w, std::size_t n,
                           const std::int32_t* offset, std::int32_t* c);
void gemm_rows_avx_vnni(const std::uint8_t* a, std::size_t rows, std::size_t k, const std::int8_t* w, std::size_t n,
                        const std::int32_t* offset, std::int32_t* c);

}  // namespace tirven::nmt
