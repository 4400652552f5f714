#pragma once
// The desktop's colour-scheme preference from the XDG desktop portal's settings.
#include <QDBusConnection>

#include <optional>

namespace tirven::ui {

// How long start-up waits for the portal's answer; it runs on the GUI thread.
inline constexpr int PORTAL_TIMEOUT_MS = 500;

// org.freedesktop.appearance "color-scheme" from the portal on `bus` (0 no preference, 1 dark,
// 2 light); nothing on any error, a time-out or an answer that is not a number.
std::optional<unsigned> read_color_scheme(const QDBusConnection& bus, int timeout_ms = PORTAL_TIMEOUT_MS);

// The same on the session bus; nothing, without trying to connect, when the session has no bus.
std::optional<unsigned> read_color_scheme();

// Whether the environment names a session bus (DBUS_SESSION_BUS_ADDRESS, or the socket "bus" in
// XDG_RUNTIME_DIR). Without one, connecting could start a bus of its own through autolaunch.
bool session_bus_present();

}  // namespace tirven::ui
