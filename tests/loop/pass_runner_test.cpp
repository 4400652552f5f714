/*
 * Drives loop::PassRunner on virtual time and checks when its passes start, how long it sleeps and
 * why it ends. ScriptedLoop gives the runner a clock taken from its Timeline and callbacks that
 * play a script: a pass adds its duration to the time, then succeeds, throws or asks for the end.
 * The runner's sleeps come back to the same Timeline, which moves the time on or cuts the sleep at
 * the planned stop. The tests compare the recorded starts, sleeps and failures with tables, using
 * a new ScriptedLoop per case.
 */
#include "loop/pass_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tirven;

namespace {

// Virtual time. A sleep passes at once, but as a real one on a loop::Wake does: it ends early when
// the GUI's stop comes at `stop_at` within it and the sleep's own `stop()` then holds.
struct Timeline {
    double t = 0;
    std::optional<double> stop_at;
    std::vector<double> sleeps;  // every pause asked for

    bool stopped() const { return stop_at && t >= *stop_at; }
    // Both functions hold a pointer to this Timeline, so it must stay in place while the clock is
    // in use.
    loop::Clock clock() {
        return {[this] { return t; },
                [this](double seconds, loop::Wake&, const std::function<bool()>& stop) {
                    // Recorded before the stop is looked at, so a sleep that is cut short still
                    // shows the full length asked for.
                    sleeps.push_back(seconds);
                    if (stop()) return;
                    const double end = t + seconds;
                    // A sleep of 1.75 s from 0.25 with the stop at 1.0 leaves the time at 1.0, not
                    // 2.0. If `stop()` does not hold there, the sleep runs on to its end.
                    if (stop_at && *stop_at > t && *stop_at < end) {
                        t = *stop_at;
                        if (stop()) return;
                    }
                    t = end;
                }};
    }
};

enum class Pass { Ok, Fail, End };
constexpr Pass OK = Pass::Ok, FAIL = Pass::Fail, END = Pass::End;

// A loop whose passes follow a script, each taking `pass_s` of virtual time.
struct ScriptedLoop {
    std::vector<Pass> script;
    double pass_s = 0.25;
    std::vector<double> intervals{2.0};  // the interval read after pass n is entry n (the last one after that)
    Timeline time;
    loop::Wake wake;
    std::vector<double> starts;
    std::vector<std::string> failures;  // "in_a_row: the handled exception's text"

    loop::LoopEnd run(int max_failures, double failure_pause_s) {
        const loop::Clock clock = time.clock();
        const loop::PassRunner runner(clock, wake, {.in_a_row = max_failures, .pause_s = failure_pause_s});
        // `interval` picks its entry by the number of starts so far, so it needs at least one pass
        // to have started; with none the index would wrap round.
        return runner.run({
            .pass = [this](double started) { return pass(started); },
            .interval = [this] { return intervals[std::min(starts.size(), intervals.size()) - 1]; },
            .stop = [this] { return time.stopped(); },
            .failed =
                [this](int in_a_row) {
                    try {
                        // Rethrows the exception being handled to reach its text. The runner must
                        // therefore call `failed` from inside its catch block: a bare throw with
                        // nothing being handled terminates the process.
                        throw;
                    } catch (const std::exception& e) {
                        failures.push_back(std::to_string(in_a_row) + ": " + e.what());
                    }
                },
        });
    }

