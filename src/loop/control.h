#pragma once
// A control field through which the GUI thread steers a loop on another thread.
#include "loop/wake.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace tirven::loop {

// An atomic value whose writes wake the loop that sleeps on `wake`.
template <class T>
class Control {
public:
    Control(Wake& wake, T initial) : wake_(wake), value_(initial) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    T load() const { return value_.load(); }
    operator T() const { return load(); }

    void store(T v) {
        store_if([] { return true; }, v);
    }
    Control& operator=(T v) {
        store(v);
        return *this;
    }
    // Stores `v` only when `condition()` holds; both happen while no other field of `wake` changes.
    void store_if(const std::function<bool()>& condition, T v) {
        {
            std::lock_guard lock(wake_.mutex_);
            if (!condition()) return;
            value_.store(v);
        }
        wake_.cv_.notify_all();
    }

private:
    Wake& wake_;
    std::atomic<T> value_;
};

}  // namespace tirven::loop
