#pragma once
// A second client of the X display for the panel tests: focus, mapping, stacking and XTest
// pointer input, and a plain window of "the game".
#include <xcb/xcb.h>

#include <QPoint>
#include <QRect>

namespace tirven::testing {

class DesktopClient {
public:
    DesktopClient();  // on $DISPLAY
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    void sync();
    xcb_window_t focus();
    void set_focus(xcb_window_t w);
    bool viewable(xcb_window_t w);
    // True when `upper` is stacked above `lower` among the root's children.
    bool above(xcb_window_t upper, xcb_window_t lower);
    // A mapped top-level window of this client, filled black.
    xcb_window_t make_window(const QRect& r);

    // XTest pointer input at root coordinates.
    void click(QPoint at, int button = 1);
    void drag(QPoint from, QPoint to, int button);

private:
    void move_pointer(QPoint to);
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

}  // namespace tirven::testing
