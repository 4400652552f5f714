#pragma once
// What the worker needs of capture, recognition and translation, so a run can be scripted in tests.
#include "engine/frame.h"
#include "engine/text_reader.h"
#include "engine/translator_api.h"
#include "loop/rect.h"

#include <QString>

#include <functional>
#include <memory>

namespace tirven::worker {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual engine::BgrFrame grab() = 0;
    virtual void close() noexcept = 0;
};

// How a worker makes the collaborators of its strip; the program's own set is
// program_strip_engines().
struct StripEngines {
    std::function<std::unique_ptr<FrameSource>(const loop::Rect&)> make_grabber;
    engine::TextReaderFactory make_reader;
    std::function<std::shared_ptr<engine::TranslatorApi>()> make_fast;
    // Starts the quality translator with `fallback` as its fallback; throws when it cannot.
    std::function<std::shared_ptr<engine::TranslatorApi>(std::shared_ptr<engine::TranslatorApi> fallback)> make_quality;
    std::function<bool()> quality_installed;
    std::function<QString()> quality_model_name;
};

}  // namespace tirven::worker