    bool pass(double started) {
        EXPECT_EQ(started, time.t);
        starts.push_back(started);
        if (starts.size() > script.size()) {
            ADD_FAILURE() << "a pass after the script's end";
            return false;
        }
        // Time moves before the outcome is known, so a failed pass takes as long as a good one.
        time.t += pass_s;
        switch (script[starts.size() - 1]) {
        case Pass::Fail: throw std::runtime_error("pass " + std::to_string(starts.size()));
        case Pass::End: return false;
        case Pass::Ok: break;
        }
        return true;
    }
};

TEST(PassRunner, FailuresInARow) {
    const struct {
        const char* name;
        std::vector<Pass> script;
        int max_failures;
        loop::LoopEnd end;
        std::vector<std::string> failures;
        size_t passes;
    } cases[] = {
        {"a streak below the limit resets on success",
         {FAIL, FAIL, OK, FAIL, FAIL, OK, END},
         3,
         loop::LoopEnd::Stopped,
         {"1: pass 1", "2: pass 2", "1: pass 4", "2: pass 5"},
         7},
        {"the limit ends the loop", {FAIL, FAIL, FAIL, OK}, 3, loop::LoopEnd::GaveUp, {"1: pass 1", "2: pass 2", "3: pass 3"}, 3},
        {"the limit after a reset",
         {FAIL, FAIL, OK, FAIL, FAIL, FAIL, OK},
         3,
         loop::LoopEnd::GaveUp,
         {"1: pass 1", "2: pass 2", "1: pass 4", "2: pass 5", "3: pass 6"},
         6},
        {"a limit of one gives up at the first failure", {FAIL, OK}, 1, loop::LoopEnd::GaveUp, {"1: pass 1"}, 1},
        {"a pass ends the loop", {OK, END, OK}, 3, loop::LoopEnd::Stopped, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoop l;
        l.script = c.script;
        EXPECT_EQ(l.run(c.max_failures, 0.5), c.end);
        EXPECT_EQ(l.failures, c.failures);
        EXPECT_EQ(l.starts.size(), c.passes);
        // The loop ends right after its last pass, with no pause.
        EXPECT_EQ(l.time.t, l.starts.back() + l.pass_s);
    }
}

TEST(PassRunner, EachPassStartsAnIntervalAfterTheOneBefore) {
    // The first case in numbers: pass 1 ends at 0.25 and sleeps 1.75 to 2. Pass 2 fails at 2.25,
    // pauses 0.5 to 2.75, then rests the 1.25 left to 4. In the third case a pass outlasts the
    // interval, nothing is left to wait for, and the failure's pause is the one sleep recorded.
    const struct {
        const char* name;
        double pass_s, failure_pause_s;
        std::vector<double> intervals;
        std::vector<double> starts, sleeps;
    } cases[] = {
        // Script: a good pass, a failed one, a good one, the end.
        {"a failure's pause counts toward the interval", 0.25, 0.5, {2.0}, {0, 2, 4, 6}, {1.75, 0.5, 1.25, 1.75}},
        {"a pause longer than the interval delays the next pass", 0.25, 3.0, {2.0}, {0, 2, 5.25, 7.25}, {1.75, 3.0, 1.75}},
        {"a pass longer than the interval is followed at once", 2.5, 0.5, {2.0}, {0, 2.5, 5.5, 8}, {0.5}},
        {"a new interval holds from the pass it is read after", 0.25, 0.5, {2.0, 1.0}, {0, 2, 3, 4}, {1.75, 0.5, 0.25, 0.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoop l;
        l.script = {OK, FAIL, OK, END};
        l.pass_s = c.pass_s;
        l.intervals = c.intervals;
        EXPECT_EQ(l.run(3, c.failure_pause_s), loop::LoopEnd::Stopped);
        EXPECT_EQ(l.starts, c.starts);
        EXPECT_EQ(l.time.sleeps, c.sleeps);
    }
}

TEST(PassRunner, AStopEndsTheLoopAtOnce) {
    // Passes of 0.25 s every 2 s; a failure pauses 0.5 s.
    const struct {
        const char* name;
        std::vector<Pass> script;
        // A stop at 2.1 falls inside the pass that runs from 2 to 2.25. That pass is not cut
        // short, so the loop ends at 2.25.
        double stop_at;
        std::vector<double> starts;
        double ended_at;
    } cases[] = {
        {"before the first pass", {OK}, 0, {}, 0},
        {"during the pause after a pass", {OK, OK}, 1.0, {0}, 1.0},
        {"during a failure's pause", {FAIL, OK}, 0.5, {0}, 0.5},
        {"during the rest after a failure's pause", {FAIL, OK}, 1.5, {0}, 1.5},
        {"during a pass", {OK, OK, OK}, 2.1, {0, 2}, 2.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoop l;
        l.script = c.script;
        l.time.stop_at = c.stop_at;
        EXPECT_EQ(l.run(3, 0.5), loop::LoopEnd::Stopped);
        EXPECT_EQ(l.starts, c.starts);
        EXPECT_EQ(l.time.t, c.ended_at);
    }
}

}  // namespace
