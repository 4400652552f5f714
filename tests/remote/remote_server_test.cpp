// The LAN viewer server on 127.0.0.1: page, stream, limits, stop and start, many viewers.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "remote/loopback_client.h"
#include "remote/loopback_server.h"
#include "remote/page.h"
#include "remote/remote_server.h"
#include "support/log_capture.h"
#include "support/wait.h"

namespace tirven::remote {
namespace {

using testing::free_loopback_port;
using testing::loopback;
using testing::LoopbackClient;

// A started server on a loopback port of its own. The port is declared before the server because
// members are initialised in that order and the server is built from it.
struct Served {
    explicit Served(ServerOptions o = {}) : port(free_loopback_port()), server(port, loopback(o)) { server.start(); }
    int port;
    RemoteServer server;
};

// Keeps the blank line that ends the head, so a caller can check which header comes last. Without
// a blank line the whole text counts as head, and body_of() gives an empty string.
std::string head_of(const std::string& response) {
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? response : response.substr(0, end + 4);
}
std::string body_of(const std::string& response) {
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// The "data: " events of a stream's body, in order.
std::vector<std::string> events(const std::string& response) {
    std::vector<std::string> out;
    const std::string body = body_of(response);
    // An event counts once its closing blank line is there, since callers also pass half-read
    // streams: "data: a\n\n: ping\n\ndata: b" gives just "a". Ping comments are passed over
    // because the search looks for "data: ". The next search starts behind the event, so its own
    // text is not searched again.
    for (std::size_t pos = 0; (pos = body.find("data: ", pos)) != std::string::npos;) {
        const auto end = body.find("\n\n", pos);
        if (end == std::string::npos) break;
        out.push_back(body.substr(pos + 6, end - pos - 6));
        pos = end + 2;
    }
    return out;
}

// The message that a stream starts with counts too: after k pushes to an open stream, wait for k +
// 1 events. False when the connection closes or the time runs out first.
bool has_events(LoopbackClient& c, std::size_t n) {
    return c.read_until([n](const std::string& s) { return events(s).size() >= n; });
}

// The count has to be waited for, because a request that has been sent is not yet a viewer that
// the server has registered.
bool wait_clients(const RemoteServer& s, int n) {
    return testing::wait_until([&] { return s.client_count() == n; });
}

// A fresh connection gets the page.
bool serves_page(int port) {
    // Succeeds just when the server also closes the connection after the page, as read_to_close()
    // must return true.
    LoopbackClient c(port);
    c.get("/");
    return c.read_to_close() && c.received().rfind("HTTP/1.0 200 OK", 0) == 0;
}

// Threads of this process.
long thread_count() {
    // Linux lists one directory entry per thread there, the calling thread included.
    long n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

text::TranslatedSegments line(const QString& text, std::optional<QString> speaker = std::nullopt) {
    return {{.speaker = speaker, .tr = text}};
}

// The stream's target is matched exactly: a trailing slash, a query or capital letters all lead to
// the page.
TEST(RemoteServerHttp, EveryTargetButEventsGetsThePage) {
    Served s;
    const QByteArray page(PAGE);
    // Bytes against UTF-16 units. The page must hold letters that differ in the two counts, or a
    // Content-Length given in characters would go unnoticed below.
    ASSERT_GT(page.size(), QString::fromUtf8(page).size()) << "Turkish letters, the dash and the ellipsis take more bytes";
    for (const char* target : {"/", "/favicon.ico", "/events/", "/events?x=1", "/EVENTS", "/a/b.html"}) {
        LoopbackClient c(s.port);
        c.get(target);
        ASSERT_TRUE(c.read_to_close()) << target;
        const std::string r = c.received();
        EXPECT_EQ(r.rfind("HTTP/1.0 200 OK\r\nServer: Tirven/0.9.0\r\nDate: ", 0), 0u) << target;
        // The searched text ends in the blank line, which also pins Content-Length as the last
        // header.
        EXPECT_NE(head_of(r).find("\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
                                  "\r\n\r\n"),
                  std::string::npos)
            << target;
        EXPECT_EQ(body_of(r), page.toStdString()) << target;
    }
    EXPECT_EQ(s.server.client_count(), 0) << "page loads are not viewers";
}

TEST(RemoteServerHttp, ErrorAnswers) {
    Served s;
    // Here `body` tells whether the answer has any body, false in the HEAD rows. An empty
    // `head_has` is found at position 0 of any head, so rows without one pass that check.
    struct Case {
        const char* name;
        std::string request;
        const char* status;
        bool body;
        std::string head_has = {};
    };
    // HEAD must announce the length that GET would send, though no body follows.
    const std::string page_length = "\r\nContent-Length: " + std::to_string(QByteArray(PAGE).size()) + "\r\n";
    // Some rows could fail in two ways and so fix the order of the checks: "PRI" is an unknown
    // method, yet its version decides and gives 505. A HEAD with a foreign Host is still refused,
    // but without a body.
    const std::vector<Case> cases = {
        {"HEAD of the page", "HEAD / HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", false, page_length},
        {"HEAD of a file name", "HEAD /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.0 200 OK", false,
         "Content-Type: text/html; charset=utf-8" + page_length},
        {"HEAD of the stream", "HEAD /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.0 200 OK", false,
         "\r\nContent-Type: text/event-stream\r\n"},
        {"HEAD with a foreign Host", "HEAD / HTTP/1.1\r\nHost: evil.example\r\n\r\n", "HTTP/1.0 403 Forbidden", false},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n\r\n", "HTTP/1.0 505 HTTP Version Not Supported", true},
        {"HTTP/3.0 stream", "GET /events HTTP/3.0\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.0 505 HTTP Version Not Supported", true},
        {"the HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", "HTTP/1.0 505 HTTP Version Not Supported", true},
        {"POST", "POST /events HTTP/1.0\r\nContent-Length: 2\r\n\r\nhi", "HTTP/1.0 501 Not Implemented", true},
        {"foreign Host", "GET /events HTTP/1.1\r\nHost: evil.example:" + std::to_string(s.port) + "\r\n\r\n",
         "HTTP/1.0 403 Forbidden", true},
        {"rebound name for the page", "GET / HTTP/1.1\r\nHost: attacker.test\r\n\r\n", "HTTP/1.0 403 Forbidden", true},
        {"garbage", "\x16\x03\x01 hello\r\n\r\n", "HTTP/1.0 400 Bad Request", true},
        {"long request line", "GET /" + std::string(5000, 'a') + " HTTP/1.0\r\n\r\n", "HTTP/1.0 414 URI Too Long", true},
        {"65 header lines",
         [] {
             // 65 lines, one more than the request parser's tests accept.
             std::string r = "GET / HTTP/1.0\r\n";
             for (int i = 0; i < 65; ++i) r += "X-" + std::to_string(i) + ": 1\r\n";
             return r + "\r\n";
         }(),
         "HTTP/1.0 431 Request Header Fields Too Large", true},
    };
    // An answer that never ends stops the whole test, while a wrong status or body is reported and
    // the next row still runs.
    for (const auto& c : cases) {
        LoopbackClient client(s.port);
        client.send(c.request);
        ASSERT_TRUE(client.read_to_close()) << c.name;
        EXPECT_EQ(client.received().rfind(c.status, 0), 0u) << c.name << ": " << client.received().substr(0, 60);
        EXPECT_EQ(body_of(client.received()).empty(), !c.body) << c.name;
        EXPECT_NE(head_of(client.received()).find(c.head_has), std::string::npos) << c.name << ": " << client.received();
    }
    for (const std::string& host : std::vector<std::string>{"localhost", "127.0.0.1:" + std::to_string(s.port)}) {
        LoopbackClient c(s.port);
        c.send("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        ASSERT_TRUE(c.read_to_close());
        EXPECT_EQ(c.received().rfind("HTTP/1.0 200 OK", 0), 0u) << host;
    }
}

TEST(RemoteServerHttp, SlowHeadsAndTooManyConnectionsAreClosed) {
    ServerOptions o;
    // Short enough for the unfinished head to time out well within the 20 seconds that
    // read_to_close() allows.
    o.header_timeout = std::chrono::milliseconds(300);
    o.max_connections = 3;
    Served s(o);
    LoopbackClient slow(s.port);
    slow.send("GET / HTTP/1.0\r\nHost: loc");
    EXPECT_TRUE(slow.read_to_close());
    EXPECT_EQ(slow.received(), "") << "a head that never ends gets no answer";

    std::vector<std::unique_ptr<LoopbackClient>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<LoopbackClient>(s.port));
        open.back()->get("/events");
    }
    // All three streams must be registered before the extra client connects, or it could take the
    // place of one of them.
    ASSERT_TRUE(wait_clients(s.server, 3));
    LoopbackClient extra(s.port);
    extra.get("/");
    EXPECT_TRUE(extra.read_to_close());
    EXPECT_EQ(extra.received(), "");
    // Destroying the clients closes their sockets; the page at the end shows that the server gives
    // the connection slots back.
    open.clear();
    ASSERT_TRUE(wait_clients(s.server, 0));
    EXPECT_TRUE(serves_page(s.port));
}

TEST(RemoteServerHttp, StreamsOverTheCapAreToldToRetry) {
    ServerOptions o;
    o.max_streams = 2;
    Served s(o);
    LoopbackClient a(s.port), b(s.port);
    a.get("/events");
    b.get("/events");
    ASSERT_TRUE(wait_clients(s.server, 2));
    LoopbackClient over(s.port);
    over.get("/events");
    ASSERT_TRUE(over.read_to_close());
    EXPECT_EQ(over.received().rfind("HTTP/1.0 200 OK", 0), 0u);
    EXPECT_NE(over.received().find("Content-Type: text/event-stream"), std::string::npos);
    // The refusal is a normal event stream with a retry field and no data. A browser's EventSource
    // then reconnects after 10 seconds, whereas an error status would make it give up for good.
    EXPECT_EQ(body_of(over.received()), "retry: 10000\n\n");
    EXPECT_EQ(s.server.client_count(), 2);
}

TEST(RemoteServerPeers, OnePeerKeepsItsNewestStreamsAndRoomIsLeftForOthers) {
    ServerOptions o;
    o.max_streams = 16;  // two of them kept for peers that hold none
    o.max_streams_per_peer = 3;
    o.max_connections_per_peer = 5;
    Served s(o);
    std::vector<std::unique_ptr<LoopbackClient>> mine;
    for (int i = 0; i < 4; ++i) {
        mine.push_back(std::make_unique<LoopbackClient>("127.0.0.2", "127.0.0.1", s.port));
        mine.back()->get("/events");
        // Waiting for each stream's first event fixes their order of age, so that mine[0] is
        // surely the oldest.
        ASSERT_TRUE(has_events(*mine.back(), 1)) << i;
    }
    EXPECT_TRUE(mine[0]->read_to_close()) << "a fourth stream of one peer ends its oldest";
    ASSERT_TRUE(wait_clients(s.server, 3));
    s.server.push(line("yeni"));
    // Two events: the one each stream starts with and "yeni".
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(has_events(*mine[i], 2)) << i;

    // Connections of one peer past its cap are closed unanswered, while another peer is served.
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    // Three streams and these two unfinished heads make the five connections that this peer may
    // hold, so the next one is over the cap.
    for (int i = 0; i < 2; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>("127.0.0.2", "127.0.0.1", s.port));
        slow.back()->send("GET / HTTP/1.1\r\nHost: 127.");
    }
    LoopbackClient over("127.0.0.2", "127.0.0.1", s.port);
    over.get("/");
    EXPECT_TRUE(over.read_to_close());
    EXPECT_EQ(over.received(), "");
    EXPECT_TRUE(serves_page(s.port));

    // Eleven more peers with a stream each leave two slots, which only a peer that holds none takes.
    std::vector<std::unique_ptr<LoopbackClient>> others;
    // The vector owns the clients and keeps their connections open. The returned pointer stays
    // valid as the vector grows, since the clients themselves live on the heap.
    const auto viewer_from = [&](const std::string& source) {
        others.push_back(std::make_unique<LoopbackClient>(source.c_str(), "127.0.0.1", s.port));
        others.back()->get("/events");
        return others.back().get();
    };
    for (int i = 0; i < 11; ++i) viewer_from("127.0.1." + std::to_string(i + 1));
    ASSERT_TRUE(wait_clients(s.server, 14));
    LoopbackClient* second = viewer_from("127.0.1.1");
    ASSERT_TRUE(second->read_to_close());
    EXPECT_EQ(body_of(second->received()), "retry: 10000\n\n") << "a peer that holds one does not take the last slots";
    // These two peers hold no stream yet and take slots 15 and 16; the next one finds none left,
    // although it holds none either.
    for (const char* fresh : {"127.0.2.1", "127.0.2.2"}) EXPECT_TRUE(has_events(*viewer_from(fresh), 1)) << fresh;
    EXPECT_TRUE(wait_clients(s.server, 16));
    LoopbackClient* full = viewer_from("127.0.2.3");
    ASSERT_TRUE(full->read_to_close());
    EXPECT_EQ(body_of(full->received()), "retry: 10000\n\n") << "all slots taken";
}

// One address holds many slow connections and idle streams and opens them again as soon as they
// are closed; a viewer from another address still gets the page and the stream every time.
TEST(RemoteServerPeers, AFloodingPeerLocksNobodyOut) {
    Served s;
    // Shared by the two threads: the test clears the first to end the flood, and the flood counts
    // in the second how often it was turned away.
    std::atomic<bool> flooding{true};
    std::atomic<long> reopened{0};
    std::thread flood([&] {
        struct Sock {
            std::unique_ptr<LoopbackClient> c;
            bool stream;
        };
        std::vector<Sock> all;
        const auto open = [&](bool stream) {
            // Either an idle stream or a head that stops inside a header line, which leaves the
            // server waiting for the rest.
            auto c = std::make_unique<LoopbackClient>("127.0.0.2", "127.0.0.1", s.port);
            if (stream) c->get("/events");
            else
                c->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
            return Sock{std::move(c), stream};
        };
        for (int i = 0; i < 300; ++i) all.push_back(open(false));
        for (int i = 0; i < 128; ++i) all.push_back(open(true));
        // Sized once: a closed connection is replaced at its own index, so fds[i] and all[i] keep
        // belonging together.
        std::vector<pollfd> fds(all.size());
        while (flooding) {
            for (std::size_t i = 0; i < all.size(); ++i) fds[i] = {all[i].c->fd(), POLLIN, 0};
            // The 20 ms limit makes the loop look at `flooding` again even when no socket stirs.
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[4096];
                const ssize_t n = ::recv(all[i].c->fd(), buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) continue;  // an idle stream's events: never read on purpose, but drained here
                // Zero bytes or an error means that the server closed this connection. The
                // assignment destroys the old client, which closes its descriptor, and a new one
                // of the same kind takes its place.
                all[i] = open(all[i].stream);
                ++reopened;
            }
        }
    });
    // The probes start only after more than 100 reopenings, when the server is demonstrably
    // turning connections away.
    ASSERT_TRUE(testing::wait_until([&] { return reopened > 100; })) << "the flood is turned away and comes back";
    long worst_ms = 0;
    // Each probe needs both the page and the first event of a stream, over two fresh connections
    // from 127.0.0.1.
    for (int probe = 0; probe < 10; ++probe) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(serves_page(s.port)) << probe;
        LoopbackClient viewer(s.port);
        viewer.get("/events");
        EXPECT_TRUE(has_events(viewer, 1)) << probe << ": " << viewer.received();
        worst_ms = std::max<long>(
            worst_ms, static_cast<long>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
    }
    // The flag has to be cleared before the join, or the thread would never leave its loop; the
    // join comes before the server goes out of scope, as the thread uses its port.
    flooding = false;
    flood.join();
    // Without the caps each probe is closed at once or told to retry; with them it is served.
    // The time is reported, not judged: a loaded machine is slow without being wrong.
    std::printf("slowest page and stream under the flood: %ld ms\n", worst_ms);
}

TEST(RemoteServerStream, LastMessageFirstThenEveryPushInOrder) {
    testing::LogCapture log;
    Served s;
    LoopbackClient first(s.port);
    first.get("/events");
    ASSERT_TRUE(has_events(first, 1));
    const std::string head = head_of(first.received());
    EXPECT_EQ(head.rfind("HTTP/1.0 200 OK\r\nServer: Tirven/0.9.0\r\nDate: ", 0), 0u);
    EXPECT_NE(head.find("GMT\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n"),
              std::string::npos)
        << head;
    // Before any push the first message has no segments and no "t".
    EXPECT_EQ(events(first.received())[0], R"({"segs": []})");
    EXPECT_EQ(s.server.client_count(), 1);
    EXPECT_TRUE(log.contains("INFO remote: uzak ekran bağlandı: 127.0.0.1"));

    s.server.push(line(QString::fromUtf8("Çabuk gel, <b>şimdi</b> & sessizce!"), QString::fromUtf8("Işıl")));
    s.server.push({{.speaker = std::nullopt, .tr = "iki"}, {.speaker = QString("Ali"), .tr = "üç"}});
    // An empty push is a message like the others and becomes the last one, which the late viewer
    // gets below.
    s.server.push({});
    ASSERT_TRUE(has_events(first, 4));
    const auto got = events(first.received());
    // The time is the last member of the object and has a fraction even when it is whole; its
    // value is not compared.
    const QRegularExpression t(R"(, "t": \d+\.\d+\}$)");
    EXPECT_TRUE(QString::fromStdString(got[1]).startsWith(
        QString::fromUtf8(R"({"segs": [["Işıl", "Çabuk gel, <b>şimdi</b> & sessizce!"]], "t": )")));
    EXPECT_TRUE(t.match(QString::fromStdString(got[1])).hasMatch()) << got[1];
    // The lengths are bytes, not letters: this prefix has 43 characters, but ü and ç take two
    // bytes each in UTF-8, which makes 45.
    EXPECT_EQ(got[2].substr(0, 45), R"({"segs": [[null, "iki"], ["Ali", "üç"]], "t)");
    EXPECT_EQ(got[3].substr(0, 18), R"({"segs": [], "t": )");
    EXPECT_TRUE(t.match(QString::fromStdString(got[3])).hasMatch()) << got[3];
    // Starts behind the head, whose own lines do end in a carriage return and a line feed.
    EXPECT_EQ(first.received().find('\r', head.size()), std::string::npos) << "event lines end in a line feed alone";

    LoopbackClient late(s.port);
    late.get("/events");
    ASSERT_TRUE(has_events(late, 1));
    EXPECT_EQ(events(late.received())[0], got[3]) << "a new viewer first gets the last message";
    ASSERT_TRUE(wait_clients(s.server, 2));
    // A reset instead of an orderly close; the server must drop the viewer without a push to find
    // it out.
    late.reset();
    ASSERT_TRUE(wait_clients(s.server, 1));
    EXPECT_TRUE(log.contains("INFO remote: uzak ekran ayrıldı: 127.0.0.1"));
}

TEST(RemoteServerStream, IdleStreamCarriesOnlyThePing) {
    ServerOptions o;
    o.keepalive = std::chrono::milliseconds(200);
    Served s(o);
    LoopbackClient c(s.port);
    c.get("/events");
    // The first event is 20 bytes and each ping 8, so two whole pings end at 36. Waiting for more
    // than 40 means that at least part of a third has arrived.
    ASSERT_TRUE(c.read_until(
        [](const std::string& r) { return body_of(r).size() > 40 && r.find(": ping\n\n: ping\n\n") != std::string::npos; }));
    // 24 is the 20 bytes of the first event and the first 4 of a ping.
    EXPECT_EQ(body_of(c.received()).substr(0, 24), "data: {\"segs\": []}\n\n: pi");
    std::string rest = body_of(c.received()).substr(20);
    while (rest.rfind(": ping\n\n", 0) == 0) rest = rest.substr(8);
    // The read may end in the middle of a ping, so the remainder may be the beginning of one, but
    // nothing else.
    EXPECT_TRUE(rest.empty() || std::string(": ping\n\n").rfind(rest, 0) == 0) << rest;
}

TEST(RemoteServerStream, StalledViewerLosesLinesAloneAndInOrder) {
    Served s;
    // A small receive buffer makes the unread stream back up to the server sooner.
    LoopbackClient stalled(s.port, 4096);
    LoopbackClient reader(s.port);
    stalled.get("/events");
    reader.get("/events");
    ASSERT_TRUE(wait_clients(s.server, 2));
    const QString pad(8000, 'x');
    const int total = 1200;  // ~10 MB: more than the socket buffers and 50 queued messages hold
    for (int i = 0; i < total; ++i) {
        s.server.push(line(QString::number(i) + " " + pad));
        // Letting the reader catch up after every 50 pushes keeps its queue from overflowing. At i
        // = 49 it must have 51 events: 50 lines and the message from the start.
        if (i % 50 == 49) {
            ASSERT_TRUE(has_events(reader, static_cast<std::size_t>(i + 2)));
        }
    }
    ASSERT_TRUE(has_events(reader, total + 1));
    // Gets the line numbers out of the events. The opening message has 12 characters and is left
    // out by the size check. In {"segs": [[null, "7 xxx the first quote from position 12 on is at
    // 17, so stoi reads from 18 and stops at the space.
    const auto numbers = [](const std::string& r) {
        std::vector<int> out;
        for (const auto& e : events(r))
            if (e.size() > 20) out.push_back(std::stoi(e.substr(e.find("\"", 12) + 1)));
        return out;
    };
    const auto all = numbers(reader.received());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) ASSERT_EQ(all[i], i);
    // The stalled viewer now drains what was kept for it: in order, with the newest pushes dropped.
    stalled.read_until([&](const std::string& r) { return !numbers(r).empty() && numbers(r).back() >= total - 1; }, 3000);
    // The read before this may use up its 3 seconds, because the last line can be among the
    // dropped ones; its result is therefore not checked.
    const auto kept = numbers(stalled.received());
    EXPECT_LT(kept.size(), static_cast<std::size_t>(total));
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // Falling behind costs a viewer lines but not its connection.
    EXPECT_EQ(s.server.client_count(), 2);
}

