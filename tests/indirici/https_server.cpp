/*
 * Runs a small TLS server on its own thread and builds the answers, digests and repeatable bytes
 * that tests feed through it. The constructor listens before it starts the thread, so url() is
 * usable as soon as the object exists. run() hands an accepted connection to serve(), which reads
 * one request, records it and calls the handler with a Connection as its Reply. One mutex guards
 * the record and the wait of a stalled handler, which the destructor wakes before it joins the
 * thread. The servers of a process share one certificate, made at first use.
 */
#include "https_server.h"

#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCryptographicHash>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace tirven::testing {
namespace {

// The key and self-signed certificate of 127.0.0.1, made once per test process.
struct Identity {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    TempDir dir;
    std::string ca_file;

    // The order matters: the public key must be set before the key identifier is hashed from it,
    // and the signature comes last because it covers everything set before.
    Identity() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        if (!key || !cert) throw std::runtime_error("test certificate");
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago, which tolerates a small clock difference, until a day from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // CA:TRUE lets a client use this certificate as its own trust anchor, and the IP entry is
        // what clients match against a URL whose host is an address.
        for (const auto& [nid, value] :
             {std::pair{NID_basic_constraints, "critical,CA:TRUE"}, std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
              std::pair{NID_subject_key_identifier, "hash"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        X509_sign(cert, key, EVP_sha256());
        ca_file = (dir / "ca.pem").string();
        FILE* f = std::fopen(ca_file.c_str(), "w");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
};

Identity& identity() {
    static Identity id;
    return id;
}

}  // namespace

struct HttpsServer::State {
    Handler handler;
    SSL_CTX* ctx = nullptr;
    int listener = -1;
    int port = 0;
    // Atomic because run() reads it without the mutex.
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::condition_variable stopped;
    std::vector<HttpRequest> requests;
    std::thread thread;

    struct Connection : Reply {
        SSL* ssl;
        State& state;
        bool broken = false;
        Connection(SSL* s, State& st) : ssl(s), state(st) {}
        // Writes in pieces of at most 65,536 bytes: 300,000 bytes take four full pieces and one of
        // 37,856. When the client has gone, the rest is dropped silently and later calls do
        // nothing.
        void send(std::string_view bytes) override {
            while (!broken && !bytes.empty()) {
                const int n = SSL_write(ssl, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 16)));
                if (n <= 0) broken = true;
                else
                    bytes.remove_prefix(static_cast<size_t>(n));
            }
        }
        // Keeps the server's only thread, so no other connection is served meanwhile. The wait
        // releases the mutex, and requests() still works.
        void stall() override {
            std::unique_lock lock(state.mutex);
            state.stopped.wait(lock, [&] { return state.stop.load(); });
            broken = true;
        }
    };

