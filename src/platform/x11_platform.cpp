#include "platform/x11_platform.h"

namespace tirven::platform {

bool X11Platform::exclude_from_capture(QWindow*) {
    // X11 has no per-window capture exclusion: any client can read the whole root window.
    return false;
}

}  // namespace tirven::platform
