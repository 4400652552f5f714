/*
 * Routes log output into memory for the lifetime of one object, so that a test can run code and
 * then count the lines it wrote. Construction replaces the handlers with its sink, and destruction
 * installs an empty list instead of the earlier handlers.
 */
#pragma once
// Collects the log lines written while it lives.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/log.h"

namespace tirven::test {

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) {
        log::set_level("root", log::Level::Info);
        log::set_handlers({sink_});
    }
    ~LogCapture() { log::set_handlers({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return sink_->lines; }
    // How many records contain `text`.
    long count(const std::string& text) const {
        // A line that holds the text twice still counts once.
        return std::count_if(lines().begin(), lines().end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

private:
    struct Sink : log::Handler {
        void write(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> sink_;
};

}  // namespace tirven::test
