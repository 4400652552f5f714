#pragma once
// The desktop-wide hot keys of the shortcut table: grabbed for the whole desktop, turned into callbacks.
#include "platform/hotkeys.h"
#include "ui/shortcuts.h"

#include <QAbstractNativeEventFilter>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace tirven::ui {

class HotkeyFilter : public QAbstractNativeEventFilter {
public:
    using Callbacks = std::map<ShortcutId, std::function<void()>>;

    // Grabs, on the GUI thread, the table's desktop-wide keys that have a callback, and logs each of
    // them "hazır" or "alınamadı". Off X11 it grabs and logs nothing. Install it with
    // QCoreApplication::installNativeEventFilter.
    explicit HotkeyFilter(Callbacks callbacks);

    // A press of a grabbed key runs its callback from the event loop, once per press however long
    // the key is held. Grabbed keys never reach a window of ours, so a window shortcut of the
    // same keys does not run as well.
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

    // Ungrabs the keys.
    void release();

    const std::set<ShortcutId>& ok() const { return ok_; }

private:
    Callbacks callbacks_;
    std::set<ShortcutId> ok_;  // the keys whose grab succeeded
    std::unique_ptr<platform::HotKeys> keys_;
};

}  // namespace tirven::ui
