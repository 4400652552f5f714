#pragma once
// The benchmarks' time stamps: the steady clock in milliseconds or seconds.
#include <chrono>

namespace tirven::bench {

inline double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace tirven::bench
