#pragma once
#include "platform/platform.h"

#include <memory>

namespace tirven::platform {

// The X11 desktop through Qt's own xcb connection; GUI thread only.
class X11Platform : public Platform {
public:
    X11Platform();
    ~X11Platform() override;

    bool exclude_from_capture(QWindow* window) override;
    bool captures_own_windows() override { return true; }
    void style_layer(QWindow* window, bool topmost) override;
    void bring_topmost(QWindow* window) override;
    bool compositing_active() override;

private:
    struct Ewmh;
    Ewmh* ewmh();  // interned on first use; none when that failed
    std::unique_ptr<Ewmh> ewmh_;
    bool ewmh_failed_ = false;
    bool capture_logged_ = false;
};

}  // namespace tirven::platform
