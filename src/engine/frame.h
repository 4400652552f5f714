#pragma once
// The BGR frame that the grabber produces and the reader consumes.
#include <opencv2/core/mat.hpp>

namespace tirven::engine {

// 8-bit, height × width × 3 (CV_8UC3), blue-green-red, rows contiguous (stride 3 × width),
// owning its pixels.
using BgrFrame = cv::Mat;

}  // namespace tirven::engine
