/*
 * Grabs the shortcut table's desktop-wide keys at construction and turns a matching native event
 * into a callback queued on the application's event loop. When the key backend is null,
 * construction, filtering and release all do nothing.
 */
#include "ui/hotkey_filter.h"

#include "config/log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

namespace tirven::ui {

HotkeyFilter::HotkeyFilter(Callbacks callbacks) : callbacks_(std::move(callbacks)), keys_(platform::HotKeys::for_application()) {
    if (!keys_) return;
    for (const Shortcut& key : SHORTCUTS) {
        // A global key without a callback is not grabbed, yet is still logged, as "alınamadı".
        if (!key.global) continue;
        if (callbacks_.count(key.id) && keys_->grab(static_cast<int>(key.id), *key.global)) ok_.insert(key.id);
        log::get("ui").info(std::string(key.shown) + " kısayolu " + (ok_.count(key.id) ? "hazır" : "alınamadı"));
    }
}

bool HotkeyFilter::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) {
    if (result) *result = 0;
    if (!keys_ || !message || event_type != QByteArrayLiteral("xcb_generic_event_t")) return false;
    const auto hit = keys_->match(static_cast<const xcb_generic_event_t*>(message));
    if (!hit) return false;
    if (hit->kind == platform::HotKeys::Kind::Fire) {
        const auto callback = callbacks_.find(static_cast<ShortcutId>(hit->id));
        // Never inside the filter: the callback may open windows or start a run.
        if (callback != callbacks_.end()) QTimer::singleShot(0, QCoreApplication::instance(), callback->second);
    }
    // Matched events of other kinds are consumed too, without running a callback.
    return true;
}

void HotkeyFilter::release() {
    if (keys_) keys_->release();
}

}  // namespace tirven::ui
