#pragma once
// The top-level windows of an X screen in stacking order, and which of them are ours: one of our
// windows itself, or the frame that a window manager put around it.
#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tirven::engine {

struct TopWindow {
    xcb_window_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle, border included, in root pixels
    uint8_t depth = 0;
    bool viewable = false;  // mapped, and so on the screen
    bool drawn = false;     // an input-output window: it has pixels
};

// The children of `root`, lowest first; a window that went away while it was asked about is left
// out. None when the server does not answer the listing.
std::optional<std::vector<TopWindow>> list_top_windows(xcb_connection_t* c, xcb_window_t root);

// Finds the top-level window of each of our windows, remembering it while it stays on the screen.
class OwnTops {
public:
    // The ids among `tops` that are, or hold, one of `ours`.
    std::set<xcb_window_t> find(xcb_connection_t* c, xcb_window_t root, const std::vector<TopWindow>& tops,
                                const std::vector<uint32_t>& ours);

private:
    std::map<uint32_t, xcb_window_t> top_of_;  // our window -> its top-level window when last found
};

}  // namespace tirven::engine
