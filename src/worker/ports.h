#pragma once
// What the worker needs of capture, recognition and translation, so a run can be scripted in tests.
#include "engine/frame.h"
#include "engine/ocr_types.h"
#include "engine/translator_api.h"
#include "worker/control.h"
#include "worker/quality_pool.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tirven::worker {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual engine::BgrFrame grab() = 0;
    virtual void close() noexcept = 0;
};

class TextReader {
public:
    virtual ~TextReader() = default;
    virtual std::vector<OcrItem> read(const engine::BgrFrame& frame) = 0;
    virtual QString device() const = 0;
};

using LineTranslator = engine::TranslatorApi;

using Rect = std::array<int, 4>;  // x, y, width, height in physical pixels

// How a worker makes its collaborators; the program's own set binds the real engines.
struct Engines {
    std::function<std::unique_ptr<FrameSource>(const Rect&)> make_grabber;
    std::function<std::shared_ptr<TextReader>(std::optional<int> threads, bool use_gpu)> make_reader;
    std::function<std::shared_ptr<LineTranslator>()> make_fast;
    // Starts the quality translator with `fallback` as its fallback; throws when it cannot.
    std::function<std::shared_ptr<LineTranslator>(std::shared_ptr<LineTranslator> fallback)> make_quality;
    std::function<bool()> quality_installed;
    std::function<QString()> quality_model_name;
};

// The monotonic clock in seconds and a sleep that a change on `wake` ends early once `stop()`
// holds; injectable for tests.
struct Clock {
    std::function<double()> now;
    std::function<void(double seconds, Wake& wake, const std::function<bool()>& stop)> sleep;
    static Clock steady();
};

}  // namespace tirven::worker
