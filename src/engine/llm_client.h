#pragma once
// Blocking HTTP to the local language-model server on 127.0.0.1, one new connection per request.
#include <chrono>
#include <string>

namespace tirven::engine {

class LlmClient {
public:
    virtual ~LlmClient() = default;
    // GET of `path`; the body of the answer. Throws on any failure, a status outside 2xx included.
    virtual std::string get(const std::string& path) = 0;
    // POST of a JSON body to "/v1/chat/completions"; the body of the answer. Throws as get().
    virtual std::string post_chat(const std::string& body) = 0;
};

// libcurl on the calling thread, no event loop. The time-outs bound the connection and each wait
// for data (checked about once a second). The key goes as a bearer token on chat requests only.
class CurlLlmClient : public LlmClient {
public:
    struct Timeouts {
        std::chrono::milliseconds get{2'000};
        std::chrono::milliseconds chat{20'000};
    };
    static constexpr std::size_t MAX_ANSWER_BYTES = 4 << 20;

    CurlLlmClient(int port, std::string api_key, Timeouts timeouts);
    explicit CurlLlmClient(int port, std::string api_key) : CurlLlmClient(port, std::move(api_key), Timeouts{}) {}

    std::string get(const std::string& path) override;
    std::string post_chat(const std::string& body) override;

private:
    std::string request(const std::string& path, const std::string* body, std::chrono::milliseconds timeout);

    int port_;
    std::string key_;
    Timeouts timeouts_;
};

}  // namespace tirven::engine
