#pragma once
// The monitors of the X screen, from RandR through xcb.
#include <string>
#include <vector>

#include "engine/grabber.h"

namespace tirven::engine {

struct ScreenMonitor {
    Monitor area;      // physical desktop pixels
    std::string name;  // the RandR monitor name; empty for the whole screen
    bool operator==(const ScreenMonitor& o) const {
        return area.left == o.area.left && area.top == o.area.top && area.width == o.area.width && area.height == o.area.height &&
               name == o.name;
    }
};

// Entry 0 is the whole screen, entry 1 the primary monitor (the first when none is primary), then
// the other monitors in RandR's order. Without RandR 1.5 or without monitors, entries 0 and 1 are
// both the root window's geometry. Opens its own connection; throws CaptureError when no display
// can be opened.
std::vector<ScreenMonitor> list_monitors();

// "DP-1 1920x1080+0+0", or only the geometry when the monitor has no name.
std::string describe(const ScreenMonitor& m);

}  // namespace tirven::engine
