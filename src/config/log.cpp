/*
 * Turns log calls into lines of text and passes them to the installed handlers. A Logger holds
 * just its name; levels and handlers sit in one registry behind a mutex, so set_level() and
 * set_handlers() also affect loggers already handed out. Logger::log() checks the level, then
 * formats and writes the record outside the registry lock, while the file and console handlers
 * guard their own output. With no handlers set, records go to standard error.
 */
#include "config/log.h"

#include "config/constants.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace tirven::log {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
    // The root entry is there from the start and nothing erases entries, so the final lookup in
    // effective_level() finds it.
    std::map<std::string, Level, std::less<>> levels{{"root", Level::Warning}};
    std::vector<std::shared_ptr<Handler>> handlers;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every static that logs at exit
    return *r;
}

// The caller holds the registry mutex. For "a.b.c" this tries "a.b.c", "a.b" and "a" in turn; the
// first level found wins, and root's applies when there is none.
Level effective_level(Registry& r, std::string_view name) {
    std::string_view n = name;
    while (true) {
        if (auto it = r.levels.find(n); it != r.levels.end()) return it->second;
        const auto dot = n.rfind('.');
        if (dot == std::string_view::npos) break;
        n = n.substr(0, dot);
    }
    return r.levels.at("root");
}

std::string clock_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// __cxa_demangle allocates with malloc, hence std::free. A name it cannot decode comes back
// unchanged.
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

bool has_stdout() {
    // F_GETFD fails on a closed descriptor; a standard output redirected to a file still counts as
    // present.
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

// Written straight to the descriptor: no buffer that a full disk could keep filling, and a
// refused write is dropped.
class ConsoleHandler : public Handler {
public:
    void write(const std::string& line) override {
        const std::string text = line + '\n';
        // Held over the whole loop: write() may take only part of a record, and another thread's
        // line must not land in between.
        std::lock_guard lock(mutex_);
        std::fflush(stdout);  // what others printed comes first
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

private:
    std::mutex mutex_;
};

// Library loggers whose chatter below ERROR is dropped.
constexpr const char* QUIET_LIBRARY_LOGGERS[] = {"onnxruntime", "OnnxRuntime", "curl", "qt.network", "sentencepiece"};

}  // namespace

const char* level_name(Level level) {
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    case Level::Critical: return "CRITICAL";
    }
    return "INFO";
}

bool Logger::enabled(Level level) const {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return level >= effective_level(r, name_);
}

void Logger::log(Level level, const Message& message, std::string_view error) const {
    Registry& r = registry();
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard lock(r.mutex);
        if (level < effective_level(r, name_)) return;
        // Copied so that the handlers run without the registry lock: a slow disk does not hold up
        // other threads' level checks, and the shared pointers keep a handler alive if
        // set_handlers() replaces it meanwhile.
        handlers = r.handlers;
    }
    std::string line = clock_text();
    line += ' ';
    line += level_name(level);
    line += ' ';
    line += name_;
    line += ": ";
    line += message.text;
    if (!error.empty()) {
        line += '\n';
        line += error;
        while (!line.empty() && line.back() == '\n') line.pop_back();
    }
    if (handlers.empty()) {
        std::cerr << line << '\n';
        return;
    }
    for (const auto& h : handlers) h->write(line);
}

void Logger::exception(const Message& message) const {
    log(Level::Error, message, describe_exception(std::current_exception()) + "\n" + stack_trace());
}

const Logger& get(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(name);
    // Loggers are not removed again and each sits behind its own pointer, so callers may keep the
    // returned reference while the map grows.
    if (it == r.loggers.end()) it = r.loggers.emplace(std::string(name), std::make_unique<Logger>(std::string(name))).first;
    return *it->second;
}

const Logger& root() {
    return get("root");
}

void set_level(std::string_view name, Level level) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.levels[std::string(name)] = level;
}

void set_handlers(std::vector<std::shared_ptr<Handler>> handlers) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.handlers = std::move(handlers);
}

// Plain descriptor writes: a record goes in whole or not at all, and a failing disk costs one
// refused write per record, never a wait.
struct RotatingFileHandler::State {
    fs::path path;
    long long max_bytes;
    int backups;
    std::mutex mutex;
    int fd = -1;
    // File length as counted here: write() decides on rotation by it, and append() cuts a partial
    // record back to it.
    long long size = 0;
    long long lost = 0;  // records of the failure run under way

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    // False when the file cannot be opened; errno tells why.
    bool open() {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        struct stat st {};
        // Starts from what the file already holds, so the size limit carries on across restarts.
        size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0;
        return true;
    }

    fs::path backup(int i) const { return fs::path(path.string() + "." + std::to_string(i)); }

