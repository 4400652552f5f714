/*
 * Runs a throwaway session bus and puts on it an object that answers the colour-scheme setting in
 * the reply shape a test picks. The bus must be up before the portal is served or a client
 * connects, as both use the address its daemon printed. Portal and client have separate named
 * connections, and the portal answers on its own thread, so a test may block on a call.
 */
#include "fake_portal.h"

#include <signal.h>
#include <QDBusError>
#include <QProcess>
#include <stdexcept>

namespace tirven::testing {

QDBusVariant FakePortalSettings::Read(const QString& ns, const QString& key) {
    if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
        return {};
    }
    // The shapes differ in nesting: a variant inside a variant, a single one, or a string where a
    // number is expected. With Never the caller waits until its own timeout.
    switch (answer) {
    case Answer::NestedVariant: return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))));
    case Answer::SingleVariant: return QDBusVariant(QVariant::fromValue(value));
    case Answer::Text: return QDBusVariant(QVariant::fromValue(QDBusVariant(QStringLiteral("dark"))));
    case Answer::Never:
        setDelayedReply(true);  // and no reply is ever sent
        return {};
    }
    return {};
}

PrivateBus::PrivateBus() {
    QProcess daemon;
    daemon.setProgram(QStringLiteral("dbus-daemon"));
    daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                         QStringLiteral("--print-pid=1")});
    daemon.start();
    // With --fork the started process exits once the daemon runs in the background, so waiting for
    // its end is waiting for the bus to be ready. The daemon outlives the QProcess, hence the pid
    // kept for the destructor.
    if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0) throw std::runtime_error("dbus-daemon did not start");
    const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 2) throw std::runtime_error("dbus-daemon printed no address");
    address_ = lines[0].trimmed();
    daemon_pid_ = lines[1].trimmed().toLongLong();
    thread_.start();
}

PrivateBus::~PrivateBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-client"));
    // The thread must have ended before the portal object living on it is deleted from here.
    thread_.quit();
    thread_.wait();
    delete portal_;
    if (daemon_pid_ > 0) ::kill(static_cast<pid_t>(daemon_pid_), SIGTERM);
}

FakePortalSettings& PrivateBus::serve_portal() {
    QDBusConnection server = QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal"));
    if (!server.isConnected()) throw std::runtime_error("no connection to the private bus");
    portal_ = new FakePortalSettings;
    portal_->moveToThread(&thread_);  // answers while the test's thread waits for the reply
    server.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_, QDBusConnection::ExportAllSlots);
    if (!server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        throw std::runtime_error("portal name not taken");
    return *portal_;
}

QDBusConnection PrivateBus::client() const {
    return QDBusConnection::connectToBus(address_, QStringLiteral("fake-client"));
}

}  // namespace tirven::testing
