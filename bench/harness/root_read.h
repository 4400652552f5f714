#pragma once
// One rectangle of the X root window read into shared memory as it is on the screen, our own windows
// in it: what the program's grabber does on its fast path, without its window listing and without
// leaving our windows out. On a connection of its own, so one thread reads it.
#include <opencv2/core.hpp>

#include <cstdint>

struct xcb_connection_t;

namespace tirven::bench {

class RootRead {
public:
    // The `w` × `h` pixels at (`x`, `y`) of the display in DISPLAY; throws std::runtime_error when it
    // cannot be opened or has no shared memory.
    RootRead(int x, int y, int w, int h);
    ~RootRead();
    RootRead(const RootRead&) = delete;
    RootRead& operator=(const RootRead&) = delete;

    // Reads the rectangle; the pixels (BGRX, 8 bits each) stay valid until the next read.
    cv::Mat read();

private:
    xcb_connection_t* c_;
    uint32_t root_ = 0;
    int x_, y_, w_, h_;
    int id_ = -1;
    void* addr_ = nullptr;
    uint32_t seg_ = 0;
};

}  // namespace tirven::bench
