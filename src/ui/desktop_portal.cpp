/*
 * Asks the desktop's settings portal for the colour scheme with one blocking D-Bus call, bounded
 * by the timeout. The overload without a bus looks at the environment before it opens the session
 * connection; the other turns each failed step into an empty result.
 */
#include "ui/desktop_portal.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QVariant>

namespace tirven::ui {

namespace {

// The portal wraps the value in a variant, and older portals in a second one.
QVariant unwrap(QVariant v) {
    // The type is tested on each turn, so a plain value passes through unchanged. An answer still
    // wrapped after three turns fails the number test in read_color_scheme.
    for (int depth = 0; depth < 3 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

}  // namespace

std::optional<unsigned> read_color_scheme(const QDBusConnection& bus, int timeout_ms) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeout_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    const QVariant value = unwrap(reply.arguments().front());
    const auto type = value.metaType().id();
    // Tested before converting, since toUInt would also accept a string such as "1".
    if (type != QMetaType::UInt && type != QMetaType::Int) return std::nullopt;
    bool ok = false;
    const uint n = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<unsigned> read_color_scheme() {
    if (!session_bus_present()) return std::nullopt;
    // sessionBus() is what connects, so the test above has to come first.
    return read_color_scheme(QDBusConnection::sessionBus());
}

bool session_bus_present() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

}  // namespace tirven::ui
