#include "support/openbox_session.h"

#include "platform/xcb_reply.h"
#include "support/x11_queries.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tirven::testing {
namespace {

// Asks for any type and at most one 32-bit unit, since only existence matters: a missing property
// is answered with type None, while an empty one still has its type. A failed request counts as
// absent.
bool has_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a) {
    const auto r = platform::reply(xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_ATOM_ANY, 0, 1), nullptr));
    return r && r->type != XCB_ATOM_NONE;
}

xcb_window_t root_of(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

}  // namespace

// The event goes to clients that selected substructure events on the root, as a window manager
// does. Format 32 leaves room for five values, so `data` must hold no more; those not given stay
// zero.
void send_to_root(xcb_connection_t* c, xcb_window_t w, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = type;
    int i = 0;
    for (uint32_t d : data) e.data.data32[i++] = d;
    xcb_send_event(c, 0, root_of(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

DesktopSession::DesktopSession(bool window_manager, int width, int height)
    : xvfb_(width, height), scope_(xvfb_.display().c_str()) {
    // A null name makes xcb read DISPLAY, so scope_ has to be set up first; openbox, started
    // below, inherits the same variable.
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) throw std::runtime_error("no connection to " + display());
    if (!window_manager) return;
    wm_.emplace(std::vector<std::string>{"openbox", "--sm-disable"});
    // Openbox is ready once it manages a window: a probe that appears in its client list.
    const xcb_atom_t list = atom("_NET_CLIENT_LIST_STACKING");
    if (!wait_until([&] { return has_property(c_, root_of(c_), list); })) throw std::runtime_error("openbox did not start");
    StandInWindow probe(*this, QRect(0, 0, 10, 10), "probe");
    const auto managed = [&] {
        const auto r = platform::reply(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_of(c_), list, XCB_ATOM_WINDOW, 0, 1024), nullptr));
        // The value's length is in bytes, 4 for each window id. Without a reply the range is
        // empty, and the probe counts as unmanaged.
        const auto* ids = r ? static_cast<const uint32_t*>(xcb_get_property_value(r.get())) : nullptr;
        const int n = r ? xcb_get_property_value_length(r.get()) / 4 : 0;
        return std::find(ids, ids + n, probe.id()) != ids + n;
    };
    // A map during openbox's start-up can go unmanaged: map the probe again until it is managed.
    for (int attempt = 0; attempt < 20 && !managed(); ++attempt) {
        // Changes nothing on the first round, when the probe has not been mapped yet; later it
        // makes the next map a fresh request.
        xcb_unmap_window(c_, probe.id());
        probe.map();
        wait_until(managed, std::chrono::seconds(1));
    }
    if (!managed()) throw std::runtime_error("openbox manages no window");
}

DesktopSession::~DesktopSession() {
    // Openbox is ended and reaped while its display still runs. The members then go in reverse
    // order of declaration, so the X server outlasts both the connection and the DISPLAY setting.
    wm_.reset();
    xcb_disconnect(c_);
}

xcb_atom_t DesktopSession::atom(const char* name) const {
    return intern_atom(c_, name);
}

StandInWindow::StandInWindow(const DesktopSession& s, const QRect& area, const std::string& title, TitleKind kind,
                             const std::string& instance_and_class)
    : s_(s) {
    xcb_connection_t* c = s.connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    id_ = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    // The window starts unmapped: its title, class and hints are in place before map() can bring
    // it to the window manager's notice. TitleKind::None sets neither of the two title properties.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen->root, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                      static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    if (kind == TitleKind::Utf8)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, s.atom("_NET_WM_NAME"), s.atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(title.size()), title.data());
    if (kind == TitleKind::Latin1)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(title.size()), title.data());
    // A NUL separates instance and class inside the string, so the length must come from size(): 7
    // + 1 + 7 = 15 bytes for the default.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(instance_and_class.size()), instance_and_class.data());
    // WM_NORMAL_HINTS: user position and size, static gravity (the client area stays where asked).
    uint32_t hints[18] = {};
    // The flags say which fields count: 1 for the position, 2 for the size and 512 for the gravity
    // in hints[17], where 10 is static.
    hints[0] = 1 | 2 | 512;
    hints[1] = static_cast<uint32_t>(area.x());
    hints[2] = static_cast<uint32_t>(area.y());
    hints[3] = static_cast<uint32_t>(area.width());
    hints[4] = static_cast<uint32_t>(area.height());
    hints[17] = 10;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(c);
}

StandInWindow::~StandInWindow() {
    xcb_destroy_window(s_.connection(), id_);
    xcb_flush(s_.connection());
}

void StandInWindow::map() {
    xcb_map_window(s_.connection(), id_);
    xcb_flush(s_.connection());
}

void StandInWindow::unmap() {
    xcb_unmap_window(s_.connection(), id_);
    // ICCCM withdrawal: a synthetic UnmapNotify to the root tells the window manager.
    xcb_unmap_notify_event_t e{};
    e.response_type = XCB_UNMAP_NOTIFY;
    e.event = root_of(s_.connection());
    e.window = id_;
    // A window that is already iconified is not mapped, so unmapping it again produces no real
    // event; this one still reaches the window manager.
    xcb_send_event(s_.connection(), 0, e.event, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(s_.connection());
}

void StandInWindow::minimise() {
    // In ICCCM, state 3 is IconicState.
    send_to_root(s_.connection(), id_, s_.atom("WM_CHANGE_STATE"), {3});
}

void StandInWindow::activate() {
    // Source 2 marks the request as a pager's; the last value names no currently active window of
    // the sender.
    send_to_root(s_.connection(), id_, s_.atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0});
}

void StandInWindow::move_to(int x, int y) {
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    // With a window manager running, the request for a managed window is redirected to it, and
    // static gravity makes x and y the client area's origin, not the frame's.
    xcb_configure_window(s_.connection(), id_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(s_.connection());
}

}  // namespace tirven::testing
