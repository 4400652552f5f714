#pragma once
// A blocking TCP client on the loopback interface for the server tests and the benchmark.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/loopback_port.h"

namespace tirven::testing {

class LoopbackClient {
public:
    // Connects to 127.0.0.1:`port`; `receive_buffer` > 0 shrinks the socket's receive buffer first.
    explicit LoopbackClient(int port, int receive_buffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        connect_to("127.0.0.1", port);
    }
    // Connects from the local address `source` (another loopback address, say) to `server`:`port`.
    LoopbackClient(const char* source, const char* server, int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, source, &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) connect_to(server, port);
    }
    ~LoopbackClient() { ::close(fd_); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool closed() const { return closed_; }
    std::string& received() { return in_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void get(std::string_view target, std::string_view extra_headers = "") {
        send("GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extra_headers) + "\r\n");
    }
    // Closes with a reset instead of an orderly shutdown.
    void reset() {
        linger l{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd_);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        closed_ = true;
    }

    // Reads what is there within `wait_ms`; false when nothing came.
    bool read_some(int wait_ms) {
        if (closed_) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0) return false;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        in_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    // Reads until `done(received())` holds or the connection closes or `timeout_ms` passes.
    template <typename F>
    bool read_until(F done, int timeout_ms = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done(in_) && !closed_ && std::chrono::steady_clock::now() < end) read_some(50);
        return done(in_);
    }
    bool read_contains(std::string_view part, int timeout_ms = 20000) {
        return read_until([&](const std::string& s) { return s.find(part) != std::string::npos; }, timeout_ms);
    }
    // Reads until the server closes; false when it is still open after `timeout_ms`.
    bool read_to_close(int timeout_ms = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!closed_ && std::chrono::steady_clock::now() < end) read_some(50);
        return closed_;
    }

private:
    void connect_to(const char* server, int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, server, &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }

    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string in_;
};

}  // namespace tirven::testing
