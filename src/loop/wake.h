#pragma once
// What a loop on another thread sleeps on, so that the GUI thread's changes of its control
// fields end the sleep at once.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tirven::loop {

template <class T>
class Control;

// Every change of a field made with it wakes the sleep.
class Wake {
public:
    // Sleeps `seconds` at most; returns early once `stop()` holds, checked at each change.
    void sleep(double seconds, const std::function<bool()>& stop) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::duration<double>(seconds), stop);
    }

private:
    template <class T>
    friend class Control;
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace tirven::loop