TEST(RemoteServerLifecycle, StopClosesAtOnceAndStartBindsAgain) {
    testing::LogCapture log;
    Served s;
    LoopbackClient viewer(s.port);
    viewer.get("/events");
    ASSERT_TRUE(has_events(viewer, 1));
    // The server already runs from the constructor of Served; the address must be logged once, not
    // twice.
    s.server.start();
    EXPECT_EQ(log.count("uzak ekran sunucusu: http://"), 1) << "a second start does nothing";

    s.server.stop();
    EXPECT_FALSE(s.server.running());
    EXPECT_FALSE(LoopbackClient(s.port).connected()) << "the listening socket is closed when stop returns";
    // Stopping a stopped server must do nothing, and the start after it must be able to bind the
    // same port again.
    s.server.stop();
    s.server.start();
    EXPECT_TRUE(s.server.running());
    EXPECT_TRUE(LoopbackClient(s.port).connected());
    s.server.push(line("hâlâ bağlı"));
    // The viewer's connection dates from before the stop. Its second event shows that the same
    // stream goes on after the restart.
    ASSERT_TRUE(has_events(viewer, 2)) << "a start before the stream's next wake-up keeps it";

    s.server.stop();
    // This push does two things: it wakes the waiting stream, which then finds the server stopped
    // and ends, and it is stored as the last message for the viewer that connects after the
    // restart.
    s.server.push(line("durduktan sonra"));
    EXPECT_TRUE(viewer.read_to_close()) << "a push after stop ends the stream";
    EXPECT_EQ(viewer.received().find("durduktan sonra"), std::string::npos) << "no line is sent after stop";
    EXPECT_TRUE(wait_clients(s.server, 0));

    s.server.start();
    LoopbackClient back(s.port);
    back.get("/events");
    ASSERT_TRUE(has_events(back, 1));
    EXPECT_NE(events(back.received())[0].find("durduktan sonra"), std::string::npos) << "the push while stopped became the last";
}

