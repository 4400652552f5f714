/*
 * Repeats a pass until a stop, a false result or too many failures in a row.
 */
#include "loop/pass_runner.h"

#include <cassert>

namespace tirven::loop {

PassRunner::PassRunner(const Clock& clock, Wake& wake, FailureLimit limit) : clock_(clock), wake_(wake), limit_(limit) {
    assert(limit.in_a_row >= 1);
}

LoopEnd PassRunner::run(const Steps& steps) const {
    int in_a_row = 0;
    while (!steps.stop()) {
        const double started = clock_.now();
        try {
            if (!steps.pass(started)) break;
            in_a_row = 0;
        } catch (...) {
            steps.failed(++in_a_row);
            if (in_a_row >= limit_.in_a_row) return LoopEnd::GaveUp;
            clock_.sleep(limit_.pause_s, wake_, steps.stop);
        }
        // The pass and any failure pause count against the interval: 1 s less 0.3 s spent leaves a
        // rest of 0.7 s.
        const double rest = steps.interval() - (clock_.now() - started);
        if (rest > 0) clock_.sleep(rest, wake_, steps.stop);
    }
    return LoopEnd::Stopped;
}

}  // namespace tirven::loop
