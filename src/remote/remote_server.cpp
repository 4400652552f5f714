/*
 * Serves a viewer page and a live event stream over HTTP to peers on the local networks.
 * RemoteServer is the face for other threads and passes each task to a Hub on a thread of its own,
 * so sockets, timers and lists need no locks. A connection starts in Head and becomes either
 * Answered, which closes it after the reply, or Stream. For streams, push() queues events and
 * pump() writes them as the socket drains. Whichever way a connection finishes, end() takes it out
 * of the lists and counts.
 */
#include "remote/remote_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/constants.h"
#include "config/log.h"
#include "remote/http_request.h"
#include "remote/page.h"

namespace tirven::remote {

using Event = std::shared_ptr<const QByteArray>;

namespace {

const log::Logger& logger() {
    return log::get("remote");
}

// The "data: " prefix and the blank line frame one server-sent event. The bytes are immutable and
// shared, so all viewers' queues can point at one copy.
Event make_event(const std::string& json) {
    return std::make_shared<const QByteArray>(QByteArray("data: ") + QByteArray::fromStdString(json) + "\n\n");
}

QByteArray status_head(int code, const char* reason) {
    // The C locale gives the English day and month names an HTTP date needs, whatever the system
    // language.
    const QString date = QLocale::c().toString(QDateTime::currentDateTimeUtc(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
    return "HTTP/1.0 " + QByteArray::number(code) + ' ' + reason + "\r\nServer: " + config::APP_NAME + '/' + config::VERSION +
           "\r\nDate: " + date.toLatin1() + "\r\n";
}

QByteArray error_response(int code, const char* reason, bool with_body) {
    const QByteArray title = QByteArray::number(code) + ' ' + reason;
    const QByteArray body = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" +
                            title + "</h1></body></html>\n";
    // Content-Length states the body's size even when the body is left out, as a HEAD reply
    // reports what GET would send.
    return status_head(code, reason) +
           "Connection: close\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + (with_body ? body : QByteArray());
}

// There is no Content-Length: the body of a stream lasts until the connection closes.
const QByteArray STREAM_HEAD_FIELDS =
    "Content-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n";

QString peer_text(const QHostAddress& a) {
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : a.toString();
}

}  // namespace

// One accepted connection: its request head, then a page, an error or a stream.
struct Connection : QObject {
    enum class State { Head, Answered, Stream };
    QTcpSocket* socket = nullptr;
    QByteArray head;
    State state = State::Head;
    // Runs from acceptance until the request head is complete, and ends the connection if that
    // takes too long.
    QTimer deadline;
    QTimer keepalive;
    std::deque<Event> queue;  // messages not yet handed to the socket
    QString peer;
    // Makes end() harmless to repeat: the abort inside it can raise signals whose handlers call
    // end() again.
    bool ended = false;
};

// What one peer address holds.
struct PeerUse {
    // A stream is counted here too, so a peer's entry lasts as long as any of its streams.
    int connections = 0;
    int streams = 0;
};

class Hub : public QObject {
public:
    // last_ begins as a message without segments, so a viewer who connects before the first push
    // still receives an event.
    Hub(ServerOptions options, std::atomic<int>& clients)
        : options_(std::move(options)), clients_(clients), last_(make_event(viewer_message_json({}, std::nullopt))) {}

    // Empty when listening, else the reason in Turkish.
    QString listen(quint16 port);
    void close_listener();
    void push(const Event& event);
    void shut_down();

private:
    void accept_pending();
    void read_head(Connection* c);
    void answer(Connection* c, const HttpRequest& r);
    void open_stream(Connection* c);
    void pump(Connection* c);
    void ping(Connection* c);
    void end(Connection* c);
    void guarded(Connection* c, void (Hub::*step)(Connection*));
    bool allowed(const QHostAddress& peer);
    bool take_slot(const QString& peer);
    bool stream_room(Connection* c);

    ServerOptions options_;
    // Refers to the counter in RemoteServer, changed here on the hub's thread; the Hub must not
    // outlive it.
    std::atomic<int>& clients_;
    QTcpServer* listener_ = nullptr;
    // Every accepted connection until end(), streams included. The Hub owns them as their QObject
    // parent.
    std::vector<Connection*> connections_;
    std::vector<Connection*> streams_;  // in the order they opened
    std::unordered_map<QString, PeerUse> peers_;
    Event last_;
    QString machine_ = QHostInfo::localHostName();
    QStringList domains_;
    std::vector<Subnet> subnets_;
    QElapsedTimer subnets_age_;
    std::unordered_set<QString> refused_;  // peers already logged as refused
};

QString Hub::listen(quint16 port) {
    // The unique_ptr deletes the server on the failure returns; after success the Hub holds it
    // through listener_ and as its parent.
    auto server = std::make_unique<QTcpServer>(this);
    server->setMaxPendingConnections(options_.max_connections);
    if (!server->listen(options_.address, port)) {
        const auto error = server->serverError();
        const QString p = QString::number(port);
        if (error == QAbstractSocket::AddressInUseError) return "port " + p + " başka bir programda kullanımda";
        if (error == QAbstractSocket::SocketAccessError) return "port " + p + " için izin yok";
        return "port " + p + " açılamadı: " + server->errorString();
    }
    listener_ = server.release();
    QObject::connect(listener_, &QTcpServer::newConnection, this, [this] { accept_pending(); });
    QFile resolv(options_.resolv_conf);
    // An unreadable file gives an empty list, and Host names are then matched without search
    // domains. The file is read again at every listen().
    domains_ = resolv.open(QIODevice::ReadOnly) ? search_domains(resolv.read(65536)) : QStringList();
    subnets_ = local_subnets();
    subnets_age_.start();
    return {};
}

// The networks may have changed since they were read (a new Wi-Fi, a VPN): a peer outside them
// has them read again, at most every few seconds.
bool Hub::allowed(const QHostAddress& peer) {
    if (peer_allowed(peer, subnets_)) return true;
    // The age limit keeps a run of refused peers from listing the interfaces each time: one
    // arriving two seconds after a refresh is judged by the networks already known.
    if (subnets_age_.elapsed() < 5000) return false;
    subnets_ = local_subnets();
    subnets_age_.start();
    return peer_allowed(peer, subnets_);
}

// Room for one more connection of `peer`: its own cap, and the last eighth of all only for a peer
// that holds none.
bool Hub::take_slot(const QString& peer) {
    const int total = static_cast<int>(connections_.size());
    const auto it = peers_.find(peer);
    const int held = it == peers_.end() ? 0 : it->second.connections;
    // With 64 connections allowed, 56 are shared: at a total of 56 a peer that holds one is
    // refused, while a newcomer is accepted up to 64. Below a limit of 8 the division gives no
    // reserve.
    const int shared = options_.max_connections - options_.max_connections / 8;
    if (total >= options_.max_connections || held >= options_.max_connections_per_peer || (held > 0 && total >= shared))
        return false;
    // The slot is counted here and given back in end(), so a caller who gets true must create the
    // connection.
    ++peers_[peer].connections;
    return true;
}

// Open streams are left alone. The null listener_ tells push() and ping() to end them.
void Hub::close_listener() {
    if (!listener_) return;
    listener_->close();
    delete listener_;
    listener_ = nullptr;
}

void Hub::accept_pending() {
    // One newConnection signal may stand for several waiting sockets, hence the loop.
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        const QString peer = peer_text(socket->peerAddress());
        const bool foreign = !allowed(socket->peerAddress());
        // The order matters: a foreign peer short-circuits the test and takes no slot that would
        // have to be given back.
        if (foreign || !take_slot(peer)) {
            // insert() reports true for a peer not yet in the set, so repeated attempts are not
            // logged until the set is cleared.
            if (foreign && refused_.insert(peer).second) {
                logger().warning("uzak ekran: yerel ağ dışından bağlantı reddedildi: " + peer);
                if (refused_.size() > 1024) refused_.clear();  // a bounded memory of them
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* c = new Connection;
        c->setParent(this);
        // The Hub owns the connection and the connection owns its socket, so deleting c releases
        // both socket and timers.
        socket->setParent(c);
        c->socket = socket;
        c->peer = peer;
        connections_.push_back(c);
        c->deadline.setSingleShot(true);
        c->keepalive.setSingleShot(true);
        QObject::connect(&c->deadline, &QTimer::timeout, c, [this, c] { end(c); });
        QObject::connect(&c->keepalive, &QTimer::timeout, c, [this, c] { guarded(c, &Hub::ping); });
        QObject::connect(socket, &QTcpSocket::readyRead, c, [this, c] { guarded(c, &Hub::read_head); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, c, [this, c] { guarded(c, &Hub::pump); });
        // A lost connection may raise both this signal and errorOccurred; the first to arrive does
        // the work in end().
        QObject::connect(socket, &QTcpSocket::disconnected, c, [this, c] { end(c); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, c, [this, c] { end(c); });
        // A new socket has buffered nothing yet: its first bytes come through readyRead.
        c->deadline.start(options_.header_timeout);
    }
}

// Keeps an exception from passing through Qt's event loop, which does not support that. The
// failure costs this one connection and leaves the others running.
void Hub::guarded(Connection* c, void (Hub::*step)(Connection*)) {
    try {
        (this->*step)(c);
    } catch (...) {
        logger().exception("uzak ekran bağlantısında hata: " + c->peer);
        end(c);
    }
}

void Hub::read_head(Connection* c) {
    if (c->state != Connection::State::Head) {
        c->socket->readAll();  // a viewer says nothing more that matters
        return;
    }
    // A head may arrive in pieces. The parser sees all of them at each read, and its size limits
    // stop the gathering.
    c->head += c->socket->readAll();
    const ParseResult r = parse_request(c->head);
    if (r.status == ParseStatus::Incomplete) return;
    c->deadline.stop();
    // Set before the reply, so bytes that arrive while the connection closes are discarded above
    // and not parsed as a second request.
    c->state = Connection::State::Answered;
    // The parsed request holds its own byte arrays, so the raw head can go before answer() uses
    // it.
    c->head.clear();
    switch (r.status) {
    case ParseStatus::Complete: answer(c, r.request); return;
    case ParseStatus::LineTooLong: c->socket->write(error_response(414, "URI Too Long", true)); break;
    case ParseStatus::HeadersTooLarge: c->socket->write(error_response(431, "Request Header Fields Too Large", true)); break;
    case ParseStatus::VersionNotSupported: c->socket->write(error_response(505, "HTTP Version Not Supported", true)); break;
    default: c->socket->write(error_response(400, "Bad Request", true)); break;
    }
    // Unlike abort(), this lets the written reply drain first; the disconnected signal then leads
    // to end().
    c->socket->disconnectFromHost();
}

// HEAD is answered as GET is, without the body.
void Hub::answer(Connection* c, const HttpRequest& r) {
    const bool head = r.method == "HEAD";
    // The method is judged first, then Host, then the target. A request without a Host header
    // passes the second test.
    if (r.method != "GET" && !head) {
        c->socket->write(error_response(501, "Not Implemented", true));
    } else if (r.has_host && !host_allowed(r.host, machine_, domains_)) {
        c->socket->write(error_response(403, "Forbidden", !head));
    } else if (r.target == "/events" && head) {
        // HEAD gets the header fields of the stream without taking up a stream place.
        c->socket->write(status_head(200, "OK") + STREAM_HEAD_FIELDS);
    } else if (r.target == "/events") {
        open_stream(c);
        // Returns past the disconnect below, since an accepted stream stays open and a refused one
        // has been closed by open_stream().
        return;
    } else {
        const QByteArray page(PAGE);
        c->socket->write(status_head(200, "OK") + "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                         QByteArray::number(page.size()) + "\r\n\r\n" + (head ? QByteArray() : page));
    }
    c->socket->disconnectFromHost();
}

// A peer at its own cap gives up its oldest stream, most likely one its device left behind; the
// last eighth of all streams is for peers that hold none.
bool Hub::stream_room(Connection* c) {
    // Looked up afresh at each use because end() may lower the count. The entry survives that, as
    // c itself is still counted among the peer's connections.
    const auto held = [this, c] { return peers_[c->peer].streams; };
    if (held() >= options_.max_streams_per_peer) {
        // streams_ is in opening order, so the first match is the peer's oldest.
        const auto oldest = std::find_if(streams_.begin(), streams_.end(), [c](Connection* s) { return s->peer == c->peer; });
        if (oldest != streams_.end()) end(*oldest);
    }
    // Counted after the possible end() above, so the freed place is included. With 16 streams
    // allowed, a peer that still holds one is refused from 14 on, a peer with none from 16.
    const int total = static_cast<int>(streams_.size());
    return total < options_.max_streams && (held() == 0 || total < options_.max_streams - options_.max_streams / 8);
}

void Hub::open_stream(Connection* c) {
    if (!stream_room(c)) {
        // A stream that ends at once with a retry interval: the browser tries again later by itself.
        c->socket->write(status_head(200, "OK") + STREAM_HEAD_FIELDS + "retry: 10000\n\n");
        c->socket->disconnectFromHost();
        return;
    }
    // The state must change before pump() is called, which ignores connections that are not
    // streams.
    c->state = Connection::State::Stream;
    c->socket->write(status_head(200, "OK") + STREAM_HEAD_FIELDS);
    streams_.push_back(c);
    ++peers_[c->peer].streams;
    ++clients_;
    logger().info("uzak ekran bağlandı: " + c->peer);
    // A new viewer starts with the latest message instead of waiting for the next. While the head
    // is still in the socket's buffer pump() writes nothing, and bytesWritten calls it again.
    c->queue.push_back(last_);
    pump(c);
}

void Hub::pump(Connection* c) {
    if (c->state != Connection::State::Stream) return;
    // Waiting for an empty socket buffer keeps a slow viewer's backlog in c->queue, where push()
    // can limit it, instead of letting it grow inside the socket.
    while (!c->queue.empty() && c->socket->bytesToWrite() == 0) {
        const Event e = c->queue.front();
        // Taken off before the write, so that a pump() entered through signals from the flush
        // cannot send the same event again.
        c->queue.pop_front();
        c->socket->write(*e);
        c->socket->flush();
        // Restarts a running timer, so a ping follows a pause without events.
        c->keepalive.start(options_.keepalive);
    }
}

void Hub::ping(Connection* c) {
    if (!listener_) {  // stopped and no start since
        end(c);
        return;
    }
    // A line that starts with a colon is a comment in an event stream: the browser ignores it, but
    // it keeps traffic on a quiet connection.
    c->socket->write(": ping\n\n");
    c->socket->flush();
    c->keepalive.start(options_.keepalive);
}

void Hub::push(const Event& event) {
    // Stored even when nobody is watching, for the streams opened later.
    last_ = event;
    const auto streams = streams_;  // end() edits the list
    // Pointers in the copy stay valid even after end(), as deleteLater() puts the deletion off
    // until control is back in the event loop.
    for (Connection* c : streams) {
        if (!listener_) {
            end(c);
        } else if (static_cast<int>(c->queue.size()) < QUEUE_CAPACITY) {
            // A viewer whose queue is full misses this event, while those already waiting keep
            // their order.
            c->queue.push_back(event);
            guarded(c, &Hub::pump);
        }
    }
}

void Hub::end(Connection* c) {
    if (c->ended) return;
    c->ended = true;
    c->deadline.stop();
    c->keepalive.stop();
    // This reference is valid until the erase below, which must therefore come after the last use
    // of it.
    PeerUse& use = peers_[c->peer];
    if (const auto it = std::find(streams_.begin(), streams_.end(), c); it != streams_.end()) {
        streams_.erase(it);
        --use.streams;
        --clients_;
        logger().info("uzak ekran ayrıldı: " + c->peer);
    }
    if (--use.connections <= 0) peers_.erase(c->peer);
    // The find is not checked: the ended flag lets each connection through once, so it is still in
    // the list here.
    connections_.erase(std::find(connections_.begin(), connections_.end(), c));
    // The bookkeeping is complete by now, so a disconnected signal raised by the abort meets the
    // ended flag and returns.
    c->socket->abort();
    // end() can run inside a signal of the socket or a timer that c owns, so c must not be deleted
    // on the spot.
    c->deleteLater();
}

void Hub::shut_down() {
    close_listener();
    // Iterates over a copy, because end() removes entries from connections_.
    const auto all = connections_;
    for (Connection* c : all) end(c);
}

RemoteServer::RemoteServer(int port, ServerOptions options)
    : port_(port), options_(std::move(options)), thread_(std::make_unique<QThread>()), hub_(new Hub(options_, clients_)) {
    thread_->setObjectName("remote");
    // A QObject can move to another thread only without a parent, so the Hub has none and is
    // deleted by hand in the destructor.
    hub_->moveToThread(thread_.get());
    thread_->start();
}

RemoteServer::~RemoteServer() {
    // Sockets and timers must be closed on the thread they live on, and the blocking call makes
    // sure that is done before the thread quits. From the hub's own thread it would deadlock.
    QMetaObject::invokeMethod(
        hub_, [this] { hub_->shut_down(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();  // the finished thread has run its deferred deletions
    delete hub_;
}

void RemoteServer::start() {
    if (running_) return;
    if (port_ < 1 || port_ > 65535)
        throw StartError("uzak ekran portu geçersiz: " + std::to_string(port_) + " (1 ile 65535 arası olmalı)");
    QString error;
    // Blocking lets the lambda write to the local error and gives start() the outcome. running_ is
    // set after success, so a failed start can be repeated.
    QMetaObject::invokeMethod(
        hub_, [&] { error = hub_->listen(static_cast<quint16>(port_)); }, Qt::BlockingQueuedConnection);
    if (!error.isEmpty()) throw StartError(error.toStdString());
    running_ = true;
    logger().info("uzak ekran sunucusu: " + address());
}

// Closes the listener and leaves open streams to end at their next ping or push. If start() comes
// first, they carry on.
void RemoteServer::stop() {
    if (!running_) return;
    running_ = false;
    QMetaObject::invokeMethod(
        hub_, [this] { hub_->close_listener(); }, Qt::BlockingQueuedConnection);
}

void RemoteServer::push(const text::TranslatedSegments& segs) {
    // The message is built on the caller's thread and the queued call holds the finished bytes, so
    // the caller neither waits for the network nor has to keep segs alive.
    const Event event = make_event(
        viewer_message_json(segs, std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()));
    QMetaObject::invokeMethod(
        hub_, [hub = hub_, event] { hub->push(event); }, Qt::QueuedConnection);
}

QString RemoteServer::address() const {
    return "http://" + lan_ip() + ":" + QString::number(port_);
}

QString lan_ip() {
    QString ip = "127.0.0.1";
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ip;
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(1);
    inet_pton(AF_INET, "10.255.255.255", &probe.sin_addr);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // A UDP connect sends nothing: it only picks the local address of the route.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&probe), sizeof probe) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) ip = text;
    }
    ::close(fd);
    return ip;
}

}  // namespace tirven::remote
