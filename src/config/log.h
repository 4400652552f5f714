#pragma once
// Named loggers writing "HH:MM:SS LEVEL name: message" lines to the root logger's handlers.
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tirven::log {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

const char* level_name(Level level);

// A log message in UTF-8, from either kind of text.
struct Message {
    Message(std::string_view t) : text(t) {}
    Message(const std::string& t) : text(t) {}
    Message(const char* t) : text(t) {}
    Message(const QString& t) : text(t.toStdString()) {}
    std::string text;
};

class Logger {
public:
    explicit Logger(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool enabled(Level level) const;

    // `error` is an error description with its stack, printed on the lines below the message.
    void log(Level level, const Message& message, std::string_view error = {}) const;
    void debug(const Message& m) const { log(Level::Debug, m); }
    void info(const Message& m) const { log(Level::Info, m); }
    void warning(const Message& m) const { log(Level::Warning, m); }
    void error(const Message& m) const { log(Level::Error, m); }
    void critical(const Message& m) const { log(Level::Critical, m); }
    // An ERROR record with the exception in flight (call inside a catch block) and the stack.
    void exception(const Message& m) const;

private:
    std::string name_;
};

// Loggers by name; "a.b" takes its level from "a" when it has none of its own.
const Logger& get(std::string_view name);
const Logger& root();
void set_level(std::string_view name, Level level);

class Handler {
public:
    virtual ~Handler() = default;
    virtual void write(const std::string& line) = 0;  // one formatted record, without a line break
};

// Rotating UTF-8 file: CR LF line breaks; at `max_bytes` the file moves to ".1", ".1" to ".2".
class RotatingFileHandler : public Handler {
public:
    RotatingFileHandler(std::filesystem::path path, long long max_bytes, int backups);  // throws when it cannot open
    ~RotatingFileHandler() override;
    void write(const std::string& line) override;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Replaces the root logger's handlers.
void set_handlers(std::vector<std::shared_ptr<Handler>> handlers);

inline constexpr long long LOG_MAX_BYTES = 1'000'000;
inline constexpr int LOG_BACKUPS = 2;

// The file handler on `log_path`, the console, INFO on the root logger, ERROR on the libraries' loggers.
void setup_logging(const std::filesystem::path& log_path);
void setup_logging();

// "Type: what" of the exception in flight, or of `e`.
std::string describe_exception(const std::exception_ptr& e);
// The call stack of the caller, one frame per line.
std::string stack_trace();

// The handler of errors that nothing caught: one CRITICAL record on "crash".
void hook(const std::exception_ptr& e);

}  // namespace tirven::log
