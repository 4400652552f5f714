/*
 * Asks the X server for its monitors and puts them in a fixed order. list_monitors() takes the
 * screen size first, adds the RandR monitors when the server is new enough, and falls back to the
 * whole screen otherwise; describe() turns an entry into a label.
 */
#include "engine/monitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "engine/x_display.h"

namespace tirven::engine {
namespace {

using platform::Reply;

bool has_monitor_list(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return false;
    Reply<xcb_randr_query_version_reply_t> v(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // Version 1.4 fails, 1.5 and 2.0 pass; a missing reply counts as no support.
    return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
}

std::string atom_name(xcb_connection_t* c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!r) return {};
    // The name in the reply is not null-terminated, so its length must be passed.
    return std::string(xcb_get_atom_name_name(r.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

}  // namespace

std::vector<ScreenMonitor> list_monitors() {
    xcb_screen_t* screen = nullptr;
    const platform::XcbConnection conn = connect_display(screen);
    const ScreenMonitor whole{{0, 0, screen->width_in_pixels, screen->height_in_pixels}, {}};

    std::vector<ScreenMonitor> primary, others;
    if (has_monitor_list(conn.get())) {
        // The final 1 asks for active monitors only.
        Reply<xcb_randr_get_monitors_reply_t> r(
            xcb_randr_get_monitors_reply(conn.get(), xcb_randr_get_monitors(conn.get(), screen->root, 1), nullptr));
        if (r) {
            for (auto m = xcb_randr_get_monitors_monitors_iterator(r.get()); m.rem; xcb_randr_monitor_info_next(&m)) {
                // Only the first monitor marked primary goes to the primary list; a second one
                // would join the others.
                ScreenMonitor s{{m.data->x, m.data->y, m.data->width, m.data->height}, atom_name(conn.get(), m.data->name)};
                (m.data->primary && primary.empty() ? primary : others).push_back(std::move(s));
            }
        }
    }
    std::vector<ScreenMonitor> out{whole};
    if (primary.empty() && others.empty()) {
        out.push_back(whole);
        return out;
    }
    out.insert(out.end(), primary.begin(), primary.end());
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

std::string describe(const ScreenMonitor& m) {
    // A negative offset brings its own minus sign: left -1920 and top 0 give "1920x1080-1920+0".
    std::string geometry = std::to_string(m.area.width) + "x" + std::to_string(m.area.height) + (m.area.left < 0 ? "" : "+") +
                           std::to_string(m.area.left) + (m.area.top < 0 ? "" : "+") + std::to_string(m.area.top);
    return m.name.empty() ? geometry : m.name + " " + geometry;
}

}  // namespace tirven::engine
