#pragma once
// The OCR pipeline: detection, whole level lines of its boxes, perspective crops, recognition, text-score filter.
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "engine/ocr_settings.h"
#include "engine/text_detector.h"
#include "engine/text_recognizer.h"

namespace tirven::engine {

// Model files in the OCR model folder, fetched by scripts/fetch-models.
inline constexpr const char* DET_MODEL_FILE = "ch_PP-OCRv4_det_mobile.onnx";
inline constexpr const char* REC_MODEL_FILE = "PP-OCRv6_rec_small.onnx";

// The folder of the OCR models: the one set by set_ocr_model_dir, else "models/ocr" in the
// install root.
std::filesystem::path ocr_model_dir();
void set_ocr_model_dir(std::filesystem::path dir);

// A full read: boxes, texts and scores in corresponding order, in the image's pixels.
struct OcrResult {
    std::vector<Quad> boxes;
    std::vector<std::string> txts;  // UTF-8
    std::vector<double> scores;
};

// What the reader needs of an OCR engine.
class OcrPipeline {
public:
    virtual ~OcrPipeline() = default;
    virtual OcrResult read(const cv::Mat& bgr) = 0;
    // A full read of `bgr` whose lines are recognised from `detail`, the same picture at a larger
    // size; the boxes stay in the pixels of `bgr`. Without an override, `bgr` is read alone.
    virtual OcrResult read_in_detail(const cv::Mat& bgr, const cv::Mat& detail) {
        (void)detail;
        return read(bgr);
    }
    virtual std::vector<Quad> detect(const cv::Mat& bgr) = 0;
};

class OcrEngine : public OcrPipeline {
public:
    // With the pipeline's own defaults (OcrSettings), or with a parameter map over them. Throws
    // std::invalid_argument for a bad map and OcrError for models that cannot be loaded.
    OcrEngine();
    explicit OcrEngine(const OcrParams& params);

    // Empty for an empty image or one too small to detect in; std::invalid_argument unless BGR.
    OcrResult read(const cv::Mat& bgr) override;
    // Detection on `bgr`, each line cut out of `detail` for recognition: a frame shrunk for
    // detection loses the letters' detail that recognition needs (shrunk to 220 rows and then
    // enlarged to the model's height, a 33 px line loses its word gaps).
    OcrResult read_in_detail(const cv::Mat& bgr, const cv::Mat& detail) override;
    std::vector<Quad> detect(const cv::Mat& bgr) override;

    // The line under `box`, straightened by a perspective warp; turned upright when it is at least
    // 1.5 times as high as wide.
    static cv::Mat crop(const cv::Mat& bgr, const Quad& box);

private:
    OcrSettings settings_;
    TextDetector det_;
    TextRecognizer rec_;
};

}  // namespace tirven::engine
