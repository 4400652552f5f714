#pragma once
// The LAN viewer server: the viewer page and the "/events" stream of viewer messages, over HTTP/1.0.
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "remote/viewer_message.h"

class QThread;

namespace tirven::remote {

inline constexpr int DEFAULT_PORT = 8765;
inline constexpr int QUEUE_CAPACITY = 50;  // messages waiting for one viewer; newer ones are dropped for it

// An eighth of either cap is kept for peers that hold none, so that a new viewer gets in while
// another device holds all it may.
struct ServerOptions {
    QHostAddress address = QHostAddress::AnyIPv4;              // every IPv4 interface: it is a LAN feature
    int max_connections = 256;                                 // open connections of any kind
    int max_streams = 128;                                     // open "/events" streams; more are told to retry later
    int max_connections_per_peer = 12;                         // from one address; more are closed at once
    int max_streams_per_peer = 4;                              // from one address; a newer one ends its oldest
    std::chrono::milliseconds header_timeout{10000};           // for the request head to arrive, from the accept
    std::chrono::milliseconds keepalive{15000};                // a ": ping" comment after this long without a message
    QString resolv_conf = QStringLiteral("/etc/resolv.conf");  // its search domains name this computer too
};

// `start` failed: the port is taken, not permitted or out of range; what() is a Turkish text.
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Hub;

// Every call comes from one thread (the GUI thread); the connections are served on a network thread of
// the object's own, which ends with it.
class RemoteServer {
public:
    explicit RemoteServer(int port = DEFAULT_PORT, ServerOptions options = {});
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Binds and listens; nothing when running. Throws StartError and stays stopped when it cannot.
    void start();
    // Closes the listening socket at once; open streams get nothing more and end at their next message
    // or keep-alive unless a start comes first. Nothing when stopped.
    void stop();
    // Makes the new last message and queues it to every open stream without waiting; an empty list
    // clears the viewers. While stopped it only replaces the last message.
    void push(const text::TranslatedSegments& segs);

    bool running() const { return running_; }
    int port() const { return port_; }
    // "http://<lan_ip>:<port>", also while stopped.
    QString address() const;
    // Open "/events" streams (page loads do not count).
    int client_count() const { return clients_; }

private:
    int port_;
    ServerOptions options_;
    bool running_ = false;
    std::atomic<int> clients_{0};
    std::unique_ptr<QThread> thread_;
    Hub* hub_;  // lives on thread_
};

// This computer's IPv4 address on its default route; "127.0.0.1" when there is none.
QString lan_ip();

}  // namespace tirven::remote
