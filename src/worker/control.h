#pragma once
// The fields through which the GUI thread controls a loop on another thread: values read and
// written whole, and a wake-up of the loop's sleep whenever the run's state changes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <atomic>

namespace tirven::worker {

// What a loop sleeps on; every change of a field made with it wakes the sleep.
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

// A value written whole by one thread and read whole by another: every read is one snapshot.
template <class T>
class Locked {
public:
    Locked() = default;
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    T load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void store(T v) {
        std::lock_guard lock(mutex_);
        value_ = std::move(v);
    }
    Locked& operator=(T v) {
        store(std::move(v));
        return *this;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace tirven::worker
