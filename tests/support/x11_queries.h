#pragma once
// What several tests ask the X server: an atom by name and the window manager's client list.
#include <xcb/xcb.h>

#include <vector>

namespace tirven::testing {

// The atom of `name`; XCB_ATOM_NONE when the server gives none.
xcb_atom_t intern_atom(xcb_connection_t* c, const char* name);

// The windows in `root`'s _NET_CLIENT_LIST; empty without a window manager.
std::vector<xcb_window_t> client_list(xcb_connection_t* c, xcb_window_t root);

}  // namespace tirven::testing
