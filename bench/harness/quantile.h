#pragma once
// The q-quantile of a sample, interpolated between the two nearest ranks (0.5: the median).
#include <algorithm>
#include <vector>

namespace tirven::bench {

inline double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double pos = q * double(v.size() - 1);
    const auto lo = std::size_t(pos);
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

}  // namespace tirven::bench
