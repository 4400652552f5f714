#pragma once
// The OCR reader: recognition and detection of BGR frames on the processor or the graphics card.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/ocr_engine.h"
#include "text/ocr_types.h"

namespace tirven::engine {

// Makes an engine with a parameter map, or with the pipeline's defaults when there is none.
using EngineFactory = std::function<std::unique_ptr<OcrPipeline>(const std::optional<OcrParams>&)>;

class Reader {
public:
    // Tries, in order, the graphics card (only with `use_gpu` and DirectML present), the processor
    // with the reader's parameters, and the processor with the pipeline's defaults; each attempt
    // must pass a warm-up read. Throws the last error when no attempt could make an engine.
    explicit Reader(std::optional<int> threads = std::nullopt, bool use_gpu = false);
    Reader(std::optional<int> threads, bool use_gpu, const EngineFactory& make_engine);
    Reader(Reader&&) noexcept = default;
    Reader& operator=(Reader&&) noexcept = default;

    // The text lines of the frame in its own pixels; frames taller than 220 px are detected at 220 px,
    // their lines recognised at the frame's own size.
    // Throws OcrError on a reader without engine, and what the engine throws.
    std::vector<text::OcrItem> read(const BgrFrame& bgr);
    // The text regions of the frame, its longer side bounded by `max_side` for detection.
    std::vector<text::TextBox> detect(const BgrFrame& bgr, int max_side = 1280);

    // "Ekran kartı (DirectML)" or "CPU".
    const std::string& device() const { return device_; }

    // `threads` when given and not zero, else half the processors (4 when unknown), 1 to 4.
    static int thread_count(std::optional<int> threads, unsigned processors);
    // The reader's parameter map for `threads`, and the graphics-card map.
    static OcrParams base_params(int threads);
    static OcrParams gpu_params(int threads);
    // The frame itself when it is at most 220 px high, else a copy shrunk to 220 px (area filter).
    static BgrFrame shrink_frame(const BgrFrame& bgr);
    static text::OcrItem to_item(const Quad& box, const std::string& txt, double sc);

private:
    std::vector<text::OcrItem> read_image(const cv::Mat& img, const cv::Mat& detail);
    OcrPipeline& engine();

    std::unique_ptr<OcrPipeline> engine_;
    std::string device_ = "CPU";
};

// True when ONNX Runtime offers the DirectML execution provider; false on any error.
bool gpu_available();

// The warm-up image: "Hello, how are you?" in white on 80 × 520 black.
cv::Mat sample_image();

}  // namespace tirven::engine
