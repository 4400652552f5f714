// The monitor list of an X screen: the whole screen, the primary RandR monitor, the others; the
// root window where RandR is missing.
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstring>

#include "engine/monitors.h"
#include "platform/xcb_reply.h"
#include "support/x11_queries.h"
#include "support/xvfb_server.h"

using namespace tirven::engine;
using tirven::platform::reply;
using tirven::testing::DisplayScope;
using tirven::testing::XvfbServer;

namespace tirven::engine {
void PrintTo(const ScreenMonitor& m, std::ostream* os) {
    *os << '"' << describe(m) << '"';
}
}  // namespace tirven::engine

namespace {

// Adds a monitor without outputs: a part of the screen that RandR reports as a monitor. The request
// is sent by hand: xcb_randr_set_monitor of libxcb-randr 1.15 closes the connection instead.
void add_monitor(xcb_connection_t* c, const char* name, int x, int y, int w, int h, bool primary) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Monitor requests need the client to announce RandR 1.5 first.
    reply(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    const xcb_atom_t atom = tirven::testing::intern_atom(c, name);
    ASSERT_NE(atom, xcb_atom_t{XCB_ATOM_NONE});
    xcb_randr_monitor_info_t info{};
    info.name = atom;
    info.primary = primary;
    info.x = static_cast<int16_t>(x);
    info.y = static_cast<int16_t>(y);
    info.width = static_cast<uint16_t>(w);
    info.height = static_cast<uint16_t>(h);
    info.width_in_millimeters = static_cast<uint32_t>(w / 4);
    info.height_in_millimeters = static_cast<uint32_t>(h / 4);
    struct {
        uint8_t major, minor;
        uint16_t length;
        xcb_window_t window;
    } head{0, 0, 0, screen->root};
    iovec parts[4];
    parts[2] = {&head, sizeof head};
    parts[3] = {&info, sizeof info};
    xcb_protocol_request_t request{2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
    const xcb_void_cookie_t cookie{xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &request)};
    EXPECT_EQ(reply(xcb_request_check(c, cookie)), nullptr);
    EXPECT_EQ(xcb_connection_has_error(c), 0);
}

}  // namespace

TEST(Monitors, WholeScreenThenPrimaryThenTheOthers) {
    XvfbServer server(1600, 900);
    DisplayScope scope(server.display().c_str());
    // Held open all through: the server resets (forgetting the monitors) when its last client goes.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const ScreenMonitor whole{{0, 0, 1600, 900}, {}};
    EXPECT_EQ(list_monitors(), (std::vector<ScreenMonitor>{whole, {{0, 0, 1600, 900}, "screen"}}));

    add_monitor(c, "LEFT", 0, 0, 800, 900, false);
    add_monitor(c, "RIGHT", 800, 0, 800, 900, true);
    const auto list = list_monitors();
    xcb_disconnect(c);
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0], whole);
    EXPECT_EQ(list[1], (ScreenMonitor{{800, 0, 800, 900}, "RIGHT"}));
    EXPECT_NE(std::find(list.begin() + 2, list.end(), ScreenMonitor{{0, 0, 800, 900}, "LEFT"}), list.end());
    EXPECT_EQ(describe(list[1]), "RIGHT 800x900+800+0");
    EXPECT_EQ(describe(ScreenMonitor{{-1280, -10, 1280, 1024}, {}}), "1280x1024-1280-10");
}

TEST(Monitors, WithoutRandRTheRootWindow) {
    XvfbServer server(1280, 720, {"-extension", "RANDR"});
    DisplayScope scope(server.display().c_str());
    const ScreenMonitor root{{0, 0, 1280, 720}, {}};
    EXPECT_EQ(list_monitors(), (std::vector<ScreenMonitor>{root, root}));
}

TEST(Monitors, NoDisplayIsACaptureError) {
    DisplayScope scope(":9876");
    EXPECT_THROW(list_monitors(), CaptureError);
}
