#pragma once
#include "platform/platform.h"

#include <memory>
#include <set>

struct xcb_connection_t;

namespace tirven::platform {

// True when `c`'s display has the X Composite extension with window pixmaps (version 0.2 on).
bool composite_usable(xcb_connection_t* c);

// The X11 desktop through Qt's own xcb connection; GUI thread only.
class X11Platform : public Platform {
public:
    X11Platform();
    ~X11Platform() override;

    bool exclude_from_capture(QWindow* window) override;
    bool captures_own_windows() override;
    void style_layer(QWindow* window, bool topmost) override;
    void bring_topmost(QWindow* window) override;
    bool compositing_active() override;

private:
    struct Ewmh;
    Ewmh* ewmh();  // interned on first use; none when that failed
    std::unique_ptr<Ewmh> ewmh_;
    bool ewmh_failed_ = false;
    bool composite_checked_ = false;
    std::set<QWindow*> registered_;  // windows whose end takes them off the capture exclusion list
};

}  // namespace tirven::platform
