#pragma once
// Text recognition of the PP-OCR kind: a CTC line model read at a height of 48 px.
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "engine/ocr_settings.h"
#include "engine/ort_model.h"

namespace tirven::engine {

struct Recognised {
    std::string text;  // UTF-8
    double score = 0;  // mean of the kept per-step maxima, 0 when nothing was kept
};

class TextRecognizer {
public:
    static constexpr int HEIGHT = 48;
    static constexpr int MIN_WIDTH = 320;
    // Widest to narrowest line of one batch, at most.
    static constexpr double BATCH_SPREAD = 1.1;

    // Throws OcrError when the model has no dictionary (neither a keys file nor the model's
    // "character" metadata) or the dictionary does not fit the model's classes.
    TextRecognizer(const OcrSettings& settings, const std::filesystem::path& model);

    // One result per BGR line image, in the given order; read in batches sorted by aspect ratio.
    std::vector<Recognised> operator()(const std::vector<cv::Mat>& lines);

    // Greedy CTC decoding of probabilities (steps × classes): repeats merged, blanks (class 0)
    // dropped. The model often scores a word gap's space below the blank; between two characters
    // a space (the last class, when it is " ") whose probability reaches `gap_space_min` at some
    // step is kept (between the letters of one word it stays below 0.02 on rendered subtitles).
    // The score counts the characters that won their steps only.
    static Recognised decode(const float* probs, int steps, int classes, const std::vector<std::string>& chars,
                             double gap_space_min);

private:
    OcrSettings settings_;
    OrtModel model_;
    std::vector<std::string> chars_;  // class names: "blank", the dictionary (full-width forms as ASCII), then " "
};

}  // namespace tirven::engine
