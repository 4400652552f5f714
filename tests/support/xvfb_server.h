#pragma once
// A private Xvfb server for one test: started with -displayfd, ended with the object.
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "engine/frame.h"

namespace tirven::testing {

class XvfbServer {
public:
    // `extra` are further Xvfb arguments, for example {"-extension", "MIT-SHM"}.
    explicit XvfbServer(int width, int height, const std::vector<std::string>& extra = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

// Sets DISPLAY for its lifetime and restores the former value afterwards.
class DisplayScope {
public:
    explicit DisplayScope(const char* display);
    ~DisplayScope();
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// Shows `pixels` in an undecorated window at (x, y) of the display's root; returns once the
// server has drawn them. The pixels are the window's background, so the server draws them again
// whenever they are exposed, as a program would.
class PixelWindow {
public:
    PixelWindow(xcb_connection_t* c, int x, int y, const engine::BgrFrame& pixels);
    ~PixelWindow();
    PixelWindow(const PixelWindow&) = delete;
    PixelWindow& operator=(const PixelWindow&) = delete;

    xcb_window_t id() const { return id_; }
    // Each returns once the server has handled it.
    void move_to(int x, int y);
    void raise();

private:
    void sync();
    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
};

// A picture in which every pixel differs from its neighbours, and from the pixel at the same place
// of a pattern of another seed.
engine::BgrFrame pattern(int w, int h, int seed);

// True when a compositing manager holds the screen's selection (_NET_WM_CM_S0).
bool compositing(xcb_connection_t* c);

}  // namespace tirven::testing
