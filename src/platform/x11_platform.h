#pragma once
#include "platform/platform.h"

namespace tirven::platform {

class X11Platform : public Platform {
public:
    bool exclude_from_capture(QWindow* window) override;
};

}  // namespace tirven::platform
