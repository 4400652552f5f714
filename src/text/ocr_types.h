#pragma once
// What the OCR reader hands the text processing: recognised lines and detected regions.
#include <QString>

namespace tirven::text {

// One recognised text line in the coordinates of the frame that was read.
struct OcrItem {
    double y_centre = 0;
    double x_left = 0;
    QString text;
    double confidence = 0;
    double height = 20;
    double x_right = 0;
};

// One detected text region (integer pixel corners).
struct TextBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

}  // namespace tirven::text