TEST(RemoteServerLifecycle, IdleStreamEndsAtItsPingAfterStop) {
    ServerOptions o;
    // With no push to wake it, the stream notices the stop when its next ping is due, so this
    // interval sets how long the close takes.
    o.keepalive = std::chrono::milliseconds(300);
    Served s(o);
    LoopbackClient viewer(s.port);
    viewer.get("/events");
    ASSERT_TRUE(wait_clients(s.server, 1));
    s.server.stop();
    EXPECT_TRUE(viewer.read_to_close());
    EXPECT_TRUE(wait_clients(s.server, 0));
}

TEST(RemoteServerLifecycle, StartErrorsAreTurkishAndLeaveItStopped) {
    const int port = free_loopback_port();
    // Holds the port so that the second server's start must fail.
    RemoteServer holder(port, loopback());
    holder.start();
    RemoteServer second(port, loopback());
    try {
        second.start();
        FAIL() << "the port is taken";
    } catch (const StartError& e) {
        EXPECT_EQ(std::string(e.what()), "port " + std::to_string(port) + " başka bir programda kullanımda");
    }
    EXPECT_FALSE(second.running());
    // The address can be asked for while the server is not running.
    EXPECT_TRUE(second.address().endsWith(":" + QString::number(port)));
    holder.stop();
    // The same object is started again: a failed start must not leave it unusable once the port is
    // free.
    EXPECT_NO_THROW(second.start()) << "a later start tries again";

    // Both ends of the range, just outside and further out. Cut to 16 bits, 65536 would become 0,
    // which lets the system pick a port, and 70000 would become 4464, so the check must come
    // before any such conversion.
    for (int bad : {0, -1, 65536, 70000}) {
        // Constructed outside the try block: a bad port is accepted here and refused by start().
        RemoteServer s(bad, loopback());
        try {
            s.start();
            FAIL() << bad;
        } catch (const StartError& e) {
            EXPECT_EQ(std::string(e.what()), "uzak ekran portu geçersiz: " + std::to_string(bad) + " (1 ile 65535 arası olmalı)");
        }
        EXPECT_FALSE(s.running());
    }
}

