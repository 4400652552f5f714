/*
 * Checks that the pool runs jobs one at a time in the order submitted, and how a JobFuture hands
 * over a translation, an empty result, an exception or a cancellation. Promises hold jobs open, so
 * the order of steps does not hang on timing.
 */
#include "worker/quality_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace tirven::worker;
using namespace std::chrono_literals;

TEST(QualityPool, RunsInOrderWithTimedWaitsAndCallbacks) {
    QualityPool pool("kaliteli");
    std::vector<int> order;
    std::promise<void> release;  // the slow job ends only once the test has timed out waiting for it
    auto slow = pool.submit([&, held = release.get_future().share()]() -> JobResult {
        held.wait();
        order.push_back(1);
        return Translation{{"a"}, 1};
    });
    auto skipped = pool.submit([&]() -> JobResult {
        order.push_back(2);
        return std::nullopt;
    });
    EXPECT_FALSE(slow->wait_for(10ms));
    release.set_value();
    // The second job ends after the first, so from here order can be read without a lock and slow
    // already has its result.
    ASSERT_TRUE(skipped->wait_for(20s));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(slow->result()->texts, QStringList{"a"});
    EXPECT_FALSE(skipped->result().has_value());

    // A callback on a finished future runs at once, on this thread.
    std::thread::id ran_on;
    slow->add_done_callback([&](JobFuture&) { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(ran_on, std::this_thread::get_id());

    auto failing = pool.submit([]() -> JobResult { throw std::runtime_error("boom"); });
    ASSERT_TRUE(failing->wait_for(20s));
    EXPECT_THROW(failing->result(), std::runtime_error);
}

TEST(QualityPool, ShutdownCancelsQueuedJobsAndLetsTheRunningOneFinish) {
    QualityPool pool("kaliteli");
    std::atomic<bool> started{false};
    std::promise<void> release;  // the running job ends only after the shutdown
    auto running = pool.submit([&, held = release.get_future().share()]() -> JobResult {
        // Shutdown must wait for this flag, or this job could still be queued and be cancelled
        // too.
        started = true;
        held.wait();
        return Translation{{"done"}, 1};
    });
    auto queued = pool.submit([]() -> JobResult { return Translation{{"never"}, 1}; });
    while (!started) std::this_thread::yield();
    bool cancelled_here = false;
    queued->add_done_callback([&](JobFuture& f) {
        EXPECT_THROW(f.result(), JobCancelled);
        cancelled_here = true;
    });
    pool.shutdown();
    // A plain bool is enough, as the callback has run by the time shutdown() returns, which it
    // does while the first job is still held.
    EXPECT_TRUE(cancelled_here);
    EXPECT_THROW(pool.submit([]() -> JobResult { return std::nullopt; }), std::runtime_error);
    release.set_value();
    ASSERT_TRUE(running->wait_for(20s));
    EXPECT_EQ(running->result()->texts, QStringList{"done"});
}
