/*
 * Sends one blocking HTTP request to the server on this machine and returns the whole body, or
 * throws. Both public calls go through request(), whose handle, StallWatch and Sink live for that
 * one transfer. While perform() runs, libcurl hands body pieces to collect(), which gathers them
 * in the Sink and resets the watch's clock.
 */
#include "engine/llm_client.h"

#include "engine/curl_easy.h"

#include <stdexcept>

namespace tirven::engine {
namespace {

struct Sink {
    std::string body;
    bool too_long = false;
    StallWatch* watch = nullptr;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const auto n = size * count;
    // Tested before appending, so the body never outgrows the cap; exactly 4194304 bytes still
    // pass.
    if (sink->body.size() + n > CurlLlmClient::MAX_ANSWER_BYTES) {
        sink->too_long = true;
        return 0;  // ends the transfer with an error
    }
    sink->body.append(data, n);
    sink->watch->moved();
    return n;
}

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
    CurlEasy easy("curl_easy_init");
    StallWatch watch(easy, timeout);
    Sink sink{{}, false, &watch};
    const auto url = "http://127.0.0.1:" + std::to_string(port_) + path;
    easy.set(CURLOPT_URL, url.c_str());
    easy.set(CURLOPT_PROTOCOLS_STR, "http");
    // Keeps a proxy set in the environment from taking the loopback request.
    easy.set(CURLOPT_NOPROXY, "*");
    easy.set(CURLOPT_FRESH_CONNECT, 1L);
    easy.set(CURLOPT_FORBID_REUSE, 1L);
    easy.set(CURLOPT_WRITEFUNCTION, collect);
    easy.set(CURLOPT_WRITEDATA, &sink);
    if (body) {
        easy.add_header("Content-Type: application/json");
        easy.add_header("Authorization: Bearer " + key_);
        // An empty value removes the header, so libcurl does not hold back a large body waiting
        // for "100 Continue".
        easy.add_header("Expect:");
        // libcurl keeps only this pointer, so `body` must stay unchanged until perform() returns.
        easy.set(CURLOPT_POSTFIELDS, body->data());
        easy.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode rc = easy.perform();
    // A stall or an overlong answer also makes `rc` an error, so the flags are read first to give
    // the specific message.
    if (watch.stalled()) throw std::runtime_error(path + ": no data for " + std::to_string(timeout.count()) + " ms");
    if (sink.too_long)
        throw std::runtime_error("answer of " + path + " longer than " + std::to_string(MAX_ANSWER_BYTES) + " bytes");
    if (rc != CURLE_OK) throw std::runtime_error(path + ": " + easy.error_text(rc));
    const long status = easy.status();
    // libcurl reports CURLE_OK for a 404 or 500 too, and redirects are not followed, so a 302
    // throws here.
    if (status < 200 || status > 299) throw std::runtime_error(path + ": HTTP status " + std::to_string(status));
    return sink.body;
}

}  // namespace tirven::engine
