#pragma once
// A loopback HTTPS server for the tests, presenting a self-signed certificate for 127.0.0.1.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirven::testing {

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case

    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// The connection that a handler answers on; it is closed when the handler returns.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void send(std::string_view bytes) = 0;
    // Sends nothing more until the server stops.
    virtual void stall() = 0;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Answers one request at a time on 127.0.0.1, on a port of its own.
class HttpsServer {
public:
    using Handler = std::function<void(const HttpRequest&, Reply&)>;

    explicit HttpsServer(Handler handler);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // "https://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;
    int port() const;
    std::vector<HttpRequest> requests() const;

    // The PEM file of the certificate that every server presents.
    static const std::string& ca_file();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The head of an answer, with "Connection: close".
std::string head(int status, const Headers& headers = {});
// A whole answer with its Content-Length.
std::string answer(int status, std::string_view body, Headers headers = {});

// Answers like a server that keeps to the rules: the whole body (200), the rest after
// "Range: bytes=N-" (206), or 416 "bytes */size" when N is at or past the end. With `cut`, the
// connection closes once the body bytes before offset `cut` are sent, though the head announced more.
void serve_ranges(const HttpRequest& request, Reply& reply, std::string_view body, std::optional<size_t> cut = {});

std::string sha256_hex(std::string_view bytes);
std::string random_bytes(size_t n, unsigned seed);

}  // namespace tirven::testing
