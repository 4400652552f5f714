#pragma once
// A value shared by the GUI thread and a loop on another thread.
#include <mutex>
#include <utility>

namespace tirven::loop {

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

}  // namespace tirven::loop
