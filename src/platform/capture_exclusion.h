#pragma once
// Our own windows, which screen captures leave out: the GUI thread adds each window before it is
// mapped, and the capture threads read the list at every grab. Also whether captures can leave
// them out at all: the X Composite extension is there and works, and no test switched it off.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tirven::platform {

// Set to "1", captures show our windows as they did before composition (the tests' fallback).
inline constexpr const char* NO_COMPOSITE_ENV = "TIRVEN_NO_COMPOSITE";

class CaptureExclusion {
public:
    // The one list of the process.
    static CaptureExclusion& instance();

    // X window ids; adding one twice or removing an unknown one is harmless.
    void add(uint32_t window);
    void remove(uint32_t window);
    std::vector<uint32_t> windows() const;

    // True while captures can show what lies beneath our windows.
    bool working();
    // Captures show our windows from now on, for the rest of the process; the first call logs `why`.
    void give_up(const std::string& why);

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> windows_;
    std::atomic<bool> given_up_{false};
    std::once_flag logged_;
};

}  // namespace tirven::platform
