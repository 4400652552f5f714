#pragma once
#include "platform/platform.h"

namespace tirven::platform {

// For offscreen runs: every service answers "not done".
class NullPlatform : public Platform {
public:
    bool exclude_from_capture(QWindow*) override { return false; }
};

}  // namespace tirven::platform
