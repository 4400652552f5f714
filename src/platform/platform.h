#pragma once
// Operating-system services behind one interface: the X11 desktop, or nothing for offscreen runs.
#include <string_view>

class QWindow;

namespace tirven::platform {

class Platform {
public:
    virtual ~Platform() = default;

    // Keeps `window` out of screen captures; false when the desktop cannot do that.
    virtual bool exclude_from_capture(QWindow* window) = 0;
};

// The taskbar identity of the process: a Windows notion; here it is logged and ignored.
void set_app_id(std::string_view id);

// The implementation for the Qt platform in use ("xcb": X11; anything else: the do-nothing one).
Platform& current();

}  // namespace tirven::platform
