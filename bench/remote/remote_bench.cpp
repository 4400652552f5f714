// The LAN viewer server under many viewers on 127.0.0.1: lines per second delivered, lines lost or out of
// order, and the process's memory. Usage: remote_bench [--viewers N] [--lines N] [--batch N]
//   --batch N: after every N pushes wait until every viewer has them (a viewer that keeps up);
//   0 pushes as fast as the GUI thread can.
#include <poll.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "remote/loopback_client.h"
#include "remote/remote_server.h"

using namespace tirven;

namespace {

long status_kib(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

struct Viewer {
    explicit Viewer(int port) : client(port) {}
    testing::LoopbackClient client;
    std::size_t parsed = 0;
    long next = 0;  // the number the next line should carry
    std::atomic<long> received{0};
    std::atomic<long> lost{0};
    std::atomic<long> reordered{0};
};

// Counts the numbered lines in what came since the last call.
void take_events(Viewer& v) {
    std::string& in = v.client.received();
    for (std::size_t end; (end = in.find("\n\n", v.parsed)) != std::string::npos; v.parsed = end + 2) {
        const auto mark = in.find("[null, \"", v.parsed);
        if (mark == std::string::npos || mark > end) continue;  // the head, the first message or a ping
        const long n = std::stol(in.substr(mark + 8, 12));
        if (n < v.next) ++v.reordered;
        else
            v.lost += n - v.next;
        v.next = n + 1;
        ++v.received;
    }
    if (v.parsed > (1 << 20)) {
        in.erase(0, v.parsed);
        v.parsed = 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int viewers = 64, lines = 1000, batch = 25;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--viewers") viewers = v;
        else if (a == "--lines")
            lines = v;
        else if (a == "--batch")
            batch = v;
    }
    remote::ServerOptions options;
    options.address = QHostAddress::LocalHost;
    // Every viewer comes from 127.0.0.1 here; the eighth kept for new peers is room to spare.
    options.max_streams = 2 * viewers;
    options.max_connections = 2 * viewers + 8;
    options.max_streams_per_peer = viewers;
    options.max_connections_per_peer = viewers + 8;
    const int port = testing::free_loopback_port();
    remote::RemoteServer server(port, options);
    server.start();
    const long rss_idle = status_kib("VmRSS:");

    std::vector<std::unique_ptr<Viewer>> all;
    for (int i = 0; i < viewers; ++i) {
        all.push_back(std::make_unique<Viewer>(port));
        all.back()->client.get("/events");
    }
    while (server.client_count() < viewers) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const long rss_connected = status_kib("VmRSS:");

    std::atomic<bool> reading{true};
    std::thread reader([&] {
        std::vector<pollfd> fds;
        for (auto& v : all) fds.push_back({v->client.fd(), POLLIN, 0});
        while (reading) {
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN) {
                    all[i]->client.read_some(0);
                    take_events(*all[i]);
                }
        }
    });

    const auto delivered = [&](long n) {
        for (auto& v : all)
            if (v->received + v->lost < n) return false;
        return true;
    };
    const QString pad = QString::fromUtf8(" — Kapıyı kapat, hemen çıkıyoruz! Şimdi değil, sonra konuşuruz.");
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
        server.push({{.speaker = std::nullopt, .tr = QString::number(i) + pad}});
        if (batch > 0 && i % batch == batch - 1)
            while (!delivered(i + 1)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto wait_end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Without pacing, lines dropped at the end show only as a shorter count: wait for quiet instead.
    long last_total = -1;
    while (std::chrono::steady_clock::now() < wait_end && !delivered(lines)) {
        long total = 0;
        for (auto& v : all) total += v->received;
        if (batch == 0 && total == last_total) break;
        last_total = total;
        std::this_thread::sleep_for(std::chrono::milliseconds(batch == 0 ? 300 : 5));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long rss_peak = status_kib("VmHWM:");
    reading = false;
    reader.join();

    long received = 0, lost = 0, reordered = 0, short_of_end = 0;
    for (auto& v : all) {
        received += v->received;
        lost += v->lost;
        reordered += v->reordered;
        short_of_end += lines - v->next;
    }
    std::printf("viewers %d, lines %d, batch %d: %.3f s, %.0f lines/s delivered\n", viewers, lines, batch, seconds,
                static_cast<double>(received) / seconds);
    std::printf("lost %ld (+%ld at the end), reordered %ld; memory: idle %ld KiB, %d viewers %ld KiB, peak %ld KiB\n", lost,
                short_of_end, reordered, rss_idle, viewers, rss_connected, rss_peak);
    std::printf(
        "{\"viewers\": %d, \"lines\": %d, \"batch\": %d, \"seconds\": %.3f, \"lines_per_s\": %.0f, \"received\": %ld, "
        "\"lost\": %ld, \"reordered\": %ld, \"rss_idle_kib\": %ld, \"rss_connected_kib\": %ld, \"rss_peak_kib\": %ld}\n",
        viewers, lines, batch, seconds, static_cast<double>(received) / seconds, received, lost + short_of_end, reordered,
        rss_idle, rss_connected, rss_peak);
    return 0;
}
