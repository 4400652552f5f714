/*
 * Replaces the log's handlers with one in-memory sink for the object's lifetime, so that a test
 * can ask what was logged; writers and readers meet under the sink's mutex.
 */
#pragma once
// Collects the log lines written while it lives.
#include "config/log.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tirven::testing {

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) {
        log::set_level("root", log::Level::Info);
        log::set_handlers({sink_});
    }
    // Leaves the log without handlers, not with those set before; the root level stays at Info.
    ~LogCapture() { log::set_handlers({}); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    bool contains(const std::string& part) const { return count(part) > 0; }
    // How many lines contain `part`.
    long count(const std::string& part) const {
        // A copy, so the search holds no lock.
        const auto all = lines();
        return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

private:
    struct Sink : log::Handler {
        void write(const std::string& line) override {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        }
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> sink_;
};

}  // namespace tirven::testing
