/*
 * Wraps an OCR pipeline for frames of any size and gives positions in the pixels of the frame
 * passed in. The constructor tries configurations in order of preference and proves each with a
 * sample read. After that, read() finds lines on a shrunken copy but recognises them from the full
 * frame, while detect() returns boxes only, with its own size limit. Both divide their coordinates
 * by the shrink factor before returning.
 */
#include "engine/ocr_reader.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "engine/engine_log.h"

namespace tirven::engine {
namespace {

// Taller frames are shrunk to this many rows for detection.
constexpr int READ_HEIGHT = 220;
constexpr const char* GPU_NAME = "Ekran kartı (DirectML)";
constexpr const char* CPU_NAME = "CPU";

void require_bgr(const BgrFrame& bgr) {
    // An empty frame passes whatever its type.
    if (!bgr.empty() && bgr.type() != CV_8UC3) throw std::invalid_argument("BGR karesi 8 bit, 3 kanal olmalı");
}

}  // namespace

bool gpu_available() {
    try {
        const std::vector<std::string> providers = Ort::GetAvailableProviders();
        return std::find(providers.begin(), providers.end(), "DmlExecutionProvider") != providers.end();
    } catch (...) {
        // A failed query counts as no graphics support, so the caller goes on with the processor.
        return false;
    }
}

// White text on black, used by the constructor to try out a new engine.
cv::Mat sample_image() {
    cv::Mat img(80, 520, CV_8UC3, cv::Scalar::all(0));
    cv::putText(img, "Hello, how are you?", {12, 52}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(255, 255, 255), 2);
    return img;
}

// Without a number, or with 0, half the processors are used, kept between 1 and 4: 6 give 3, 16
// give 4, 1 gives 1. An unknown count (0) is taken as 4 and gives 2.
int Reader::thread_count(std::optional<int> threads, unsigned processors) {
    if (threads && *threads != 0) return *threads;
    const int p = processors ? static_cast<int>(processors) : 4;
    return std::max(1, std::min(4, p / 2));
}

OcrParams Reader::base_params(int threads) {
    return {{"Global.use_cls", false},
            {"Global.text_score", 0.5},
            {"Det.limit_type", std::string("max")},
            {"Det.limit_side_len", 960},
            {"EngineConfig.onnxruntime.intra_op_num_threads", threads}};
}

OcrParams Reader::gpu_params(int threads) {
    OcrParams params = base_params(threads);
    params["EngineConfig.onnxruntime.use_dml"] = true;
    return params;
}

Reader::Reader(std::optional<int> threads, bool use_gpu)
    : Reader(threads, use_gpu, [](const std::optional<OcrParams>& params) -> std::unique_ptr<OcrPipeline> {
          return params ? std::make_unique<OcrEngine>(*params) : std::make_unique<OcrEngine>();
      }) {}

Reader::Reader(std::optional<int> threads, bool use_gpu, const EngineFactory& make_engine) {
    const int n = thread_count(threads, std::thread::hardware_concurrency());
    std::vector<std::pair<const char*, std::optional<OcrParams>>> attempts;
    if (use_gpu) {
        if (gpu_available()) attempts.emplace_back(GPU_NAME, gpu_params(n));
        else
            engine_log().warning("ekran kartı istendi ama DirectML yok (onnxruntime-directml kurulu değil)");
    }
    attempts.emplace_back(CPU_NAME, base_params(n));
    // Last attempt: the pipeline's defaults, in case the parameters above are what fails.
    attempts.emplace_back(CPU_NAME, std::nullopt);

    std::exception_ptr construction_error;
    for (const auto& [name, params] : attempts) {
        try {
            std::unique_ptr<OcrPipeline> made;
            try {
                made = make_engine(params);
                if (!made) throw OcrError("OCR motoru oluşturulamadı");
            } catch (...) {
                // Remembers only failures to build an engine, not failed sample reads, for the
                // rethrow after the loop.
                construction_error = std::current_exception();
                throw;
            }
            // Stored before the sample read, because read() reaches the pipeline through engine_.
            engine_ = std::move(made);
            // Shows faults that appear only when the model runs; an exception here moves on to the
            // next attempt.
            read(sample_image());
            device_ = name;
            break;
        } catch (...) {
            engine_log().log(log::Level::Warning, std::string("OCR ") + name + " ile başlatılamadı, sıradakine geçiliyor",
                             log::describe_exception(std::current_exception()) + "\n" + log::stack_trace());
        }
    }
    // Reached without an engine only if every attempt failed to build one, so construction_error
    // is set. An engine that was built but failed its sample read does not end up here.
    if (!engine_) std::rethrow_exception(construction_error);
    engine_log().info("OCR birimi: " + device_);
}

OcrPipeline& Reader::engine() {
    if (!engine_) throw OcrError("OCR motoru yok");
    return *engine_;
}

BgrFrame Reader::shrink_frame(const BgrFrame& bgr) {
    // Small frames are never enlarged; a frame of 440 rows gets the factor 0.5.
    if (bgr.rows <= READ_HEIGHT) return bgr;
    const double s = static_cast<double>(READ_HEIGHT) / bgr.rows;
    BgrFrame small;
    cv::resize(bgr, small, cv::Size(), s, s, cv::INTER_AREA);
    return small;
}

text::OcrItem Reader::to_item(const Quad& box, const std::string& txt, double sc) {
    const QuadBounds b = bounds(box);
    // The mean of the four corners gives the line's centre even when the box is tilted.
    const float ysum = box[0].y + box[1].y + box[2].y + box[3].y;
    return {static_cast<double>(ysum / 4.0f), static_cast<double>(b.x0), QString::fromStdString(txt), sc,
            static_cast<double>(b.y1 - b.y0), static_cast<double>(b.x1)};
}

std::vector<text::OcrItem> Reader::read_image(const cv::Mat& img, const cv::Mat& detail) {
    const OcrResult result = engine().read_in_detail(img, detail);
    std::vector<text::OcrItem> items;
    // The shortest list sets the count, so a pipeline with uneven lists causes no access past an
    // end.
    const std::size_t n = std::min({result.boxes.size(), result.txts.size(), result.scores.size()});
    for (std::size_t i = 0; i < n; ++i) items.push_back(to_item(result.boxes[i], result.txts[i], result.scores[i]));
    return items;
}

std::vector<text::OcrItem> Reader::read(const BgrFrame& bgr) {
    require_bgr(bgr);
    const BgrFrame img = shrink_frame(bgr);
    // Taken from the rows actually produced; an empty frame gets 1 and avoids a division by zero.
    const double scale = bgr.rows ? static_cast<double>(img.rows) / bgr.rows : 1.0;
    std::vector<text::OcrItem> items = read_image(img, bgr);
    if (scale != 1.0)
        for (text::OcrItem& it : items) {
            // Back to the frame's pixels: with 440 rows shrunk to 220, a centre at 100 becomes
            // 200. The score has no unit of length and stays.
            it.y_centre /= scale, it.x_left /= scale, it.height /= scale, it.x_right /= scale;
        }
    return items;
}

std::vector<text::TextBox> Reader::detect(const BgrFrame& bgr, int max_side) {
    require_bgr(bgr);
    OcrPipeline& e = engine();
    const int longer = std::max(bgr.rows, bgr.cols);
    // With max_side 960, a 1920 x 1080 frame gets 0.5. The cap at 1 prevents enlarging, and an
    // empty frame also gets 1.
    const double s = longer ? std::min(1.0, static_cast<double>(max_side) / longer) : 1.0;
    BgrFrame img;
    if (s < 1) cv::resize(bgr, img, cv::Size(), s, s, cv::INTER_AREA);
    else
        img = bgr;
    const auto sf = static_cast<float>(s);
    std::vector<text::TextBox> boxes;
    for (const Quad& q : e.detect(img)) {
        // Division by a positive factor keeps the order, so the bounds scale as the corners do.
        const QuadBounds b = bounds(q);
        // The casts cut off fractions, so a bound of 50.3 at factor 0.5 becomes 100.
        boxes.push_back(
            {static_cast<int>(b.x0 / sf), static_cast<int>(b.y0 / sf), static_cast<int>(b.x1 / sf), static_cast<int>(b.y1 / sf)});
    }
    return boxes;
}

}  // namespace tirven::engine
