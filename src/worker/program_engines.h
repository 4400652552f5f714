#pragma once
// The program's engines for a worker: the X11 grabber, the OCR reader, the neural translator and
// the quality translator over the language-model server.
#include "engine/grabber.h"
#include "engine/llm_config.h"
#include "engine/ocr_reader.h"
#include "worker/ports.h"

namespace tirven::worker {

class ScreenSource : public FrameSource {
public:
    explicit ScreenSource(const Rect& rect) : grabber_({double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])}) {}
    engine::BgrFrame grab() override { return grabber_.grab(); }
    void close() noexcept override { grabber_.close(); }

private:
    engine::Grabber grabber_;
};

class OcrTextReader : public TextReader {
public:
    OcrTextReader(std::optional<int> threads, bool use_gpu) : reader_(threads, use_gpu) {}
    std::vector<OcrItem> read(const engine::BgrFrame& frame) override { return reader_.read(frame); }
    QString device() const override { return QString::fromStdString(reader_.device()); }

private:
    engine::Reader reader_;
};

// Engines whose fast translator comes from `make_fast` and whose quality translator serves the
// files of `llm`; the rest are the program's.
Engines screen_engines(std::function<std::shared_ptr<LineTranslator>()> make_fast,
                       engine::LlmConfig& llm = engine::llm_config());

// The program's engines: screen_engines() with the neural translator of the model folders.
Engines program_engines();

}  // namespace tirven::worker
