#pragma once
// Capture of a rectangle of the X11 screen as a BGR frame.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/frame.h"

struct xcb_connection_t;

namespace tirven::engine {

// A failure to set up or perform a screen capture.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The capture rectangle in physical desktop pixels.
struct Monitor {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Captures one fixed rectangle of the root window. Owns its own X connection, so it must be
// constructed, used and closed on one thread. Parts outside the screen come back black.
class Grabber {
public:
    // `rect` is (left, top, width, height); each value is truncated toward zero. Throws
    // std::invalid_argument unless it has four items, CaptureError when no display can be opened.
    explicit Grabber(const std::vector<double>& rect);
    ~Grabber();
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // A new frame of exactly mon().height × mon().width pixels. Throws CaptureError for a width or
    // height of zero or less and when the capture fails; the grabber stays usable.
    BgrFrame grab();
    // Releases the connection; never throws, harmless when repeated.
    void close() noexcept;

    const Monitor& mon() const { return mon_; }
    bool uses_shm() const { return shm_; }

private:
    void capture_into(BgrFrame& frame, int x, int y, int w, int h);
    bool ensure_segment(std::size_t bytes);
    void release_segment() noexcept;

    xcb_connection_t* sct_ = nullptr;
    unsigned root_ = 0;
    Monitor mon_;
    bool shm_ = false;
    unsigned seg_ = 0;
    void* shm_addr_ = nullptr;
    std::size_t shm_size_ = 0;
};

}  // namespace tirven::engine
