/*
 * Inspects and drives an X display over its own xcb connection. Queries block for the server's
 * reply and turn a missing one into an empty, false or fallback result. Calls that change
 * something queue their requests and end with sync(), so the server has processed them on return.
 * Windows made here stay in a list until they are destroyed, and presses on them collect in a
 * second list, which is filled only when presses() asks for a count.
 */
#include "support/x11_client.h"

#include "platform/xcb_reply.h"
#include "support/x11_queries.h"

#include <xcb/shape.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tirven::testing {

using platform::reply;

X11Client::X11Client() {
    c_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error must be asked for
    // before the setup data is read.
    if (xcb_connection_has_error(c_)) throw std::runtime_error("no X display");
    // Takes the first screen of the display, whatever screen number DISPLAY names.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen_->root;
}

X11Client::~X11Client() {
    for (auto& [w, colour] : windows_) xcb_destroy_window(c_, w);
    xcb_disconnect(c_);
}

void X11Client::sync() {
    // The server handles one connection's requests in order, so this reply, itself of no interest,
    // shows that the earlier requests are done. Waiting for it also flushes what xcb still
    // buffers.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

xcb_atom_t X11Client::atom(const char* name) {
    return intern_atom(c_, name);
}

static std::vector<QRect> shape_rects(xcb_connection_t* c, xcb_window_t w, xcb_shape_kind_t kind) {
    auto r = reply(xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, kind), nullptr));
    std::vector<QRect> out;
    // A failed query looks the same to the caller as a shape without rectangles.
    if (!r) return out;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.get()); ++i)
        out.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return out;
}

std::vector<QRect> X11Client::input_shape(xcb_window_t w) {
    return shape_rects(c_, w, XCB_SHAPE_SK_INPUT);
}
std::vector<QRect> X11Client::bounding_shape(xcb_window_t w) {
    return shape_rects(c_, w, XCB_SHAPE_SK_BOUNDING);
}

std::vector<std::string> X11Client::net_wm_state(xcb_window_t w) {
    auto r = reply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr));
    std::vector<std::string> names;
    // A window without the property still gets a reply, but of format 0, and ends here with an
    // empty list.
    if (!r || r->format != 32) return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // The length counts bytes and an atom takes four: 8 bytes are two states.
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) {
        auto n = reply(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atoms[i]), nullptr));
        // The name in the reply has no terminating zero, so its length must be passed along.
        if (n) names.emplace_back(xcb_get_atom_name_name(n.get()), xcb_get_atom_name_name_length(n.get()));
    }
    // The order of states in the property carries no meaning; sorting lets a test compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<xcb_window_t> X11Client::client_list() {
    return testing::client_list(c_, root_);
}

bool X11Client::override_redirect(xcb_window_t w) {
    auto r = reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
    return r && r->override_redirect;
}

