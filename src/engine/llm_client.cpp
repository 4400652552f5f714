#include "engine/llm_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

namespace tirven::engine {
namespace {

using Clock = std::chrono::steady_clock;

struct Sink {
    std::string body;
    bool too_long = false;
    std::chrono::milliseconds timeout{};
    Clock::time_point last_activity = Clock::now();
    curl_off_t last_up = 0;
    bool timed_out = false;
};

// Ends the transfer when no byte has moved for the time-out.
int watch(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* sink = static_cast<Sink*>(user);
    const auto now = Clock::now();
    if (up != sink->last_up || static_cast<std::size_t>(down) != sink->body.size()) {
        sink->last_up = up;
        sink->last_activity = now;
    }
    if (now - sink->last_activity > sink->timeout) {
        sink->timed_out = true;
        return 1;
    }
    return 0;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const auto n = size * count;
    if (sink->body.size() + n > CurlLlmClient::MAX_ANSWER_BYTES) {
        sink->too_long = true;
        return 0;  // ends the transfer with an error
    }
    sink->body.append(data, n);
    sink->last_activity = Clock::now();
    return n;
}

struct Easy {
    Easy() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        handle = curl_easy_init();
        if (!handle) throw std::runtime_error("curl_easy_init");
    }
    ~Easy() {
        curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
};

}  // namespace

CurlLlmClient::CurlLlmClient(int port, std::string api_key, Timeouts timeouts)
    : port_(port), key_(std::move(api_key)), timeouts_(timeouts) {}

std::string CurlLlmClient::get(const std::string& path) {
    return request(path, nullptr, timeouts_.get);
}

std::string CurlLlmClient::post_chat(const std::string& body) {
    return request("/v1/chat/completions", &body, timeouts_.chat);
}

std::string CurlLlmClient::request(const std::string& path, const std::string* body, std::chrono::milliseconds timeout) {
    Easy easy;
    CURL* h = easy.handle;
    Sink sink;
    sink.timeout = timeout;
    char error[CURL_ERROR_SIZE] = {};
    const auto url = "http://127.0.0.1:" + std::to_string(port_) + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watch);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    if (body) {
        const auto auth = "Authorization: Bearer " + key_;
        easy.headers = curl_slist_append(easy.headers, "Content-Type: application/json");
        easy.headers = curl_slist_append(easy.headers, auth.c_str());
        easy.headers = curl_slist_append(easy.headers, "Expect:");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode rc = curl_easy_perform(h);
    if (sink.timed_out) throw std::runtime_error(path + ": no data for " + std::to_string(timeout.count()) + " ms");
    if (sink.too_long) throw std::runtime_error("answer of " + path + " longer than " + std::to_string(MAX_ANSWER_BYTES) + " bytes");
    if (rc != CURLE_OK) throw std::runtime_error(path + ": " + (error[0] ? error : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) throw std::runtime_error(path + ": HTTP status " + std::to_string(status));
    return sink.body;
}

}  // namespace tirven::engine
