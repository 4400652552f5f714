#pragma once
// Operating-system services behind one interface: the X11 desktop, or nothing for offscreen runs.
#include <string_view>

class QWindow;

namespace tirven::platform {

class Platform {
public:
    virtual ~Platform() = default;

    // Keeps `window` out of screen captures from its next map on (call it before the window is
    // shown); false when the desktop cannot do that.
    virtual bool exclude_from_capture(QWindow* window) = 0;
    // True when this program's own windows show in its screen captures and cannot be kept out; it
    // can become true during a run, when reading the windows beneath ours fails.
    virtual bool captures_own_windows() = 0;

    // Marks `window` as a layer over the game: no taskbar or pager entry and, with `topmost`, the
    // "above" state. States are only added. A hidden window gets them before its next map; for a
    // shown one they are asked of the window manager.
    virtual void style_layer(QWindow* window, bool topmost) = 0;
    // Raises a shown `window` to the top of the stack without activating it; a hidden one is left alone.
    virtual void bring_topmost(QWindow* window) = 0;
    // True when a compositing manager runs, so that translucent pixels show the windows beneath.
    virtual bool compositing_active() = 0;
};

// The taskbar identity of the process: a Windows notion; here it is logged and ignored.
void set_app_id(std::string_view id);

// The implementation for the Qt platform in use ("xcb": X11; anything else: the do-nothing one).
Platform& current();

}  // namespace tirven::platform
