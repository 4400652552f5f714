// The LAN viewer on a network of another range: a private network namespace whose loopback device
// carries this computer's network in the carrier-grade NAT range (100.64.5.0/24), an own address
// outside every private range (198.51.100.7), and foreign ranges that reach it but are not ours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QHostInfo>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "remote/loopback_client.h"
#include "remote/remote_server.h"
#include "support/log_capture.h"
#include "support/namespaces.h"
#include "support/temp_dir.h"

namespace {

bool g_network = false;

// Before any thread: a network and a host name of the process's own.
bool private_network() {
    if (!tirven::testing::own_namespaces(CLONE_NEWNET | CLONE_NEWUTS)) return false;
    if (sethostname("oyun-pc", 7) != 0) return false;
    for (const char* command : {
             "ip link set lo up",
             // This computer's network; on the loopback device every address of it is local, so any
             // of them can be a peer here.
             "ip addr add 100.64.5.1/24 dev lo",
             "ip addr add 198.51.100.7/32 dev lo",       // an address of its own, in no private range
             "ip route add local 100.64.6.0/24 dev lo",  // a neighbouring range that is not ours
             "ip route add local 203.0.113.0/24 dev lo",
         })
        if (std::system((std::string(command) + " >/dev/null 2>&1").c_str()) != 0) return false;
    return true;
}

}  // namespace

namespace tirven::remote {
namespace {

using testing::LoopbackClient;

struct Served {
    explicit Served(const std::string& resolv_conf = "", int p = 18765) : port(p) {
        std::ofstream(dir / "resolv.conf") << resolv_conf;
        ServerOptions o;
        o.address = QHostAddress(QStringLiteral("100.64.5.1"));
        o.resolv_conf = QString::fromStdString((dir / "resolv.conf").string());
        server = std::make_unique<RemoteServer>(port, o);
        server->start();
    }
    testing::TempDir dir;
    int port;
    std::unique_ptr<RemoteServer> server;
};

// The status line that `source` gets for GET / with `host`, or "" when it is closed unanswered.
std::string status_for(const Served& s, const char* source, const std::string& host = "100.64.5.1") {
    LoopbackClient c(source, "100.64.5.1", s.port);
    EXPECT_TRUE(c.connected()) << source;
    c.send("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    c.read_to_close();
    return c.received().substr(0, c.received().find("\r\n"));
}

TEST(LanNetwork, PeersOfThisComputersNetworksAndAddressesOnly) {
    if (!g_network) GTEST_SKIP() << "needs a network namespace of its own";
    testing::LogCapture log;
    Served s;
    const struct {
        const char* source;
        bool served;
    } cases[] = {
        {"100.64.5.1", true},                             // this computer itself
        {"100.64.5.9", true},                             // a phone on its network
        {"100.64.5.254", true},  {"198.51.100.7", true},  // its own address
        {"127.0.0.1", true},     {"100.64.6.9", false},   // the next network: not ours
        {"203.0.113.9", false},  {"203.0.113.9", false},  // the same one again: logged once
        {"203.0.113.10", false},
    };
    for (const auto& c : cases) EXPECT_EQ(status_for(s, c.source), c.served ? "HTTP/1.0 200 OK" : "") << c.source;
    EXPECT_EQ(log.count("WARNING remote: uzak ekran: yerel ağ dışından bağlantı reddedildi: 203.0.113.9"), 1);
    EXPECT_EQ(log.count("reddedildi: 203.0.113.10"), 1);
    EXPECT_EQ(log.count("reddedildi: 100.64.6.9"), 1);
    EXPECT_EQ(log.count("reddedildi: 100.64.5"), 0);
    EXPECT_EQ(log.count("reddedildi"), 3) << "the address only, once each";
}

TEST(LanNetwork, HostNamesOfThisComputerWithItsSearchDomains) {
    if (!g_network) GTEST_SKIP() << "needs a network namespace of its own";
    ASSERT_EQ(QHostInfo::localHostName(), QStringLiteral("oyun-pc"));
    Served s("# from the router\nnameserver 100.64.5.254\nsearch fritz.box Lan.\n");
    const std::string port = ":" + std::to_string(s.port);
    const struct {
        std::string host;
        bool served;
    } cases[] = {
        {"oyun-pc.fritz.box" + port, true},
        {"OYUN-PC.FRITZ.BOX.", true},
        {"oyun-pc.lan", true},
        {"oyun-pc.local" + port, true},
        {"oyun-pc", true},
        {"100.64.5.1" + port, true},
        {"oyun-pc.evil.example", false},
        {"evil.example" + port, false},
        {"other-pc.lan", false},
        {"oyun-pc.box", false},
        {"fritz.box", false},
        {"oyun-pc.fritz.box.evil.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_for(s, "100.64.5.9", c.host), c.served ? "HTTP/1.0 200 OK" : "HTTP/1.0 403 Forbidden") << c.host;

    Served without_domains("", s.port + 1);
    EXPECT_EQ(status_for(without_domains, "100.64.5.9", "oyun-pc.lan"), "HTTP/1.0 403 Forbidden");
}

}  // namespace
}  // namespace tirven::remote

int main(int argc, char** argv) {
    g_network = private_network();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
