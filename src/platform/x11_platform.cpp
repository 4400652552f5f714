/*
 * Registers Qt windows with the capture exclusion list, sets their EWMH states and restacks them,
 * all over the xcb connection Qt already holds. style_layer and compositing_active share the atoms
 * that ewmh() interns; exclude_from_capture and captures_own_windows share the CaptureExclusion
 * singleton. Both lazy checks remember failure as well as success, so an absent extension or a
 * failed atom request is dealt with once per object.
 */
#include "platform/x11_platform.h"

#include "config/log.h"
#include "platform/capture_exclusion.h"
#include "platform/xcb_reply.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tirven::platform {

// The wipe frees what xcb_ewmh allocated inside c. On a zeroed c it finds nothing to free, so
// ewmh() can reset c after a failed init and still let the destructor run.
struct X11Platform::Ewmh {
    xcb_ewmh_connection_t c{};
    int screen = 0;  // number of the default screen, for the root-window requests
    ~Ewmh() { xcb_ewmh_connection_wipe(&c); }
};

// Window pixmaps came with version 0.2 of the extension.
bool composite_usable(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
    if (!ext || !ext->present) return false;
    // The request names 0.4 as the highest version this client knows. A reply of 0.1 gives false,
    // 1.0 passes through its major number, and no reply counts as unusable.
    const auto version = reply(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

X11Platform::X11Platform() = default;
X11Platform::~X11Platform() = default;

X11Platform::Ewmh* X11Platform::ewmh() {
    // After a failure ewmh_ is still null, so later calls return null here without another round
    // trip or warning.
    if (ewmh_ || ewmh_failed_) return ewmh_.get();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    auto e = std::make_unique<Ewmh>();
    if (!x11 || !xcb_ewmh_init_atoms_replies(&e->c, xcb_ewmh_init_atoms(x11->connection(), &e->c), nullptr)) {
        // init_atoms_replies frees what it allocated when it fails.
        e->c = {};
        ewmh_failed_ = true;
        log::get("platform").warning("X11 pencere yöneticisi atomları alınamadı; katman durumları ayarlanmayacak");
        return nullptr;
    }
    char* host = nullptr;
    int display = 0;
    // A null name makes xcb read DISPLAY: ":0.1" gives screen 1. The host string is allocated by
    // the call and belongs to this function.
    if (xcb_parse_display(nullptr, &host, &display, &e->screen)) std::free(host);
    e->screen = std::clamp(e->screen, 0, std::max(0, e->c.nb_screens - 1));
    ewmh_ = std::move(e);
    return ewmh_.get();
}

bool X11Platform::exclude_from_capture(QWindow* window) {
    if (!window) return false;
    const auto id = static_cast<uint32_t>(window->winId());
    CaptureExclusion::instance().add(id);
    // The connection is made once per window, however often the window is excluded. The id is
    // captured by value because a QWindow being destroyed can no longer be asked for it; the
    // pointer serves as a key.
    if (!registered_.contains(window)) {
        registered_.insert(window);
        QObject::connect(window, &QObject::destroyed, qGuiApp, [this, window, id] {
            registered_.erase(window);
            CaptureExclusion::instance().remove(id);
        });
    }
    return !captures_own_windows();
}

bool X11Platform::captures_own_windows() {
    CaptureExclusion& list = CaptureExclusion::instance();
    if (!composite_checked_) {
        composite_checked_ = true;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !composite_usable(x11->connection())) list.give_up("X Composite eklentisi yok");
    }
    return !list.working();
}

void X11Platform::style_layer(QWindow* window, bool topmost) {
    Ewmh* found = ewmh();
    if (!found) return;
    Ewmh& e = *found;
    const auto id = static_cast<xcb_window_t>(window->winId());
    std::vector<xcb_atom_t> wanted{e.c._NET_WM_STATE_SKIP_TASKBAR, e.c._NET_WM_STATE_SKIP_PAGER};
    if (topmost) wanted.push_back(e.c._NET_WM_STATE_ABOVE);
    // One state message carries at most two atoms. With topmost the three wanted atoms take two
    // messages, the second holding ABOVE and XCB_NONE.
    if (window->isVisible()) {
        // A window manager reads the property only at the map; later changes are its to make.
        for (std::size_t i = 0; i < wanted.size(); i += 2)
            xcb_ewmh_request_change_wm_state(&e.c, e.screen, id, XCB_EWMH_WM_STATE_ADD, wanted[i],
                                             i + 1 < wanted.size() ? wanted[i + 1] : XCB_NONE,
                                             XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    } else {
        // Qt merges its own states into this property when it maps the window.
        std::vector<xcb_atom_t> states;
        xcb_ewmh_get_atoms_reply_t reply;
        // Setting the property replaces it whole, so the states already there are copied first,
        // before the wipe frees the reply's memory.
        if (xcb_ewmh_get_wm_state_reply(&e.c, xcb_ewmh_get_wm_state(&e.c, id), &reply, nullptr)) {
            states.assign(reply.atoms, reply.atoms + reply.atoms_len);
            xcb_ewmh_get_atoms_reply_wipe(&reply);
        }
        // Adding just the absent atoms keeps a repeated call from growing the property with
        // duplicates.
        for (xcb_atom_t a : wanted)
            if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
        xcb_ewmh_set_wm_state(&e.c, id, static_cast<uint32_t>(states.size()), states.data());
    }
    // xcb buffers requests, and without a flush these could wait until something else sends them.
    xcb_flush(e.c.connection);
}

void X11Platform::bring_topmost(QWindow* window) {
    // A restack only: no focus request, no move, no resize.
    if (!window->isVisible()) return;
    window->raise();
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
}

bool X11Platform::compositing_active() {
    Ewmh* e = ewmh();
    xcb_window_t owner = XCB_NONE;
    // A compositor owns the screen's _NET_WM_CM_Sn selection. Failed atoms or a failed reply count
    // as no compositing.
    if (!e || !xcb_ewmh_get_wm_cm_owner_reply(&e->c, xcb_ewmh_get_wm_cm_owner(&e->c, e->screen), &owner, nullptr)) return false;
    return owner != XCB_NONE;
}

}  // namespace tirven::platform