TEST(RemoteServerLifecycle, VanishedViewersNeitherKillNorBlockTheServer) {
    Served s;
    for (int round = 0; round < 20; ++round) {
        LoopbackClient gone(s.port);
        gone.get("/events");
        ASSERT_TRUE(has_events(gone, 1));
        // Pushes that follow may write to a connection that is already reset. That can raise
        // SIGPIPE, which ends the process by default, so surviving the rounds is part of the test.
        gone.reset();
        for (int i = 0; i < 20; ++i) s.server.push(line(QString(2000, 'z')));
    }
    ASSERT_TRUE(wait_clients(s.server, 0));
    EXPECT_TRUE(serves_page(s.port));
}

TEST(RemoteServerLifecycle, NoThreadOutlivesTheServer) {
    // A lambda without a result, as ASSERT_TRUE returns from the function it is in. The viewer is
    // destroyed before the server, in reverse order of declaration.
    const auto serve_one_viewer = [] {
        Served s;
        LoopbackClient viewer(s.port);
        viewer.get("/events");
        ASSERT_TRUE(has_events(viewer, 1));
        // The stop and start with a viewer connected also cover threads left over from the first
        // run.
        s.server.stop();
        s.server.start();
    };
    // Counted before any server of this test exists. The count must come back to exactly this
    // number after two servers.
    const long before = thread_count();
    serve_one_viewer();
    serve_one_viewer();
    // A finished thread may take a moment to leave the kernel's task list.
    testing::wait_until([&] { return thread_count() <= before; });
    EXPECT_EQ(thread_count(), before);
}

