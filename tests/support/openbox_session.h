#pragma once
// A private Xvfb with openbox managing it, and stand-in client windows made with plain xcb.
#include <xcb/xcb.h>

#include <QRect>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "support/desktop_process.h"
#include "support/wait.h"
#include "support/xvfb_server.h"

namespace tirven::testing {

// Xvfb on a private display, openbox on it when `window_manager` is set; DISPLAY points at it meanwhile.
class DesktopSession {
public:
    explicit DesktopSession(bool window_manager, int width = 1920, int height = 1080);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    xcb_connection_t* connection() const { return c_; }
    const std::string& display() const { return xvfb_.display(); }
    xcb_atom_t atom(const char* name) const;

private:
    XvfbServer xvfb_;
    DisplayScope scope_;
    xcb_connection_t* c_ = nullptr;
    std::optional<testing::DesktopProcess> wm_;
};

// A client message about `w` to the root window, as pagers and taskbars ask the window manager.
void send_to_root(xcb_connection_t* c, xcb_window_t w, xcb_atom_t type, std::initializer_list<uint32_t> data);

enum class TitleKind { Utf8, Latin1, None };

// A client window asking to have its client area exactly at `area` (static gravity).
class StandInWindow {
public:
    StandInWindow(const DesktopSession& session, const QRect& area, const std::string& title, TitleKind kind = TitleKind::Utf8,
                  const std::string& instance_and_class = std::string("standin\0StandIn", 15));
    ~StandInWindow();
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    uint32_t id() const { return id_; }
    void map();
    void unmap();
    void minimise();             // the ICCCM iconify request to the window manager
    void activate();             // _NET_ACTIVE_WINDOW as a pager sends it: raises the window
    void move_to(int x, int y);  // a configure request for the client's new origin

private:
    const DesktopSession& s_;
    uint32_t id_ = 0;
};

using testing::wait_until;

}  // namespace tirven::testing
