#pragma once
// The global hot keys Ctrl+Enter and F10: grabbed for the whole desktop, turned into callbacks.
#include "platform/hotkeys.h"

#include <QAbstractNativeEventFilter>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace tirven::ui {

class HotkeyFilter : public QAbstractNativeEventFilter {
public:
    using Callbacks = std::map<int, std::function<void()>>;

    struct Key {
        int id;
        platform::KeyCombo combo;
        const char* display_name;
    };
    // 1: Ctrl with either Enter key; 2: F10.
    static const std::array<Key, 2> KEYS;

    // Grabs the keys whose id has a callback, on the GUI thread, and logs each key "hazır" or
    // "alınamadı". Off X11 it grabs and logs nothing. Install it with
    // QCoreApplication::installNativeEventFilter.
    explicit HotkeyFilter(Callbacks callbacks);

    // A press of a grabbed key runs its callback from the event loop, once per press however long
    // the key is held. Grabbed keys never reach a window of ours, so a window shortcut of the
    // same keys does not run as well.
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

    // Ungrabs the keys.
    void release();

    const std::set<int>& ok() const { return ok_; }

private:
    Callbacks callbacks_;
    std::set<int> ok_;  // the ids whose grab succeeded
    std::unique_ptr<platform::HotKeys> keys_;
};

}  // namespace tirven::ui
