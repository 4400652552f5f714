/*
 * Opens the X display and walks the list of its screens to the default one, counting down from the
 * number that xcb_connect reports.
 */
#include "engine/x_display.h"

#include <string>

#include "engine/grabber.h"

namespace tirven::engine {

platform::XcbConnection connect_display(xcb_screen_t*& screen) {
    int number = 0;
    platform::XcbConnection c(xcb_connect(nullptr, &number));
    if (int err = xcb_connection_has_error(c.get())) {
        const char* display = std::getenv("DISPLAY");
        throw CaptureError("X ekranına bağlanılamadı (DISPLAY=" + std::string(display ? display : "") + ", hata " +
                           std::to_string(err) + ")");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (; it.rem && number > 0; --number) xcb_screen_next(&it);
    if (!it.rem) throw CaptureError("X ekranı bulunamadı");
    // Points into the connection's own setup data, so it is valid only while the returned
    // connection lives.
    screen = it.data;
    return c;
}

}  // namespace tirven::engine
