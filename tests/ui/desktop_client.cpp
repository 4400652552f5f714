/*
 * Acts on the X display over an xcb connection of its own, so the tests can inspect and disturb
 * windows from outside Qt. Requests are only queued on the connection; the queries flush them by
 * waiting for a reply, and the other public calls end with sync(). Pointer input goes through
 * XTest, with a motion queued before each button event to set where it lands. Replies are
 * allocated by xcb and freed here after use.
 */
#include "desktop_client.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace tirven::testing {

DesktopClient::DesktopClient() : c_(xcb_connect(nullptr, nullptr)) {
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c_)) throw std::runtime_error("no X display");
    // Points into the connection's setup data, so it is valid only until the disconnect.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
}

DesktopClient::~DesktopClient() {
    xcb_disconnect(c_);
}

void DesktopClient::sync() {
    // The server handles one connection's requests in order, so this reply proves that the earlier
    // ones were processed. The reply itself is not needed.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

xcb_window_t DesktopClient::focus() {
    auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t w = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return w;
}

void DesktopClient::set_focus(xcb_window_t w) {
    // Should the window stop being viewable, the focus reverts to the pointer root.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    sync();
}

bool DesktopClient::viewable(xcb_window_t w) {
    auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool on = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return on;
}

bool DesktopClient::above(xcb_window_t upper, xcb_window_t lower) {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // Copied because the children lie inside the reply, which is freed next.
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree));  // bottom to top
    std::free(tree);
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    // A window that isn't a direct child of the root, such as one reparented into a frame, isn't
    // found and gives false.
    return u != order.end() && l != order.end() && u > l;
}

xcb_window_t DesktopClient::make_window(const QRect& r) {
    const xcb_window_t w = xcb_generate_id(c_);
    const uint32_t values[] = {screen_->black_pixel};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(c_, w);
    sync();
    return w;
}

void DesktopClient::move_pointer(QPoint to) {
    // Only queued; the caller's sync() sends it.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, int16_t(to.x()), int16_t(to.y()), 0);
}

void DesktopClient::click(QPoint at, int button) {
    move_pointer(at);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void DesktopClient::drag(QPoint from, QPoint to, int button) {
    move_pointer(from);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The stop halfway gives the target motion while the button is held: from (0, 0) to (100, 40)
    // it passes (50, 20).
    move_pointer((from + to) / 2);
    move_pointer(to);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

}  // namespace tirven::testing
