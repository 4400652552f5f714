/*
 * Grabs key combinations on the X root window and turns key events back into the ids they were
 * grabbed under. grab asks for each keycode under the lock states of lock_variants, and find
 * strips those lock bits again, so both must agree on the same masks. match uses held_ and
 * released_ to tell a first press from auto-repeat. The destructor still talks to the server, so
 * the connection must outlive the object.
 */
#include "platform/hotkeys.h"

#include "platform/xcb_reply.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <algorithm>

namespace tirven::platform {

namespace {

// The modifier mask that `keysym`'s key sits on, from the server's modifier mapping; 0 when none.
uint16_t modifier_of(xcb_connection_t* c, xcb_key_symbols_t* syms, xcb_keysym_t keysym) {
    const auto codes = reply(xcb_key_symbols_get_keycode(syms, keysym));
    if (!codes) return 0;
    uint16_t mask = 0;
    if (const auto map = reply(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr))) {
        const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(map.get());
        const int per = map->keycodes_per_modifier;
        // The table has eight rows of `per` keycodes, one row per modifier. With 4 per row, row 4
        // (Mod2) covers entries 16 to 19 and yields the mask 0x10.
        for (int mod = 0; mod < 8 && !mask; ++mod)
            for (int k = 0; k < per; ++k)
                for (const xcb_keycode_t* code = codes.get(); *code != XCB_NO_SYMBOL; ++code)
                    if (table[mod * per + k] == *code) mask = static_cast<uint16_t>(1u << mod);
    }
    return mask;
}

constexpr uint16_t CORE_MODIFIERS = 0xFF;  // Shift … Mod5; the rest are mouse buttons

}  // namespace

HotKeys::HotKeys(xcb_connection_t* c) : c_(c), root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) {
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c_);
    // Read once and kept, so release ungrabs the very masks that grab requested.
    num_lock_ = modifier_of(c_, syms, XK_Num_Lock);
    scroll_lock_ = modifier_of(c_, syms, XK_Scroll_Lock);
    xcb_key_symbols_free(syms);
}

HotKeys::~HotKeys() {
    release();
}

std::unique_ptr<HotKeys> HotKeys::for_application() {
    // Null when Qt runs on another platform than X11, for example Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    return std::make_unique<HotKeys>(x11->connection());
}

// A grab matches the modifier state exactly, so a combination held with Num Lock on needs a grab
// of its own. With Num Lock on 0x10 and no Scroll Lock key, the eight combinations shrink to 0,
// 0x02, 0x10 and 0x12.
std::vector<uint16_t> HotKeys::lock_variants() const {
    std::vector<uint16_t> out;
    for (uint16_t num : {uint16_t(0), num_lock_})
        for (uint16_t caps : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK)})
            for (uint16_t scroll : {uint16_t(0), scroll_lock_}) out.push_back(num | caps | scroll);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool HotKeys::grab(int id, const KeyCombo& combo) {
    std::vector<xcb_keycode_t> codes;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c_);
    for (const uint32_t keysym : combo.keysyms) {
        if (const auto found = reply(xcb_key_symbols_get_keycode(syms, keysym))) {
            for (const xcb_keycode_t* code = found.get(); *code != XCB_NO_SYMBOL; ++code)
                if (std::find(codes.begin(), codes.end(), *code) == codes.end()) codes.push_back(*code);
        }
    }
    xcb_key_symbols_free(syms);
    // The current keyboard layout has no key for the combination; nothing has been requested yet.
    if (codes.empty()) return false;

    // The requests all go out before the first check, which saves waiting for the server on each
    // one. Two keycodes with four lock states make eight requests.
    std::vector<xcb_void_cookie_t> cookies;
    std::vector<std::pair<xcb_keycode_t, uint16_t>> requested;
    for (const xcb_keycode_t code : codes)
        for (const uint16_t locks : lock_variants()) {
            const auto mods = static_cast<uint16_t>(combo.modifiers | locks);
            // owner_events false: the events always come to us, reported on the root window.
            cookies.push_back(xcb_grab_key_checked(c_, 0, root_, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            requested.emplace_back(code, mods);
        }
    bool all = true;
    // A result here is an error, such as a combination another client holds. The loop goes on
    // after a failure so that no cookie is left unchecked.
    for (const auto cookie : cookies)
        if (reply(xcb_request_check(c_, cookie))) all = false;
    // All or nothing: a hotkey that worked only with Num Lock off would be confusing, so the
    // successful grabs are undone too.
    if (!all) {
        // Ungrabbing a combination another client holds leaves that client's grab alone.
        for (const auto& [code, mods] : requested) xcb_ungrab_key(c_, code, root_, mods);
        round_trip(c_);
        return false;
    }
    // Stored without the lock bits, the form that find compares with.
    for (const xcb_keycode_t code : codes) grabs_.push_back({id, code, combo.modifiers});
    return true;
}

void HotKeys::release() {
    for (const Grab& g : grabs_)
        for (const uint16_t locks : lock_variants())
            xcb_ungrab_key(c_, g.code, root_, static_cast<uint16_t>(g.modifiers | locks));
    // A round trip: the server has handled the ungrabs before another client asks for the keys.
    if (!grabs_.empty()) round_trip(c_);
    grabs_.clear();
    held_.clear();
}

const HotKeys::Grab* HotKeys::find(xcb_keycode_t code, uint16_t state) const {
    const auto ignored = static_cast<uint16_t>(num_lock_ | scroll_lock_ | XCB_MOD_MASK_LOCK);
    // Control with Num Lock arrives as 0x14 and is looked up as 0x04. Held mouse buttons sit above
    // 0xFF and are dropped as well.
    const auto mods = static_cast<uint16_t>(state & CORE_MODIFIERS & ~ignored);
    for (const Grab& g : grabs_)
        if (g.code == code && g.modifiers == mods) return &g;
    return nullptr;
}

std::optional<HotKeys::Hit> HotKeys::match(const xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client.
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return std::nullopt;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
        // Looked up by keycode alone, since the modifiers may have been let go before the key.
        const auto held = held_.find(key->detail);
        if (held == held_.end()) return std::nullopt;
        const Hit hit{held->second, Kind::Release};
        held_.erase(held);
        released_[key->detail] = key->time;
        return hit;
    }
    const Grab* g = find(key->detail, key->state);
    if (!g) return std::nullopt;
    // Held: a repeat under detectable auto-repeat. Released at this very time: the core
    // protocol's auto-repeat, which sends a release and a press together.
    const auto last = released_.find(key->detail);
    // A release and a press both at time 5000 give Release, then Repeat; a press at 5080 is a new
    // Fire.
    const bool repeat = held_.count(key->detail) || (last != released_.end() && last->second == key->time);
    held_[key->detail] = g->id;
    return Hit{g->id, repeat ? Kind::Repeat : Kind::Fire};
}

}  // namespace tirven::platform
