#pragma once
// The engine module's logger "engine".
#include <string>
#include <string_view>

namespace tirven::engine {

enum class Level { Info, Warning };

// Stand-in with the named logger's interface until the shared logging module is in place.
class Logger {
public:
    void info(const std::string& m) const { log(Level::Info, m); }
    void warning(const std::string& m) const { log(Level::Warning, m); }
    void log(Level level, const std::string& m, std::string_view error = {}) const;
};

const Logger& engine_log();

}  // namespace tirven::engine
