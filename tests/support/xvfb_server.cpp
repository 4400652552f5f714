/*
 * Runs a private X server as a child process and provides things to show on a display. The server
 * chooses a free display number and reports it through a pipe, and the constructor waits for that
 * number. A DisplayScope can then put the resulting name into DISPLAY before clients connect.
 * PixelWindow works on a connection it is given and shows a frame, for example one from pattern(),
 * as a window background.
 */
#include "support/xvfb_server.h"

#include "platform/xcb_reply.h"
#include "support/x11_queries.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tirven::testing {

XvfbServer::XvfbServer(int width, int height, const std::vector<std::string>& extra) {
    int fds[2];
    // Ends made by pipe() stay open across exec, so the descriptor number given as text after
    // -displayfd is still valid in the server.
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args{"Xvfb",
                                  "-displayfd",
                                  std::to_string(fds[1]),
                                  "-nolisten",
                                  "tcp",
                                  "-screen",
                                  "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24"};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Ends with the test program, also when that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, its death would send no signal; the
        // changed parent id reveals that.
        if (getppid() != parent) _exit(127);
        ::close(fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        // Reached only when exec fails. _exit skips the exit handlers and buffered output that
        // fork copied from the test program.
        _exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, the read meets end of file if the child dies, and the
    // number stays empty. Otherwise "99" and a newline give ":99".
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid_ < 0 || number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waits until the server has really ended, and leaves no zombie process.
        waitpid(pid_, nullptr, 0);
    }
}

DisplayScope::DisplayScope(const char* display) {
    if (const char* old = std::getenv("DISPLAY")) {
        had_ = true;
        // Copied, because setenv may invalidate the text that getenv points to.
        old_ = old;
    }
    if (display) setenv("DISPLAY", display, 1);
    else
        unsetenv("DISPLAY");
}

DisplayScope::~DisplayScope() {
    if (had_) setenv("DISPLAY", old_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

PixelWindow::PixelWindow(xcb_connection_t* c, int x, int y, const engine::BgrFrame& pixels) : c_(c) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto w = static_cast<uint16_t>(pixels.cols), h = static_cast<uint16_t>(pixels.rows);
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, picture, screen->root, w, h);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, picture, 0, nullptr);
    // In bands of rows that fit in one request.
    const std::size_t row_bytes = 4 * static_cast<std::size_t>(pixels.cols);
    // The limit counts units of four bytes, and 64 bytes are left for the request's header. With
    // 65535 units and 1920 columns, (262140 - 64) / 7680 gives 34 rows. At least one row keeps the
    // loop advancing.
    const int band = std::max(1, static_cast<int>((4 * std::size_t{xcb_get_maximum_request_length(c)} - 64) / row_bytes));
    std::vector<uint8_t> bgrx;
    for (int top = 0; top < pixels.rows; top += band) {
        const int rows = std::min(band, pixels.rows - top);
        bgrx.clear();
        for (int r = top; r < top + rows; ++r)
            for (int col = 0; col < pixels.cols; ++col) {
                const auto p = pixels.at<cv::Vec3b>(r, col);
                // The fourth byte pads each pixel to 32 bits.
                bgrx.insert(bgrx.end(), {p[0], p[1], p[2], 0});
            }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, picture, gc, w, static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0,
                      screen->root_depth, static_cast<uint32_t>(bgrx.size()), bgrx.data());
    }
    xcb_free_gc(c, gc);

    id_ = xcb_generate_id(c);
    // In the order of the mask bits; the 1 is override redirect, which keeps a window manager from
    // placing or framing the window.
    const uint32_t values[] = {picture, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y), w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_free_pixmap(c, picture);  // the window keeps its background
    xcb_map_window(c, id_);
    sync();
}

void PixelWindow::move_to(int x, int y) {
    // The cast keeps the bits of a negative coordinate, so a window can be moved partly off the
    // screen.
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    xcb_configure_window(c_, id_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

void PixelWindow::raise() {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, id_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

// The connection belongs to the caller and must still be open here.
PixelWindow::~PixelWindow() {
    xcb_destroy_window(c_, id_);
    sync();
}

void PixelWindow::sync() {
    platform::round_trip(c_);
}

// Channels wrap at 256: with seed 1, blue at x = 40 is 281 - 256 = 25. One step in x changes blue
// by 7, one step in y changes green by 11. Seeds that differ by a multiple of 256 give the same
// picture.
engine::BgrFrame pattern(int w, int h, int seed) {
    engine::BgrFrame f(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.at<cv::Vec3b>(y, x) = {static_cast<uchar>(x * 7 + seed), static_cast<uchar>(y * 11 + seed * 3),
                                     static_cast<uchar>(x * 3 + y * 5 + seed * 5)};
    return f;
}

bool compositing(xcb_connection_t* c) {
    const auto owner = platform::reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, intern_atom(c, "_NET_WM_CM_S0")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

}  // namespace tirven::testing