    void serve(int fd) {
        // A client that connects and stays silent would otherwise hold up the single thread for
        // good.
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::string raw;
            char buf[4096];
            while (raw.find("\r\n\r\n") == std::string::npos && raw.size() < 65536) {
                const int n = SSL_read(ssl, buf, sizeof buf);
                if (n <= 0) break;
                raw.append(buf, static_cast<size_t>(n));
            }
            if (const auto end = raw.find("\r\n\r\n"); end != std::string::npos) {
                HttpRequest req;
                // The text ends before the blank line, so the last header line has no "\r\n" of
                // its own; the npos branches below handle that.
                std::string_view text(raw.data(), end);
                const auto line_end = text.find("\r\n");
                const std::string_view first = text.substr(0, line_end);
                req.method = std::string(first.substr(0, first.find(' ')));
                // For "GET /12b.gguf HTTP/1.1" the first space is at 3, p0 is 4 and the next space
                // is at 13, which gives the nine characters "/12b.gguf". A query stays part of the
                // path.
                const auto p0 = first.find(' ') + 1;
                req.path = std::string(first.substr(p0, first.find(' ', p0) - p0));
                text.remove_prefix(line_end == std::string_view::npos ? text.size() : line_end + 2);
                while (!text.empty()) {
                    const auto e = text.find("\r\n");
                    const std::string_view line = text.substr(0, e);
                    text.remove_prefix(e == std::string_view::npos ? text.size() : e + 2);
                    const auto colon = line.find(':');
                    if (colon == std::string_view::npos) continue;
                    std::string name(line.substr(0, colon));
                    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    auto value = line.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                    req.headers[name] = std::string(value);
                }
                {
                    // Recorded before the handler runs, so a stalled request is visible too. The
                    // lock must be released by then, because stall() takes the same mutex.
                    std::lock_guard lock(mutex);
                    requests.push_back(req);
                }
                Connection conn(ssl, *this);
                handler(req, conn);
                if (!conn.broken) SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        ::close(fd);
    }

    void run() {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            // Wakes up every 50 ms to look at `stop`, since nothing else interrupts a wait for
            // connections.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0) serve(fd);
        }
    }
};

HttpsServer::HttpsServer(Handler handler) : s_(std::make_unique<State>()) {
    // Without this, writing to a connection that the client has closed could end the whole test
    // process; now SSL_write reports an error instead.
    std::signal(SIGPIPE, SIG_IGN);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    auto& id = identity();
    s_->handler = std::move(handler);
    s_->ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(s_->ctx, id.cert);
    SSL_CTX_use_PrivateKey(s_->ctx, id.key);
    s_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(s_->listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the system picks a free one at bind; getsockname then reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s_->listener, 16) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t len = sizeof addr;
    getsockname(s_->listener, reinterpret_cast<sockaddr*>(&addr), &len);
    s_->port = ntohs(addr.sin_port);
    s_->thread = std::thread([this] { s_->run(); });
}

HttpsServer::~HttpsServer() {
    {
        // Setting the flag under the mutex keeps stall() from missing the wake-up between its
        // check and its wait.
        std::lock_guard lock(s_->mutex);
        s_->stop = true;
    }
    s_->stopped.notify_all();
    // The thread uses the listener and the context, so it must end before they are released.
    s_->thread.join();
    ::close(s_->listener);
    SSL_CTX_free(s_->ctx);
}

std::string HttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(s_->port) + path;
}

int HttpsServer::port() const {
    return s_->port;
}

std::vector<HttpRequest> HttpsServer::requests() const {
    std::lock_guard lock(s_->mutex);
    return s_->requests;
}

const std::string& HttpsServer::ca_file() {
    return identity().ca_file;
}

std::string head(int status, const Headers& headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    return out + "Connection: close\r\n\r\n";
}

std::string answer(int status, std::string_view body, Headers headers) {
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    return head(status, headers) + std::string(body);
}

void serve_ranges(const HttpRequest& request, Reply& reply, std::string_view body, std::optional<size_t> cut) {
    const size_t size = body.size();
    const std::string range = request.header("range");
    size_t from = 0;
    if (range.empty()) {
        reply.send(head(200, {{"Content-Length", std::to_string(size)}}));
    } else {
        // stoull stops at the dash: "bytes=100000-" gives 100000.
        from = std::stoull(range.substr(6));  // "bytes=N-"
        if (from >= size) {
            reply.send(answer(416, "", {{"Content-Range", "bytes */" + std::to_string(size)}}));
            return;
        }
        // With 1,052,897 bytes and "bytes=1048576-" the range is 1048576-1052896 and the length
        // 4,321.
        reply.send(head(206, {{"Content-Range",
                               "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size)},
                              {"Content-Length", std::to_string(size - from)}}));
    }
    // `cut` is an offset in the whole body, not in the range: of 100 bytes with cut 40, a request
    // from 10 gets 30 bytes and one from 60 gets none.
    const size_t to = cut ? std::max(from, std::min(*cut, size)) : size;
    reply.send(body.substr(from, to - from));
}

std::string sha256_hex(std::string_view bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The sequence of mt19937 is set by the C++ standard, so a test can make the expected bytes again
// from the seed.
std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

}  // namespace tirven::testing
