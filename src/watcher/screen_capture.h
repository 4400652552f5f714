#pragma once
// The program's engines for the screen watcher: the OCR reader and the X11 monitor capture.
#include "engine/grabber.h"
#include "watcher/ports.h"

#include <memory>

namespace tirven::watcher {

// Grabs whole monitors of the X screen; the grabber follows the monitor asked for.
class ScreenCapture : public MonitorCapture {
public:
    std::vector<engine::ScreenMonitor> monitors() override { return engine::list_monitors(); }
    engine::BgrFrame grab(const engine::Monitor& monitor) override;
    void close() noexcept override { grabber_.reset(); }

private:
    std::unique_ptr<engine::Grabber> grabber_;
};

WatchEngines program_watch_engines();

}  // namespace tirven::watcher
