#pragma once
// One libcurl easy handle (after curl's global set-up, done once) with its request headers and
// error text, and the watch that ends a transfer once no byte has moved for a time-out.
#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tirven::engine {

// Signals stay off; the error buffer is set.
class CurlEasy {
public:
    // `init_failure`: the text of the exception when libcurl gives no handle.
    explicit CurlEasy(const char* init_failure) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        handle_ = curl_easy_init();
        if (!handle_) throw std::runtime_error(init_failure);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, error_);
    }
    ~CurlEasy() {
        curl_easy_cleanup(handle_);
        curl_slist_free_all(headers_);
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    template <class T>
    void set(CURLoption option, T value) {
        curl_easy_setopt(handle_, option, value);
    }
    // One "Name: value" line more in the request's headers.
    void add_header(const std::string& line) {
        headers_ = curl_slist_append(headers_, line.c_str());
        set(CURLOPT_HTTPHEADER, headers_);
    }
    CURLcode perform() { return curl_easy_perform(handle_); }
    long status() const {
        long s = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &s);
        return s;
    }
    // The error buffer's text, else libcurl's text of `code`.
    std::string error_text(CURLcode code) const { return error_[0] ? error_ : curl_easy_strerror(code); }

private:
    CURL* handle_ = nullptr;
    curl_slist* headers_ = nullptr;
    char error_[CURL_ERROR_SIZE] = {};
};

// Bounds the connection and each wait for data by `limit`: libcurl asks about once a second and
// the transfer ends (CURLE_ABORTED_BY_CALLBACK) when no byte has moved up or down for `limit`.
class StallWatch {
public:
    StallWatch(CurlEasy& easy, std::chrono::milliseconds limit) : limit_(limit) {
        easy.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
        easy.set(CURLOPT_NOPROGRESS, 0L);
        easy.set(CURLOPT_XFERINFOFUNCTION, &StallWatch::tick);
        easy.set(CURLOPT_XFERINFODATA, this);
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // Something arrived (a header line, a piece of the body), or the transfer starts now.
    void moved() { last_ = Clock::now(); }
    // The watch ended the transfer.
    bool stalled() const { return stalled_; }

private:
    using Clock = std::chrono::steady_clock;

    static int tick(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto& w = *static_cast<StallWatch*>(self);
        const auto now = Clock::now();
        if (down != w.down_ || up != w.up_) {
            w.down_ = down;
            w.up_ = up;
            w.last_ = now;
        }
        if (now - w.last_ >= w.limit_) w.stalled_ = true;
        return w.stalled_ ? 1 : 0;
    }

    std::chrono::milliseconds limit_;
    Clock::time_point last_ = Clock::now();
    curl_off_t down_ = 0;
    curl_off_t up_ = 0;
    bool stalled_ = false;
};

}  // namespace tirven::engine
