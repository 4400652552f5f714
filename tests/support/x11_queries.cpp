/*
 * Looks up atoms and reads the list of managed windows from a property of the root.
 */
#include "support/x11_queries.h"

#include "platform/xcb_reply.h"

#include <cstring>

namespace tirven::testing {

xcb_atom_t intern_atom(xcb_connection_t* c, const char* name) {
    // The 0 makes the server create an unknown name, so the lookup also works before another
    // program has used it.
    const auto r = platform::reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<xcb_window_t> client_list(xcb_connection_t* c, xcb_window_t root) {
    const auto r = platform::reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, intern_atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!r || r->format != 32) return {};
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 12 bytes hold three ids.
    return {ids, ids + xcb_get_property_value_length(r.get()) / 4};
}

}  // namespace tirven::testing
