/*
 * Writes engine messages to standard error, each stamped with the local time, and puts an error
 * text, when there is one, on a line after it.
 */
#include "engine/engine_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tirven::engine {

void Logger::log(Level level, const std::string& m, std::string_view error) const {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    std::fprintf(stderr, "%s %s engine: %s\n", stamp, level == Level::Info ? "INFO" : "WARNING", m.c_str());
    // A string_view need not end in a null, so its length bounds the print.
    if (!error.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(error.size()), error.data());
}

const Logger& engine_log() {
    static const Logger logger;
    return logger;
}

}  // namespace tirven::engine