    // Where a rename fails (a full disk does not stop one) the old file goes on growing.
    void rotate() {
        std::error_code ec;
        // Counts down so that no backup is overwritten before it has moved on. With two backups,
        // ".1" replaces ".2", and then the live file becomes ".1".
        for (int i = backups - 1; i >= 1; --i) {
            if (fs::exists(backup(i), ec)) {
                fs::remove(backup(i + 1), ec);
                fs::rename(backup(i), backup(i + 1), ec);
            }
        }
        if (backups > 0) fs::rename(path, backup(1), ec);
        else
            fs::remove(path, ec);
        // The live file did not move, so the open descriptor still fits it and stays in use.
        if (ec) return;
        ::close(fd);
        // With -1 here, append() tries to open the file again at the next record.
        if (!open()) fd = -1;
    }

    // The whole text, or nothing: a part that went in is cut off again.
    bool append(const std::string& text) {
        if (fd < 0 && !open()) return false;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int err = errno;
                // If the cut fails too, the partial text remains in the file and has to be
                // counted.
                if (done > 0 && ::ftruncate(fd, size) != 0) size += static_cast<long long>(done);
                // ftruncate may change errno, and RotatingFileHandler::write() reports the reason
                // for the failed write from it.
                errno = err;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        size += static_cast<long long>(text.size());
        return true;
    }
};

RotatingFileHandler::RotatingFileHandler(fs::path path, long long max_bytes, int backups) : s_(std::make_unique<State>()) {
    s_->path = std::move(path);
    s_->max_bytes = max_bytes;
    s_->backups = backups;
    if (!s_->open())
        throw fs::filesystem_error("günlük dosyası açılamadı", s_->path, std::error_code(errno, std::generic_category()));
}

RotatingFileHandler::~RotatingFileHandler() = default;

void RotatingFileHandler::write(const std::string& line) {
    std::string text;
    text.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\n') text += '\r';
        text += c;
    }
    text += "\r\n";
    std::lock_guard lock(s_->mutex);
    const auto len = static_cast<long long>(text.size());
    // With 999,950 bytes in the file and a record of 60, the sum of 1,000,010 reaches a limit of
    // 1,000,000 and the file moves first. An empty file is not rotated, since that would make no
    // room for a record longer than the limit.
    if (s_->size > 0 && s_->size + len >= s_->max_bytes) s_->rotate();
    // When the file takes records again, a word on the gap comes first, with the record as one write.
    const std::string out = s_->lost == 0 ? text
                                          : line.substr(0, line.find(' ')) + " WARNING root: günlük yazılamadığı için " +
                                                std::to_string(s_->lost) + " kayıt kaybedildi\r\n" + text;
    if (s_->append(out)) {
        s_->lost = 0;
        return;
    }
    // Said once per failure run, on standard error (which may lie on the same full disk).
    if (s_->lost++ == 0) {
        // Goes straight to the descriptor: a log call from here would come back to this handler
        // while its mutex is held.
        const std::string why = std::string("günlük dosyasına yazılamıyor (") + std::strerror(errno) + "): " + s_->path.string() +
                                "\n";
        [[maybe_unused]] const auto n = ::write(STDERR_FILENO, why.data(), why.size());
    }
}

void setup_logging(const fs::path& log_path) {
    std::vector<std::shared_ptr<Handler>> handlers;
    // Throws when the file cannot be opened. Nothing has been replaced by then, so the former
    // handlers and levels stay in force.
    handlers.push_back(std::make_shared<RotatingFileHandler>(log_path, LOG_MAX_BYTES, LOG_BACKUPS));
    if (has_stdout()) handlers.push_back(std::make_shared<ConsoleHandler>());
    set_handlers(std::move(handlers));
    set_level("root", Level::Info);
    // Loggers beneath these names, such as "curl.x", inherit the level unless they have their own.
    for (const char* name : QUIET_LIBRARY_LOGGERS) set_level(name, Level::Error);
}

void setup_logging() {
    setup_logging(config::paths().log_path);
}

std::string describe_exception(const std::exception_ptr& e) {
    if (!e) return "NoneType: None";
    try {
        // Rethrowing is how the object behind an exception_ptr is reached. Catching it by
        // reference keeps its dynamic type, so a std::runtime_error is reported under its own
        // name.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return demangle(typeid(ex).name()) + ": " + ex.what();
    } catch (...) {
        // An object not derived from std::exception has no what(), so only its type is given: a
        // thrown int yields "int".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : std::string("unknown exception");
    }
}

std::string stack_trace() {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    // The array and its strings are one malloc block, released by a single free. When it is null,
    // the result is the heading alone.
    std::unique_ptr<char*, void (*)(void*)> names(::backtrace_symbols(frames, n), std::free);
    std::string out = "Stack (most recent call first):";
    // Frame 0 is stack_trace() itself, so the list starts at its caller.
    for (int i = 1; i < n && names; ++i) {
        out += "\n  ";
        out += names.get()[i];
    }
    return out;
}

void hook(const std::exception_ptr& e) {
    get("crash").log(Level::Critical, "yakalanmamış hata", describe_exception(e) + "\n" + stack_trace());
}

}  // namespace tirven::log
