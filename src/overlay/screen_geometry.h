#pragma once
// Logical and physical screen rectangles. Windows are placed in Qt's logical pixels; capture and
// popup items use physical desktop pixels. A screen's origin S has the same numbers in both, and
// every length on it is its logical length times the screen's device pixel ratio d.
#include <QList>
#include <QPoint>
#include <QRect>

namespace tirven::overlay {

// [x, y, w, h] in physical pixels of a rectangle `r` in the coordinates of a window whose top-left
// corner is `window_origin`, on a screen whose origin is `screen_origin`: S + (O - S + r) * d, each
// number truncated toward zero after the whole sum.
QList<int> physical_rect(QPoint screen_origin, QPoint window_origin, const QRect& r, double dpr);

}  // namespace tirven::overlay
