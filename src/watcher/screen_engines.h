#pragma once
// The program's engines for the screen watcher: the OCR reader and the X11 monitor capture.
#include "engine/grabber.h"
#include "engine/ocr_reader.h"
#include "watcher/ports.h"

#include <memory>

namespace tirven::watcher {

class OcrBoxReader : public BoxReader {
public:
    OcrBoxReader(int threads, bool use_gpu) : reader_(threads, use_gpu) {}
    std::vector<TextBox> detect(const engine::BgrFrame& frame) override { return reader_.detect(frame); }
    std::vector<OcrItem> read(const engine::BgrFrame& frame) override { return reader_.read(frame); }
    QString device() const override { return QString::fromStdString(reader_.device()); }

private:
    engine::Reader reader_;
};

// Grabs whole monitors of the X screen; the grabber follows the monitor asked for.
class ScreenCapture : public MonitorCapture {
public:
    std::vector<engine::ScreenMonitor> monitors() override { return engine::list_monitors(); }
    engine::BgrFrame grab(const engine::Monitor& monitor) override;
    void close() noexcept override { grabber_.reset(); }

private:
    std::unique_ptr<engine::Grabber> grabber_;
};

Engines screen_engines();

}  // namespace tirven::watcher
