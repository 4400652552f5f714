/*
 * Downloads files over HTTPS so that a broken transfer can be continued, and fetches short texts.
 * Request wraps one curl transfer with its security settings and collects the headers of the last
 * answer; Attempt uses it to fill a part file, deciding from status and headers whether to append,
 * start over or stop. download runs at most two attempts and renames the part file after one
 * succeeds. Exceptions must not pass through curl's callbacks, so Attempt stores them and rethrows
 * after the transfer.
 */
#include "indirici/download.h"

#include "engine/curl_easy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace tirven::indirici {
namespace {

using Clock = std::chrono::steady_clock;

std::string client_text(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return "yalnızca HTTPS adreslerinden indirilir";
    case CURLE_URL_MALFORMAT: return "adres geçersiz";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return "sunucunun adı çözülemedi";
    case CURLE_COULDNT_CONNECT: return "sunucuya bağlanılamadı";
    // A cancelled download does not get this text: on_body stores Cancelled, and run rethrows it
    // before it looks at the curl code.
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK: return "sunucu zamanında yanıt vermedi";
    case CURLE_PEER_FAILED_VERIFICATION: return "sunucunun sertifikası doğrulanamadı";
    case CURLE_SSL_CONNECT_ERROR: return "güvenli bağlantı kurulamadı";
    case CURLE_TOO_MANY_REDIRECTS: return "çok fazla yönlendirme";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return "bağlantı koptu";
    default: return "bağlantı hatası";
    }
}

std::runtime_error status_error(long status) {
    return std::runtime_error("sunucu HTTP " + std::to_string(status) + " yanıtı verdi");
}

std::optional<std::int64_t> to_int(std::string_view s) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be a number: "12 " and a value beyond 64 bits give none. A minus sign
    // passes, so a caller that needs a size tests for it.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL": FIRST (none for "*") and TOTAL (none for "*").
struct ContentRange {
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> total;
};

ContentRange parse_content_range(std::string_view v) {
    ContentRange r;
    if (v.substr(0, 6) != "bytes ") return r;
    v.remove_prefix(6);
    const auto slash = v.find('/');
    if (slash == std::string_view::npos) return r;
    r.total = to_int(v.substr(slash + 1));
    const auto span = v.substr(0, slash);
    const auto dash = span.find('-');
    if (dash != std::string_view::npos) r.first = to_int(span.substr(0, dash));
    return r;
}

// One GET request with the security settings, the headers `UA` and the final answer's headers.
class Request {
public:
    Request(const std::string& url, std::chrono::seconds timeout, const Net& net)
        : easy_("HTTP istemcisi başlatılamadı"), watch_(easy_, timeout) {
        for (const auto& [name, value] : UA) easy_.add_header(name + ": " + value);
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 10L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!net.ca_file.empty()) set(CURLOPT_CAINFO, net.ca_file.c_str());
        set(CURLOPT_HEADERFUNCTION, &Request::on_header);
        set(CURLOPT_HEADERDATA, this);
    }

    template <class T>
    void set(CURLoption option, T value) {
        easy_.set(option, value);
    }
    CURLcode perform() {
        watch_.moved();
        return easy_.perform();
    }

    long status() const { return easy_.status(); }
    // The name must be given in lower case, as on_header stores it so. A missing header and an
    // empty one both give an empty string.
    std::string header(const std::string& lower_name) const {
        const auto it = answer_.find(lower_name);
        return it == answer_.end() ? std::string() : it->second;
    }
    std::runtime_error failure(CURLcode code) const {
        return std::runtime_error(client_text(code) + " (" + easy_.error_text(code) + ")");
    }

private:
    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        static_cast<Request*>(self)->watch_.moved();
        auto& answer = static_cast<Request*>(self)->answer_;
        std::string_view line(data, size * count);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.substr(0, 5) == "HTTP/") {
            answer.clear();  // a new answer, after a redirect or an interim status
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            auto value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            answer[name] = std::string(value);
        }
        return size * count;
    }

    engine::CurlEasy easy_;
    engine::StallWatch watch_;
    std::map<std::string, std::string> answer_;
};

