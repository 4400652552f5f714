#pragma once
// The shape of a loop on another thread: one pass repeated at an interval until the GUI thread
// stops it, given up after a number of failed passes in a row.
#include "loop/clock.h"
#include "loop/wake.h"

#include <functional>

namespace tirven::loop {

// How a loop of passes ended.
enum class LoopEnd {
    Stopped,  // `stop` held, or a pass ended the loop
    GaveUp,   // the passes reached the failure limit
};

// When a loop gives up: at the `in_a_row`-th failed pass in a row. After a failure short of that
// it pauses `pause_s` seconds, then the rest of the interval.
struct FailureLimit {
    int in_a_row = 1;
    double pause_s = 0;
};

class PassRunner {
public:
    // What one loop does; all called on the loop's thread.
    struct Steps {
        std::function<bool(double started)> pass;  // one pass begun at `started`; false ends the loop; may throw
        std::function<double()> interval;          // seconds from a pass's start to the next one's, read after each pass
        std::function<bool()> stop;                // checked before each pass and throughout each pause
        // The `in_a_row`-th failed pass in a row, called while its exception is handled
        // (std::current_exception() is it).
        std::function<void(int in_a_row)> failed;
    };

    PassRunner(const Clock& clock, Wake& wake, FailureLimit limit);

    LoopEnd run(const Steps& steps) const;

private:
    const Clock& clock_;
    Wake& wake_;
    FailureLimit limit_;
};

}  // namespace tirven::loop
