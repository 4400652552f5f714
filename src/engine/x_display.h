#pragma once
// The connection to the X display that DISPLAY names, for the capture and the monitor list.
#include "platform/xcb_reply.h"

namespace tirven::engine {

// Connects and finds the default screen; throws CaptureError when no display opens or it has no
// such screen.
platform::XcbConnection connect_display(xcb_screen_t*& screen);

}  // namespace tirven::engine