struct FileCloser {
    // Serves the paths that leave by an exception; on success run closes the file itself, to see
    // whether fclose failed.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::int64_t size_or_zero(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : static_cast<std::int64_t>(n);
}

// One request of a download: continues the part file or starts it anew, as the answer allows.
class Attempt {
public:
    // Written: the body is in the part file. Complete: the part file already held everything.
    // Restart: the part file does not fit the answer and must go before the next attempt.
    enum class End { Written, Complete, Restart };

    Attempt(const std::string& url, fs::path part, const Progress& progress, const std::string& label, const Cancel& cancel,
            const Net& net)
        : request_(url, net.download_timeout, net), part_(std::move(part)), progress_(progress), label_(label), cancel_(cancel) {
        present_ = size_or_zero(part_);
        // A part file of 1000 bytes asks for "1000-", which starts at the first byte not yet
        // there.
        if (present_ > 0) {
            range_ = std::to_string(present_) + "-";
            request_.set(CURLOPT_RANGE, range_.c_str());
        }
        request_.set(CURLOPT_WRITEFUNCTION, &Attempt::on_body);
        request_.set(CURLOPT_WRITEDATA, this);
        piece_.reserve(PIECE_BYTES);
    }

    End run() {
        const CURLcode code = request_.perform();
        // Comes first, as curl reports a stopped body callback only as a write error, which would
        // hide the real cause.
        if (failure_) std::rethrow_exception(failure_);
        if (!begun_) {
            if (code != CURLE_OK) throw request_.failure(code);
            begin();  // an answer without a body
        }
        // take stops an unwanted body by returning 0, so curl's code may be an error here and must
        // not be judged before this return.
        if (end_ != End::Written) return end_;
        // The last piece may be shorter than PIECE_BYTES and still wait in memory. It is written
        // even when the connection broke, so the next try continues after it.
        write_piece();
        // An early close with a known length is found by the size test below.
        if (code != CURLE_OK && code != CURLE_PARTIAL_FILE) throw request_.failure(code);
        check_cancel();
        if (std::fclose(file_.release()) != 0) throw write_error();
        if (total_ != 0 && size_or_zero(part_) < total_)
            throw std::runtime_error("indirme eksik kaldı, tekrar dene (kaldığı yerden devam eder)");
        return End::Written;
    }

private:
    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto& a = *static_cast<Attempt*>(self);
        // An exception must not cross curl's C code. Returning 0 makes curl stop, and run then
        // throws the stored one.
        try {
            return a.take(data, size * count);
        } catch (...) {
            a.failure_ = std::current_exception();
            return 0;
        }
    }

    size_t take(const char* data, size_t n) {
        if (!begun_) begin();
        if (end_ != End::Written) return 0;  // the body is not wanted: stop the transfer
        size_t used = 0;
        while (used < n) {
            if (piece_.empty()) check_cancel();
            const size_t count = std::min(n - used, static_cast<size_t>(PIECE_BYTES) - piece_.size());
            piece_.insert(piece_.end(), data + used, data + used + count);
            used += count;
            if (piece_.size() == static_cast<size_t>(PIECE_BYTES)) write_piece();
        }
        return n;
    }

    // Runs once per attempt, on the first body bytes or after an answer without a body, when the
    // final status and headers are known.
    void begin() {
        begun_ = true;
        const long status = request_.status();
        if (status == 416 && present_ > 0) {
            // The part file holds the whole file exactly when the server's total is its size.
            const auto range = parse_content_range(request_.header("content-range"));
            end_ = range.total == present_ ? End::Complete : End::Restart;
            return;
        }
        if (status < 200 || status > 299) throw status_error(status);
        if (status == 206) {
            // Appending is right only when the answer starts exactly where the part file ends;
            // another start would leave a gap or repeat bytes.
            if (parse_content_range(request_.header("content-range")).first != present_) {
                end_ = End::Restart;
                return;
            }
        } else {
            present_ = 0;  // the server sends the whole file
        }
        const std::string length = request_.header("content-length");
        const auto rest = length.empty() ? std::optional<std::int64_t>(0) : to_int(length);
        if (!rest || *rest < 0) throw std::runtime_error("sunucunun bildirdiği dosya boyutu geçersiz: " + length);
        // With 1000 bytes present and a Content-Length of 500, total_ is 1500. For a whole file
        // without that header it is 0, which means unknown and turns off the size test in run.
        total_ = present_ + *rest;
        file_.reset(std::fopen(part_.c_str(), present_ > 0 ? "ab" : "wb"));
        if (!file_) throw write_error();
        done_ = present_;
        start_ = Clock::now();
    }

    void check_cancel() const {
        if (cancel_ && cancel_()) throw Cancelled();
    }

    void write_piece() {
        if (piece_.empty()) return;
        // Flushing hands the bytes to the system before done_ counts them, so a full disk can show
        // up here.
        if (std::fwrite(piece_.data(), 1, piece_.size(), file_.get()) != piece_.size() || std::fflush(file_.get()) != 0)
            throw write_error();
        done_ += static_cast<std::int64_t>(piece_.size());
        piece_.clear();
        const auto now = Clock::now();
        // The first piece is reported at once; a later one inside the interval is not, so the last
        // report can fall short of the total.
        if (last_report_ && now - *last_report_ <= std::chrono::duration<double>(REPORT_EVERY_S)) return;
        last_report_ = now;
        // The speed counts only the bytes of this attempt: 5 MiB in 2 s gives 2.5, whatever was
        // present before. The floor of 0.1 s keeps an early report from showing a huge speed.
        const double elapsed = std::max(std::chrono::duration<double>(now - start_).count(), 0.1);
        if (progress_) progress_(label_, done_, total_, static_cast<double>(done_ - present_) / elapsed / 1048576.0);
    }

    std::runtime_error write_error() const {
        return std::runtime_error("dosyaya yazılamadı: " + part_.string() + " (" + std::strerror(errno) + ")");
    }

    Request request_;
    fs::path part_;
    const Progress& progress_;
    const std::string& label_;
    const Cancel& cancel_;
    std::string range_;
    std::int64_t present_ = 0;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    bool begun_ = false;
    End end_ = End::Written;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::vector<char> piece_;
    Clock::time_point start_;
    std::optional<Clock::time_point> last_report_;
    std::exception_ptr failure_;
};

}  // namespace

