#pragma once
// The program's engines for a worker: the X11 grabber, the OCR reader, the neural translator and
// the quality translator over the language-model server.
#include "engine/grabber.h"
#include "engine/llm_config.h"
#include "worker/ports.h"

namespace tirven::worker {

class ScreenSource : public FrameSource {
public:
    explicit ScreenSource(const loop::Rect& rect)
        : grabber_({double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])}) {}
    engine::BgrFrame grab() override { return grabber_.grab(); }
    void close() noexcept override { grabber_.close(); }

private:
    engine::Grabber grabber_;
};

// Engines whose fast translator comes from `make_fast` and whose quality translator serves the
// files of `llm`; the rest are the program's.
StripEngines strip_engines(std::function<std::shared_ptr<engine::TranslatorApi>()> make_fast,
                           engine::LlmConfig& llm = engine::llm_config());

// The program's engines: strip_engines() with the neural translator of the model folders.
StripEngines program_strip_engines();

}  // namespace tirven::worker
