#pragma once
// Global hot keys on X11: passive key grabs on the root window, in every lock-key variant, so that
// a combination reaches the program whichever window has the focus.
#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tirven::platform {

// Any of `keysyms` (both Enter keys, say) with exactly the X modifier mask `modifiers`;
// NumLock, CapsLock and ScrollLock do not count.
struct KeyCombo {
    std::vector<uint32_t> keysyms;
    uint16_t modifiers = 0;
};

class HotKeys {
public:
    // Grabs on the first screen's root window of `c`, a connection that the caller keeps open.
    explicit HotKeys(xcb_connection_t* c);
    ~HotKeys();  // releases
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // On the application's own X connection; nothing off the xcb platform.
    static std::unique_ptr<HotKeys> for_application();

    // Grabs `combo` under `id`; false, keeping none of its grabs, when the server refuses any
    // (another client holds it) or no key of the keyboard makes one of its keysyms.
    bool grab(int id, const KeyCombo& combo);
    // Ungrabs everything grabbed.
    void release();

    enum class Kind {
        Fire,     // a fresh press
        Repeat,   // the auto-repeat of a held key (a press while held, or a core release/press pair)
        Release,  // the end of a press that fired
    };
    struct Hit {
        int id;
        Kind kind;
    };
    // What a key event of the connection is for the grabbed combinations; nothing for any other event.
    std::optional<Hit> match(const xcb_generic_event_t* event);

private:
    struct Grab {
        int id;
        xcb_keycode_t code;
        uint16_t modifiers;
    };
    std::vector<uint16_t> lock_variants() const;
    const Grab* find(xcb_keycode_t code, uint16_t state) const;

    xcb_connection_t* c_;
    xcb_window_t root_;
    uint16_t num_lock_ = 0;                              // the modifier that carries NumLock; 0 when none does
    uint16_t scroll_lock_ = 0;                           // the same for ScrollLock
    std::vector<Grab> grabs_;                            // one per key code, with the modifiers the user holds
    std::map<xcb_keycode_t, int> held_;                  // pressed grabbed keys and their ids
    std::map<xcb_keycode_t, xcb_timestamp_t> released_;  // the time of each key's last release
};

}  // namespace tirven::platform