void download(const std::string& url, const fs::path& dest, const Progress& progress, const std::string& label,
              const Cancel& cancel, const Net& net) {
    fs::path part = dest;
    part += ".part";
    // A second attempt, from byte 0, follows an answer that cannot continue the part file.
    for (int round = 0; round < 2; ++round) {
        // The attempt is a temporary that ends before the cases run, so its file is closed when
        // the part file is renamed or removed. An exception leaves the part file for a later call
        // to continue.
        switch (Attempt(url, part, progress, label, cancel, net).run()) {
        case Attempt::End::Written:
        case Attempt::End::Complete: fs::rename(part, dest); return;
        case Attempt::End::Restart: fs::remove(part); break;
        }
    }
    throw std::runtime_error("sunucu dosyanın istenen bölümünü göndermedi");
}

std::string fetch_text(const std::string& url, const Net& net) {
    Request request(url, net.lookup_timeout, net);
    struct Text {
        std::string body;
        bool too_long = false;
    } text;
    request.set(
        CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) -> size_t {
            auto& t = *static_cast<Text*>(out);
            if (t.body.size() + size * count > MAX_TEXT_BYTES) {
                t.too_long = true;
                return 0;  // ends the transfer with an error
            }
            t.body.append(data, size * count);
            return size * count;
        });
    request.set(CURLOPT_WRITEDATA, &text);
    if (const CURLcode code = request.perform(); code != CURLE_OK && !text.too_long) throw request.failure(code);
    // The status is tested before the length, so a long error page is reported by its HTTP status.
    if (const long status = request.status(); status < 200 || status > 299) throw status_error(status);
    if (text.too_long)
        throw std::runtime_error("sunucunun yanıtı " + std::to_string(MAX_TEXT_BYTES >> 20) + " MiB sınırını aştı");
    // body is a member of a local object, which return would copy without the move.
    return std::move(text.body);
}

}  // namespace tirven::indirici
