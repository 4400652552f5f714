#include "platform/top_level_windows.h"

#include "platform/xcb_reply.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tirven::platform {
namespace {

constexpr std::uint32_t ICCCM_ICONIC_STATE = 3;

class Connection {
public:
    explicit Connection(const char* display) : own_(xcb_connect(display, nullptr)) {}

    bool ok() const { return xcb_connection_has_error(get()) == 0; }
    xcb_connection_t* get() const { return own_.get(); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(get())).data->root; }

    xcb_atom_t atom(std::string_view name) const {
        auto r = reply(
            xcb_intern_atom_reply(get(), xcb_intern_atom(get(), 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
        return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The property's raw value and type; nothing when the window has no such property.
    struct Property {
        xcb_atom_t type = XCB_ATOM_NONE;
        uint8_t format = 0;
        std::string bytes;
    };
    std::optional<Property> property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type = XCB_ATOM_ANY) const {
        if (name == XCB_ATOM_NONE) return std::nullopt;
        auto r = reply(xcb_get_property_reply(get(), xcb_get_property(get(), 0, w, name, type, 0, 1 << 20), nullptr));
        if (!r || r->type == XCB_ATOM_NONE) return std::nullopt;
        const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        return Property{r->type, r->format, std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())))};
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t name) const {
        std::vector<std::uint32_t> out;
        if (auto p = property(w, name); p && p->format == 32) {
            out.resize(p->bytes.size() / 4);
            std::copy_n(p->bytes.data(), out.size() * 4, reinterpret_cast<char*>(out.data()));
        }
        return out;
    }

private:
    XcbConnection own_;
};

struct Atoms {
    explicit Atoms(const Connection& c)
        : client_list_stacking(c.atom("_NET_CLIENT_LIST_STACKING")),
          wm_state(c.atom("WM_STATE")),
          net_wm_state(c.atom("_NET_WM_STATE")),
          hidden(c.atom("_NET_WM_STATE_HIDDEN")),
          net_wm_name(c.atom("_NET_WM_NAME")),
          utf8_string(c.atom("UTF8_STRING")) {}
    xcb_atom_t client_list_stacking, wm_state, net_wm_state, hidden, net_wm_name, utf8_string;
};

// Bottom to top, as X stacks the root's children.
std::vector<xcb_window_t> root_children(const Connection& c, xcb_window_t parent) {
    auto r = reply(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), parent), nullptr));
    if (!r) return {};
    const xcb_window_t* kids = xcb_query_tree_children(r.get());
    return {kids, kids + xcb_query_tree_children_length(r.get())};
}

// Clients bottom to top without an EWMH list: WM_STATE marks a managed client, on a root child or,
// under a reparenting window manager, on a child of its frame.
std::vector<xcb_window_t> clients_by_wm_state(const Connection& c, const Atoms& a) {
    std::vector<xcb_window_t> clients;
    const auto tops = root_children(c, c.root());
    for (xcb_window_t top : tops) {
        if (c.property(top, a.wm_state)) {
            clients.push_back(top);
            continue;
        }
        for (xcb_window_t child : root_children(c, top))
            if (c.property(child, a.wm_state)) {
                clients.push_back(child);
                break;
            }
    }
    if (!clients.empty()) return clients;
    // No window manager: every ordinary mapped top-level window is a client.
    for (xcb_window_t top : tops) {
        auto attr = reply(xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), top), nullptr));
        if (attr && !attr->override_redirect) clients.push_back(top);
    }
    return clients;
}

bool minimised(const Connection& c, const Atoms& a, xcb_window_t w) {
    const auto states = c.cardinals(w, a.net_wm_state);
    if (std::find(states.begin(), states.end(), a.hidden) != states.end()) return true;
    const auto wm_state = c.cardinals(w, a.wm_state);
    return !wm_state.empty() && wm_state.front() == ICCCM_ICONIC_STATE;
}

QString title(const Connection& c, const Atoms& a, xcb_window_t w) {
    if (auto p = c.property(w, a.net_wm_name, a.utf8_string); p && !p->bytes.empty())
        return QString::fromUtf8(p->bytes.data(), static_cast<qsizetype>(p->bytes.size()));
    if (auto p = c.property(w, XCB_ATOM_WM_NAME)) {
        const auto size = static_cast<qsizetype>(p->bytes.size());
        return p->type == a.utf8_string ? QString::fromUtf8(p->bytes.data(), size) : QString::fromLatin1(p->bytes.data(), size);
    }
    return {};
}

void read_class(const Connection& c, xcb_window_t w, TopLevelWindow& out) {
    auto p = c.property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!p) return;
    const std::string& b = p->bytes;
    const auto nul = b.find('\0');
    out.instance = QString::fromLatin1(b.substr(0, nul));
    if (nul != std::string::npos) out.wm_class = QString::fromLatin1(b.substr(nul + 1, b.find('\0', nul + 1) - nul - 1));
}

std::optional<QRect> client_area(const Connection& c, xcb_window_t w, xcb_window_t root) {
    auto geo = reply(xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), w), nullptr));
    auto at = reply(xcb_translate_coordinates_reply(c.get(), xcb_translate_coordinates(c.get(), w, root, 0, 0), nullptr));
    if (!geo || !at) return std::nullopt;
    return QRect(at->dst_x, at->dst_y, geo->width, geo->height);
}

}  // namespace

std::vector<TopLevelWindow> top_level_windows(const char* display) {
    Connection c(display);
    if (!c.ok()) return {};
    const Atoms a(c);
    std::vector<xcb_window_t> stack;
    if (c.property(c.root(), a.client_list_stacking)) {
        for (std::uint32_t w : c.cardinals(c.root(), a.client_list_stacking)) stack.push_back(w);
    } else {
        stack = clients_by_wm_state(c, a);
    }
    std::vector<TopLevelWindow> out;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const xcb_window_t w = *it;
        auto attr = reply(xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), w), nullptr));
        if (!attr || attr->map_state != XCB_MAP_STATE_VIEWABLE || minimised(c, a, w)) continue;
        const auto area = client_area(c, w, c.root());
        if (!area) continue;  // closed meanwhile
        TopLevelWindow info{w, title(c, a, w), {}, {}, *area};
        read_class(c, w, info);
        out.push_back(std::move(info));
    }
    return out;
}

}  // namespace tirven::platform
