#pragma once
// What the screen watcher needs of capture, detection and recognition, so a run can be scripted in
// tests. Its clock is the worker's (monotonic time and a sleep that a stop cuts short).
#include "engine/frame.h"
#include "engine/monitors.h"
#include "engine/ocr_types.h"
#include "engine/translator_api.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tirven::watcher {

// The watcher's own OCR reader.
class BoxReader {
public:
    virtual ~BoxReader() = default;
    // Text regions of the frame, in its pixels (detection only).
    virtual std::vector<TextBox> detect(const engine::BgrFrame& frame) = 0;
    // Text lines of the frame, in its pixels.
    virtual std::vector<OcrItem> read(const engine::BgrFrame& frame) = 0;
    virtual QString device() const = 0;
};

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

struct Engines {
    std::function<std::shared_ptr<BoxReader>(int threads, bool use_gpu)> make_reader;
    std::function<std::unique_ptr<MonitorCapture>()> make_capture;
};

using Translator = engine::TranslatorApi;
using TranslatorGetter = std::function<std::shared_ptr<Translator>()>;

}  // namespace tirven::watcher
