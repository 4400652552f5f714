/*
 * Lists the children of the root window with their geometry and state, and works out which of them
 * belong to a given set of window ids. OwnTops::find takes the list as what is on the screen now,
 * and asks the server only about windows that neither the list nor its memory can place.
 */
#include "engine/top_windows.h"

#include "platform/xcb_reply.h"

#include <algorithm>

namespace tirven::engine {
namespace {

using platform::reply;

constexpr int MAX_NESTING = 8;  // window managers put a client at most a few frames deep

// The child of `root` that holds `w`, or none when `w` is gone.
xcb_window_t top_level_of(xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
    // Climbs one parent per round trip. A client inside one frame takes two: the first answer
    // names the frame, the second names root as the frame's parent, and the frame is returned.
    for (int depth = 0; depth < MAX_NESTING; ++depth) {
        const auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree) return XCB_NONE;
        if (tree->parent == root) return w;
        if (tree->parent == XCB_NONE) return XCB_NONE;
        w = tree->parent;
    }
    return XCB_NONE;
}

}  // namespace

std::optional<std::vector<TopWindow>> list_top_windows(xcb_connection_t* c, xcb_window_t root) {
    const auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* ids = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    // All requests first, then all replies: one round trip.
    std::vector<xcb_get_window_attributes_cookie_t> attributes(n);
    std::vector<xcb_get_geometry_cookie_t> geometry(n);
    for (int i = 0; i < n; ++i) {
        attributes[i] = xcb_get_window_attributes(c, ids[i]);
        geometry[i] = xcb_get_geometry(c, ids[i]);
    }
    std::vector<TopWindow> tops;
    tops.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Both replies are fetched before either is tested, so no reply stays queued in the
        // connection for a window that is skipped.
        const auto a = reply(xcb_get_window_attributes_reply(c, attributes[i], nullptr));
        const auto g = reply(xcb_get_geometry_reply(c, geometry[i], nullptr));
        if (!a || !g) continue;
        TopWindow t;
        t.id = ids[i];
        t.x = g->x;
        t.y = g->y;
        // X reports the size without the border: width 100 with a border of 2 covers 104 pixels.
        t.width = g->width + 2 * g->border_width;
        t.height = g->height + 2 * g->border_width;
        t.depth = g->depth;
        t.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        t.drawn = a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        tops.push_back(t);
    }
    return tops;
}

std::set<xcb_window_t> OwnTops::find(xcb_connection_t* c, xcb_window_t root, const std::vector<TopWindow>& tops,
                                     const std::vector<uint32_t>& ours) {
    std::set<xcb_window_t> present;
    for (const TopWindow& t : tops) present.insert(t.id);
    // Forgets windows that are no longer ours, so the map does not grow and a reused id cannot
    // find an old entry.
    std::erase_if(top_of_, [&](const auto& e) { return std::find(ours.begin(), ours.end(), e.first) == ours.end(); });
    std::set<xcb_window_t> found;
    for (const uint32_t w : ours) {
        if (present.contains(w)) {
            found.insert(w);
            continue;
        }
        const auto known = top_of_.find(w);
        if (known != top_of_.end() && present.contains(known->second)) {
            found.insert(known->second);
            continue;
        }
        // Framed since it was last seen (or never seen): ask the server once.
        const xcb_window_t top = top_level_of(c, root, w);
        if (top != XCB_NONE && present.contains(top)) {
            top_of_[w] = top;
            found.insert(top);
        } else {
            // A stale frame id must not stay, or a later window with that id would pass for ours.
            top_of_.erase(w);
        }
    }
    return found;
}

}  // namespace tirven::engine
