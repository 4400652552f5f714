#pragma once
// Collects the log lines written while it lives.
#include "config/log.h"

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
    ~LogCapture() { log::set_handlers({}); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    bool contains(const std::string& part) const {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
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