TEST(RemoteServerLoad, SixtyViewersGetAThousandLinesEachInOrder) {
    Served s;
    const int viewers = 60, lines = 1000, batch = 25;
    std::vector<std::unique_ptr<LoopbackClient>> all;
    for (int i = 0; i < viewers; ++i) {  // sixty devices, each an address of its own
        // An address each keeps the viewers clear of the limits that apply to one peer.
        all.push_back(std::make_unique<LoopbackClient>(("127.0.1." + std::to_string(i + 1)).c_str(), "127.0.0.1", s.port));
        all.back()->get("/events");
    }
    ASSERT_TRUE(wait_clients(s.server, viewers));
    for (int i = 0; i < lines; ++i) {
        s.server.push(line(QString::fromUtf8("satır %1 — çeviri").arg(i)));
        // Every 25 lines all viewers must have caught up, so no queue gets long enough to drop
        // lines. At i = 24 that is 26 events, the first message included.
        if (i % batch == batch - 1) {
            for (auto& v : all) ASSERT_TRUE(has_events(*v, static_cast<std::size_t>(i + 2)));
        }
    }
    for (auto& v : all) {
        const auto got = events(v->received());
        ASSERT_EQ(got.size(), static_cast<std::size_t>(lines + 1));
        for (int i = 0; i < lines; ++i)
            ASSERT_NE(got[i + 1].find(QString::fromUtf8("satır %1 — ").arg(i).toStdString()), std::string::npos) << i;
    }
}

