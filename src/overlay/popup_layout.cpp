/*
 * Sizes a popup in two steps, because the box's height depends on a document that must first be
 * wrapped to the frame's width.
 */
#include "overlay/popup_layout.h"

#include <algorithm>
#include <cmath>

namespace tirven::overlay {

PopupFrame popup_frame(const QRect& physical, int segments, const QRect& geo, double dpr) {
    PopupFrame f;
    f.found = QRectF((physical.x() - geo.x()) / dpr, (physical.y() - geo.y()) / dpr, physical.width() / dpr,
                     physical.height() / dpr);
    // 100 logical px over 2 segments gives 31 px; zero segments count as one.
    const double share = f.found.height() / std::max(1, segments) * 0.62;
    f.font_px = static_cast<int>(std::trunc(std::max(15.0, std::min(46.0, share))));
    f.width = std::max(f.found.width() + 24, 280.0);
    return f;
}

QRectF popup_box(const PopupFrame& f, double doc_height, const QRect& geo) {
    QRectF box(f.found.center().x() - f.width / 2, f.found.top() - 4, f.width, std::max(doc_height + 16, f.found.height() + 8));
    // The left margin is applied last, so a box too wide for the screen starts at 4.
    box.moveLeft(std::max(4.0, std::min(box.left(), geo.width() - box.width() - 4)));
    return box;
}

}  // namespace tirven::overlay
