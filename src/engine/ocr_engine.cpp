/*
 * Reads text from a picture in two stages: the detector finds boxes, then the recogniser reads the
 * strip cut out under each. Detection and recognition may use two sizes of the same picture, with
 * boxes scaled in between. The model folder is shared by the whole process and is looked up when
 * an engine is built, so a change affects only engines built later.
 */
#include "engine/ocr_engine.h"

#include <opencv2/imgproc.hpp>

#include "config/constants.h"

namespace tirven::engine {
namespace {

std::filesystem::path& model_dir_override() {
    static std::filesystem::path dir;
    return dir;
}

// A path given in the settings wins over the default folder and file name.
std::filesystem::path model_path(const std::string& given, const char* file) {
    return given.empty() ? ocr_model_dir() / file : std::filesystem::path(given);
}

}  // namespace

std::filesystem::path ocr_model_dir() {
    if (!model_dir_override().empty()) return model_dir_override();
    return config::paths().root / "models" / "ocr";
}

void set_ocr_model_dir(std::filesystem::path dir) {
    model_dir_override() = std::move(dir);
}

OcrEngine::OcrEngine() : OcrEngine(OcrParams{}) {}

// settings_ must stay declared before det_ and rec_, whose initialisers read it.
OcrEngine::OcrEngine(const OcrParams& params)
    : settings_(OcrSettings::from(params)),
      det_(settings_, model_path(settings_.det_model_path, DET_MODEL_FILE)),
      rec_(settings_, model_path(settings_.rec_model_path, REC_MODEL_FILE)) {}

std::vector<Quad> OcrEngine::detect(const cv::Mat& bgr) {
    return det_(bgr);
}

OcrResult OcrEngine::read(const cv::Mat& bgr) {
    return read_in_detail(bgr, bgr);
}

OcrResult OcrEngine::read_in_detail(const cv::Mat& bgr, const cv::Mat& detail) {
    if (detail.type() != bgr.type()) throw std::invalid_argument("ayrıntı görüntüsü de BGR olmalı");
    OcrResult result;
    std::vector<Quad> boxes = det_(bgr);
    if (boxes.empty()) return result;
    if (settings_.whole_lines)
        boxes = TextDetector::widen_line_ends(TextDetector::join_line_parts(TextDetector::level_small_tilts(std::move(boxes))),
                                              bgr.size());
    std::vector<cv::Mat> lines;
    lines.reserve(boxes.size());
    // A picture of 220 rows with a detail of 1100 gives sy = 5, so a corner at y = 40 is cut at y
    // = 200.
    const float sx = bgr.cols ? static_cast<float>(detail.cols) / static_cast<float>(bgr.cols) : 1.0f;
    const float sy = bgr.rows ? static_cast<float>(detail.rows) / static_cast<float>(bgr.rows) : 1.0f;
    // The box is a copy: the scaled corners serve the crop alone, and the result keeps the pixels
    // of bgr.
    for (Quad box : boxes) {
        for (cv::Point2f& p : box) p.x *= sx, p.y *= sy;
        lines.push_back(crop(detail, box));
    }
    const std::vector<Recognised> texts = rec_(lines);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A weak line is left out of all three lists at once, so their indexes still match.
        if (texts[i].score < settings_.text_score) continue;
        result.boxes.push_back(boxes[i]);
        result.txts.push_back(texts[i].text);
        result.scores.push_back(texts[i].score);
    }
    return result;
}

cv::Mat OcrEngine::crop(const cv::Mat& bgr, const Quad& box) {
    // The longer of two opposite edges sets the size, so a skewed box is not squeezed. Corners run
    // top left, top right, bottom right, bottom left.
    const int w = static_cast<int>(std::max(cv::norm(box[0] - box[1]), cv::norm(box[2] - box[3])));
    const int h = static_cast<int>(std::max(cv::norm(box[0] - box[3]), cv::norm(box[1] - box[2])));
    const cv::Point2f target[4] = {
        {0, 0}, {static_cast<float>(w), 0}, {static_cast<float>(w), static_cast<float>(h)}, {0, static_cast<float>(h)}};
    const cv::Mat m = cv::getPerspectiveTransform(box.data(), target);
    cv::Mat line;
    cv::warpPerspective(bgr, line, m, cv::Size(w, h), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    // A strip 30 wide and 45 high is turned, one 44 high is not.
    if (line.rows >= 1.5 * line.cols) cv::rotate(line, line, cv::ROTATE_90_COUNTERCLOCKWISE);
    return line;
}

}  // namespace tirven::engine
