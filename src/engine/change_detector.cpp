#include "engine/change_detector.h"

#include <opencv2/core.hpp>
#include <stdexcept>

namespace tirven::engine {

cv::Mat ChangeDetector::reduce(const BgrFrame& bgr) {
    if (bgr.type() != CV_8UC3) throw std::invalid_argument("BGR karesi 8 bit, 3 kanal olmalı");
    const int rows = (bgr.rows + 2) / 3, cols = (bgr.cols + 2) / 3;
    cv::Mat small(rows, cols, CV_32F);
    for (int i = 0; i < rows; ++i) {
        const uchar* p = bgr.ptr<uchar>(3 * i);
        float* out = small.ptr<float>(i);
        for (int j = 0; j < cols; ++j, p += 9)
            out[j] = (static_cast<float>(p[0]) + static_cast<float>(p[1]) + static_cast<float>(p[2])) / 3.0f;
    }
    return small;
}

bool ChangeDetector::changed(const BgrFrame& bgr) {
    cv::Mat small = reduce(bgr);
    if (!prev_ || prev_->size() != small.size()) {
        prev_ = std::move(small);
        return true;
    }
    const double diff = small.empty() ? 0.0 : cv::norm(small, *prev_, cv::NORM_L1) / static_cast<double>(small.total());
    if (diff > threshold_) {
        prev_ = std::move(small);
        return true;
    }
    return false;
}

}  // namespace tirven::engine
