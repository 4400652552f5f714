#pragma once
// Where the desktop cannot keep our own windows out of screen captures (X11), the GUI thread
// publishes what of them is on the screen, and each scan leaves out what lies under them: text
// under an overlay or the panel is dropped like the subtitle strip, and text under a popup counts
// as the text that the popup covers.
#include "watcher/geometry.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tirven::watcher {

class OwnWindows {
public:
    struct Snapshot {
        std::vector<Box> windows;  // overlays, the panel
        std::vector<Box> popups;   // the drawn popup boxes
    };

    // The rectangles of one window (named by its owner, as "overlay"), in physical desktop pixels;
    // empty when it is hidden.
    void set_window(const std::string& name, std::vector<Box> rects);
    // The popup boxes drawn now, in physical desktop pixels.
    void set_popups(std::vector<Box> boxes);
    Snapshot snapshot() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Box>> windows_;
    std::vector<Box> popups_;
};

}  // namespace tirven::watcher