// In a network namespace of its own a process has no route at all.
TEST(LanIp, WithoutARouteItIsTheLoopbackAddress) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child does the work because unshare() changes the network of the process that calls it;
    // the test process keeps its own. The answer comes back through the pipe.
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string ip = unshare(CLONE_NEWNET) == 0 ? lan_ip().toStdString() : "no namespace";
        [[maybe_unused]] const auto n = ::write(fds[1], ip.data(), ip.size());
        // Leaves at once, so the forked copy neither runs the remaining tests nor the exit
        // handlers.
        _exit(0);
    }
    ::close(fds[1]);
    // Zeroed and read one byte short, so the text is terminated whatever arrives.
    char buf[64] = {};
    [[maybe_unused]] const auto n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    // Reaps the child, so that it does not stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    if (std::string(buf) == "no namespace") GTEST_SKIP() << "no permission for a network namespace";
    EXPECT_STREQ(buf, "127.0.0.1");
}

TEST(LanIp, AnIpv4AddressInTheAddress) {
    const QString ip = lan_ip();
    EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol) << ip.toStdString();
    // The server is not started: its address is built from lan_ip() and the port alone.
    EXPECT_EQ(RemoteServer(8765).address(), "http://" + ip + ":8765");
}

}  // namespace
}  // namespace tirven::remote
