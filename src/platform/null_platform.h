#pragma once
#include "platform/platform.h"

namespace tirven::platform {

// For offscreen runs: every service answers "not done" and makes no native call.
class NullPlatform : public Platform {
public:
    bool exclude_from_capture(QWindow*) override { return false; }
    bool captures_own_windows() override { return false; }  // nothing is captured offscreen
    void style_layer(QWindow*, bool) override {}
    void bring_topmost(QWindow*) override {}
    // Offscreen windows are composed by Qt itself.
    bool compositing_active() override { return true; }
};

}  // namespace tirven::platform
