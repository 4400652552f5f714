#pragma once
// Waiting in a test for what another thread or process does: a condition polled up to a generous
// deadline, never a fixed sleep.
#include <chrono>
#include <functional>
#include <thread>

namespace tirven::testing {

// True once `done()` holds; false when it still does not after `timeout`.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace tirven::testing
