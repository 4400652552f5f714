/*
 * Reads steady_clock as seconds since its own epoch, so a single reading means nothing without
 * another to subtract.
 */
#include "loop/clock.h"

#include <chrono>

namespace tirven::loop {

Clock Clock::steady() {
    return {[] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
            [](double s, Wake& wake, const std::function<bool()>& stop) { wake.sleep(s, stop); }};
}

}  // namespace tirven::loop
