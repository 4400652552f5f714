#pragma once
// The time of a loop on another thread: injectable, so that tests run a loop in virtual time.
#include "loop/wake.h"

#include <functional>

namespace tirven::loop {

// The monotonic clock in seconds and a sleep that a change on `wake` ends early once `stop()`
// holds.
struct Clock {
    std::function<double()> now;
    std::function<void(double seconds, Wake& wake, const std::function<bool()>& stop)> sleep;
    static Clock steady();
};

}  // namespace tirven::loop
