#pragma once
// Text detection of the PP-OCR kind: a DB text-probability model and its box post-processing.
#include <geos_c.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/ocr_settings.h"
#include "engine/ort_model.h"

namespace tirven::engine {

// A text line's corner points: top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<cv::Point2f, 4>;

// The smallest and largest x and y of a quad's corners.
struct QuadBounds {
    float x0, y0, x1, y1;
};
inline QuadBounds bounds(const Quad& q) {
    QuadBounds b{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const auto& p : q) {
        b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

class TextDetector {
public:
    TextDetector(const OcrSettings& settings, const std::filesystem::path& model);
    ~TextDetector();
    TextDetector(const TextDetector&) = delete;
    TextDetector& operator=(const TextDetector&) = delete;

    // The text lines of a BGR image in its own pixels, top to bottom, then left to right.
    std::vector<Quad> operator()(const cv::Mat& bgr);

    // The size handed to the model: scaled by the limit, each side rounded to a multiple of 32;
    // an empty size when a side would become 0. With "max" the limit is at least 960, 1500 or
    // 2000 px for a longer side below 960, below 1500 or longer.
    static cv::Size input_size(cv::Size image, const std::string& limit_type, int limit_side_len);
    // Boxes of the probability map `pred` (values 0 to 1), mapped to an image of size `dest`.
    std::vector<Quad> boxes_from_map(const cv::Mat& pred, cv::Size dest) const;
    // Top to bottom by the first corner; boxes less than 10 px apart vertically go left to right.
    static void sort_boxes(std::vector<Quad>& boxes);
    // The boxes whose tilt moves their line by at most LEVEL_DRIFT of their height from one end to
    // the other, made level: their horizontal extent, their height about their centre. Rendered lines
    // are level, and the slight tilt that the smallest rectangle around a line's map takes from
    // its letters' shapes skews the straightened crop enough to lose word gaps ("tomorrowthen").
    // Steeper boxes are kept.
    static std::vector<Quad> level_small_tilts(std::vector<Quad> boxes);
    static constexpr float LEVEL_DRIFT = 0.25f;
    // The boxes with the parts of one text line joined: the map often breaks a line at a word gap
    // over a busy picture, and a part of one or two letters read alone comes out wrong ("a" as
    // "na", "I" as nothing) while overlapping parts read the letters they share twice. Two boxes
    // join when their centres lie within ROW_OFFSET of the taller one's height of each other and
    // the gap between them is below JOIN_GAP of it (a speaker's name set apart by a wider gap stays
    // a box of its own). Sorted as sort_boxes sorts.
    static std::vector<Quad> join_line_parts(std::vector<Quad> boxes);
    static constexpr float ROW_OFFSET = 0.25f;
    static constexpr float JOIN_GAP = 0.25f;
    // The boxes lengthened at both ends by END_MARGIN of their height, into free space only (up
    // to a neighbour on the same row and the image's edge): the map misses a lone "I" or "a" at
    // the start or end of a line, and cuts into a line's first letter.
    static std::vector<Quad> widen_line_ends(std::vector<Quad> boxes, cv::Size image);
    static constexpr float END_MARGIN = 0.3f;

private:
    std::vector<cv::Point2f> unclip(const std::array<cv::Point2f, 4>& box) const;

    OcrSettings settings_;
    OrtModel model_;
    GEOSContextHandle_t geos_;
};

}  // namespace tirven::engine