bool X11Client::viewable(xcb_window_t w) {
    auto r = reply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
    // Viewable is more than mapped: every ancestor must be mapped too, so a window inside an
    // unmapped frame gives false.
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t X11Client::focus() {
    auto r = reply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return r ? r->focus : XCB_NONE;
}

bool X11Client::can_grab_keyboard() {
    auto r = reply(xcb_grab_keyboard_reply(
        c_, xcb_grab_keyboard(c_, 1, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    // Sent whatever the result was, since an ungrab has no effect for a client that holds no grab.
    // The sync() after it ensures that the keyboard is free again before the caller goes on.
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    sync();
    return ok;
}

xcb_window_t X11Client::top_level(xcb_window_t w) {
    while (true) {
        auto r = reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        // Climbs until the parent is the root: for a window in a frame, the second pass returns
        // the frame. The root itself has no parent and is returned as it is, as is the last window
        // reached when a query fails.
        if (!r || r->parent == root_ || r->parent == XCB_NONE) return w;
        w = r->parent;
    }
}

std::vector<xcb_window_t> X11Client::stacking() {
    auto r = reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    std::vector<xcb_window_t> out;
    if (!r) return out;
    const xcb_window_t* ch = xcb_query_tree_children(r.get());
    out.assign(ch, ch + xcb_query_tree_children_length(r.get()));
    return out;
}

bool X11Client::above(xcb_window_t upper, xcb_window_t lower) {
    const auto order = stacking();
    const auto u = std::find(order.begin(), order.end(), top_level(upper));
    const auto l = std::find(order.begin(), order.end(), top_level(lower));
    // A later position means higher in the stack. Two windows in the same frame share one
    // position, so neither is above the other, and a window that is not found gives false.
    return u != order.end() && l != order.end() && u > l;
}

QColor X11Client::pixel(int x, int y) {
    auto r = reply(
        xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr));
    if (!r) return {};
    const uint8_t* d = xcb_get_image_data(r.get());
    // The pixel's bytes are read as blue, green, red: 30 20 10 in hex become QColor(0x10, 0x20,
    // 0x30). A point outside the root gives no reply and thus an invalid colour.
    return QColor(d[2], d[1], d[0]);
}

void X11Client::click(int x, int y, int button) {
    // Button events carry no position of their own and go to wherever the pointer is, so the
    // motion must come first.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11Client::drag(QPoint from, QPoint to, int button) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(from.x()), int16_t(from.y()), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The pointer jumps to the end in a single motion with the button held; no points between are
    // reported.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(to.x()), int16_t(to.y()), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11Client::raise(xcb_window_t w) {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    // Stacking is relative to siblings, so the child of the root has to be raised; raising `w`
    // inside its frame would not lift it above other programs.
    xcb_configure_window(c_, top_level(w), XCB_CONFIG_WINDOW_STACK_MODE, above);
    sync();
}

void X11Client::key(unsigned keysym, bool ctrl) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym);
    xcb_keycode_t* ctrl_codes = xcb_key_symbols_get_keycode(syms, 0xffe3);  // Control_L
    // The list of keycodes ends with 0, and a keysym that the keyboard map lacks sends nothing.
    // Shift is not pressed, so the keysym of a capital letter types the small one.
    if (codes && codes[0]) {
        if (ctrl) xcb_test_fake_input(c_, XCB_KEY_PRESS, ctrl_codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (ctrl) xcb_test_fake_input(c_, XCB_KEY_RELEASE, ctrl_codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    std::free(codes);
    std::free(ctrl_codes);
    xcb_key_symbols_free(syms);
    sync();
}

xcb_window_t X11Client::make_window(const QRect& r, QColor colour, bool override_redirect) {
    const xcb_window_t w = xcb_generate_id(c_);
    // Packs red into the high byte, as a 24-bit TrueColor visual expects: QColor(16, 32, 48)
    // becomes 0x102030.
    const uint32_t pixel = (uint32_t(colour.red()) << 16) | (uint32_t(colour.green()) << 8) | uint32_t(colour.blue());
    // The values must stand in the order of their mask bits, not in that of the flags in the call.
    const uint32_t values[] = {pixel, override_redirect ? 1u : 0u,
                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, w);
    windows_.emplace_back(w, colour.rgb());
    sync();
    return w;
}

void X11Client::destroy_window(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    // Forgets the id so that the destructor does not destroy it again. Presses already recorded
    // for it remain in pressed_.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](auto& p) { return p.first == w; }), windows_.end());
    sync();
}

void X11Client::request_fullscreen_and_focus(xcb_window_t w) {
    xcb_ewmh_connection_t e;
    if (!xcb_ewmh_init_atoms_replies(&e, xcb_ewmh_init_atoms(c_, &e), nullptr)) return;
    // Both requests are messages for the window manager. The final sync() shows that the X server
    // has them, not that the window manager has acted, so a test must still wait for the effect.
    xcb_ewmh_request_change_wm_state(&e, 0, w, XCB_EWMH_WM_STATE_ADD, e._NET_WM_STATE_FULLSCREEN, XCB_NONE,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_ewmh_request_change_active_window(&e, 0, w, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_NONE);
    xcb_ewmh_connection_wipe(&e);
    sync();
}

void X11Client::pump() {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
        // The top bit marks events that a client sent itself; masking it off counts them like the
        // others. Events of other kinds are dropped.
        if ((ev->response_type & 0x7f) == XCB_BUTTON_PRESS)
            pressed_.push_back(reinterpret_cast<xcb_button_press_event_t*>(ev)->event);
        std::free(ev);
    }
}

int X11Client::presses(xcb_window_t w) {
    // The round trip brings presses that the server has already reported into xcb's queue, where
    // pump() can find them without blocking.
    sync();
    pump();
    return int(std::count(pressed_.begin(), pressed_.end(), w));
}

}  // namespace tirven::testing
