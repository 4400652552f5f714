/*
 * Runs jobs on one thread and hands each outcome to its future as a value, an exception or a
 * cancellation. submit queues a job with its future, run takes the front one and executes it
 * without holding the lock, and finish publishes the outcome to waiters and callbacks. The queue
 * and the stop flag live in a State shared with the thread, so the thread can outlast the pool.
 */
#include "worker/quality_pool.h"

#include <pthread.h>

namespace tirven::worker {

bool JobFuture::wait_for(std::chrono::duration<double> timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return done_; });
}

bool JobFuture::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

JobResult JobFuture::result() const {
    std::lock_guard lock(mutex_);
    if (!done_) throw std::logic_error("job has not finished");
    if (error_) std::rethrow_exception(error_);
    return value_;
}

void JobFuture::add_done_callback(Callback cb) {
    {
        std::lock_guard lock(mutex_);
        if (!done_) {
            callbacks_.push_back(std::move(cb));
            return;
        }
    }
    // Called with the mutex released, because the callback may call result() or done(), which lock
    // it.
    cb(*this);
}

void JobFuture::finish(JobResult value, std::exception_ptr error) {
    std::vector<Callback> callbacks;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        value_ = std::move(value);
        error_ = std::move(error);
        // Taken in the same locked section that sets done_: a callback added before is in this
        // list, one added later runs directly in add_done_callback, so none is lost or run twice.
        callbacks.swap(callbacks_);
    }
    cv_.notify_all();
    for (auto& cb : callbacks) cb(*this);
}

QualityPool::QualityPool(std::string thread_name) : state_(std::make_shared<State>()) {
    thread_ = std::thread(run, state_, std::move(thread_name));
}

QualityPool::~QualityPool() {
    shutdown();
    std::unique_lock lock(state_->mutex);
    const bool exited = state_->exited.wait_for(lock, EXIT_WAIT, [this] { return state_->idle_exit; });
    lock.unlock();
    if (exited) thread_.join();
    else
        thread_.detach();  // the thread holds the state; it ends with its job
}

std::shared_ptr<JobFuture> QualityPool::submit(std::function<JobResult()> job) {
    auto future = std::make_shared<JobFuture>();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) throw std::runtime_error("kaliteli çeviri havuzu kapatıldı");
        state_->queue.push_back({std::move(job), future});
    }
    state_->cv.notify_one();
    return future;
}

void QualityPool::shutdown() {
    std::deque<Queued> cancelled;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Emptied under the lock, so the thread can no longer take these jobs; a job it already
        // took still runs to its end.
        cancelled.swap(state_->queue);
    }
    state_->cv.notify_all();
    for (auto& q : cancelled) q.future->finish(std::nullopt, std::make_exception_ptr(JobCancelled()));
}

void QualityPool::run(std::shared_ptr<State> state, std::string name) {
    // Linux allows 15 characters plus the terminating null; a longer name would be refused and not
    // set.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    while (true) {
        Queued next;
        {
            std::unique_lock lock(state->mutex);
            state->cv.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            // An empty queue after the wait means stopping is set, so the thread ends.
            if (state->queue.empty()) break;
            next = std::move(state->queue.front());
            state->queue.pop_front();
        }
        JobResult value;
        std::exception_ptr error;
        try {
            value = next.job();
        } catch (...) {
            error = std::current_exception();
        }
        next.future->finish(std::move(value), std::move(error));
    }
    std::lock_guard lock(state->mutex);
    state->idle_exit = true;
    state->exited.notify_all();
}

}  // namespace tirven::worker
