#pragma once
// A pool with one named thread: jobs run one at a time in submission order; each submission gives
// a future with a timed wait and completion callbacks; queued jobs can be cancelled at shutdown.
#include "engine/translator_api.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tirven::worker {

using engine::Translation;

// No value: the job skipped itself.
using JobResult = std::optional<Translation>;

struct JobCancelled : std::runtime_error {
    JobCancelled() : std::runtime_error("iş iptal edildi") {}
};

class JobFuture {
public:
    using Callback = std::function<void(JobFuture&)>;

    // True when the job finished (value, no value, exception or cancellation) within `timeout`.
    bool wait_for(std::chrono::duration<double> timeout);
    bool done() const;
    // The job's result; throws the job's exception, or JobCancelled.
    JobResult result() const;
    // Runs `cb` at once on this thread when the job has finished, else on the thread that finishes it.
    void add_done_callback(Callback cb);

private:
    friend class QualityPool;
    void finish(JobResult value, std::exception_ptr error);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    JobResult value_;
    std::exception_ptr error_;
    std::vector<Callback> callbacks_;
};

class QualityPool {
public:
    explicit QualityPool(std::string thread_name);
    // Waits for a running job at most `EXIT_WAIT`; a job still running then is left to finish alone.
    ~QualityPool();
    QualityPool(const QualityPool&) = delete;
    QualityPool& operator=(const QualityPool&) = delete;

    // Throws std::runtime_error after shutdown.
    std::shared_ptr<JobFuture> submit(std::function<JobResult()> job);
    // Cancels every queued job (their callbacks run here) and accepts no more; does not wait.
    void shutdown();

    static constexpr std::chrono::milliseconds EXIT_WAIT{3000};

private:
    struct Queued {
        std::function<JobResult()> job;
        std::shared_ptr<JobFuture> future;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<Queued> queue;
        bool stopping = false;
        bool idle_exit = false;  // the thread has returned
        std::condition_variable exited;
    };
    static void run(std::shared_ptr<State> state, std::string name);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace tirven::worker
