#pragma once
// Replies, errors and connections of xcb: replies and errors freed with free() as xcb asks,
// connections closed with xcb_disconnect().
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tirven::platform {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Owns a reply or error handed over by xcb (null when none came).
template <class T>
Reply<T> reply(T* r) {
    return Reply<T>(r);
}

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A round trip: the server has handled every request sent on `c` before it returns.
inline void round_trip(xcb_connection_t* c) {
    reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace tirven::platform
