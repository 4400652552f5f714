#pragma once
// Virtual time for a loop on another thread: a pause advances the clock at once and a pass takes
// none, so that a test counts in passes what the loop counts in seconds, on a machine of any speed.
#include "loop/clock.h"

#include <atomic>
#include <memory>

namespace tirven::testing {

struct VirtualClock {
    std::shared_ptr<std::atomic<double>> t = std::make_shared<std::atomic<double>>(1000.0);
    loop::Clock clock() const {
        auto tt = t;
        return {[tt] { return tt->load(); }, [tt](double s, loop::Wake&, auto&) { tt->store(tt->load() + s); }};
    }
};

}  // namespace tirven::testing
