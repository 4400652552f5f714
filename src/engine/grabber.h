#pragma once
// Capture of a rectangle of the X11 screen as a BGR frame.
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/frame.h"
#include "engine/top_windows.h"

#include <set>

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

// Captures one fixed rectangle of the screen as it would look without our own windows (those on
// platform::CaptureExclusion's list). Where none of them meets the rectangle it reads the root
// window; where one does, it composes the part they cover from the contents of the windows beneath
// (X Composite window pixmaps; it keeps the windows in the rectangle redirected for that, so they
// have contents of their own). Without the extension, or once reading the windows failed, it reads
// the root window with our windows in it. Owns its own X connection, so it must be constructed,
// used and closed on one thread. Parts outside the screen come back black, and so do parts of the
// screen under our windows where no window lies beneath.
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
    // True when the latest grab composed the part under our windows.
    bool composed() const { return composed_; }

private:
    // Reads the w × h pixels at (x, y) of `drawable` into `dst`, over what it holds when `blend`
    // (premultiplied alpha). Returns 0, the X error code, or -1 for short data.
    int read_into(cv::Mat dst, xcb_drawable_t drawable, int x, int y, int w, int h, bool blend);
    void capture_root(BgrFrame& frame, int x, int y, int w, int h);
    // Composes the part of `clip` (root pixels) under our windows into `frame`; false when none
    // of ours meets it, or reading failed (the root is to be read then).
    bool compose_into(BgrFrame& frame, const cv::Rect& clip);
    void keep_redirected(const std::vector<TopWindow>& tops, const std::set<xcb_window_t>& ours, const cv::Rect& clip);
    bool still_there(const TopWindow& t);
    bool ensure_segment(std::size_t bytes);
    void release_segment() noexcept;

    xcb_connection_t* sct_ = nullptr;
    unsigned root_ = 0;
    uint8_t root_depth_ = 0;
    Monitor mon_;
    bool shm_ = false;
    bool composite_ = false;  // the display has window pixmaps
    bool composed_ = false;
    OwnTops own_tops_;
    std::set<xcb_window_t> redirected_;  // windows this connection redirected
    unsigned seg_ = 0;
    void* shm_addr_ = nullptr;
    std::size_t shm_size_ = 0;
};

}  // namespace tirven::engine
