#pragma once
// What the screen watcher needs of capture, detection and recognition, so a run can be scripted in
// tests.
#include "engine/frame.h"
#include "engine/monitors.h"
#include "engine/text_reader.h"
#include "engine/translator_api.h"

#include <functional>
#include <memory>
#include <vector>

namespace tirven::watcher {

// The screen capture of one run.
class MonitorCapture {
public:
    virtual ~MonitorCapture() = default;
    // Entry 0 the whole screen, entry 1 the first monitor, then the others.
    virtual std::vector<engine::ScreenMonitor> monitors() = 0;
    // The pixels of the whole monitor.
    virtual engine::BgrFrame grab(const engine::Monitor& monitor) = 0;
    virtual void close() noexcept = 0;
};

// How the screen watcher makes its reader and its capture; the program's own set is
// program_watch_engines().
struct WatchEngines {
    engine::TextReaderFactory make_reader;
    std::function<std::unique_ptr<MonitorCapture>()> make_capture;
};

using TranslatorGetter = std::function<std::shared_ptr<engine::TranslatorApi>()>;

}  // namespace tirven::watcher
