#pragma once
// A stand-in for the desktop portal's settings interface, served on its own thread.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QThread>

#include <memory>

namespace tirven::testing {

class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    enum class Answer { NestedVariant, SingleVariant, Text, Never };
    Answer answer = Answer::NestedVariant;
    uint value = 1;

public slots:
    QDBusVariant Read(const QString& ns, const QString& key);
};

// A private bus daemon, and the fake portal registered on it from a connection of its own.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }
    // Registers the fake under the portal's name; its settings may be changed before a call.
    FakePortalSettings& serve_portal();
    // A client connection to the bus.
    QDBusConnection client() const;

private:
    qint64 daemon_pid_ = 0;
    QString address_;
    QThread thread_;
    FakePortalSettings* portal_ = nullptr;
};

}  // namespace tirven::testing
