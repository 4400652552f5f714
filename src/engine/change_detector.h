#pragma once
// Tells whether a frame differs enough from the last frame that counted as changed.
#include <optional>

#include "engine/frame.h"

namespace tirven::engine {

class ChangeDetector {
public:
    explicit ChangeDetector(double threshold = 2.0) : threshold_(threshold) {}

    // True for the first frame, for a frame whose reduced size differs from the reference, and
    // when the mean absolute grey difference to the reference is above the threshold; the frame
    // then becomes the reference. Throws std::invalid_argument unless `bgr` is 8-bit, 3 channels.
    bool changed(const BgrFrame& bgr);

    // Every third row and column from the first, each pixel the mean of its three channels (float).
    static cv::Mat reduce(const BgrFrame& bgr);

    const std::optional<cv::Mat>& prev() const { return prev_; }

private:
    std::optional<cv::Mat> prev_;
    double threshold_;
};

}  // namespace tirven::engine
