#pragma once
// A second X client for the overlay tests: what the X server knows about a window (shapes,
// states, stacking, focus, pixels), XTest input, and plain windows of "another program".
#include <xcb/xcb.h>

#include <QColor>
#include <QRect>
#include <string>
#include <vector>

namespace tirven::testing {

// The X window of a Qt window.
template <class W>
xcb_window_t xid(const W& w) {
    return static_cast<xcb_window_t>(w.winId());
}

class X11Client {
public:
    X11Client();  // on $DISPLAY
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }
    void sync();

    std::vector<QRect> input_shape(xcb_window_t w);     // the rectangles that take pointer input
    std::vector<QRect> bounding_shape(xcb_window_t w);  // the rectangles that are drawn
    std::vector<std::string> net_wm_state(xcb_window_t w);
    std::vector<xcb_window_t> client_list();  // _NET_CLIENT_LIST of the window manager
    bool override_redirect(xcb_window_t w);
    bool viewable(xcb_window_t w);
    xcb_window_t focus();
    // True when this client could grab the keyboard (it lets go at once).
    bool can_grab_keyboard();
    // The child of the root that holds `w` (its frame under a window manager, else `w` itself).
    xcb_window_t top_level(xcb_window_t w);
    // Children of the root, bottom to top.
    std::vector<xcb_window_t> stacking();
    // True when the top level of `upper` is stacked above the top level of `lower`.
    bool above(xcb_window_t upper, xcb_window_t lower);
    QColor pixel(int x, int y);
    xcb_atom_t atom(const char* name);

    // XTest input at root coordinates.
    void click(int x, int y, int button = 1);
    void drag(QPoint from, QPoint to, int button = 1);
    // Puts the top level of `w` above every sibling.
    void raise(xcb_window_t w);
    void key(unsigned keysym, bool ctrl = false);

    // A plain window of this client: `colour` fills it; it records button presses.
    xcb_window_t make_window(const QRect& r, QColor colour, bool override_redirect = true);
    void destroy_window(xcb_window_t w);
    // Asks the window manager to make `w` full screen and to give it the focus.
    void request_fullscreen_and_focus(xcb_window_t w);
    // Button presses that reached windows of this client so far.
    int presses(xcb_window_t w);

private:
    void pump();
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_screen_t* screen_ = nullptr;
    std::vector<std::pair<xcb_window_t, QRgb>> windows_;
    std::vector<xcb_window_t> pressed_;
};

}  // namespace tirven::testing
