#pragma once
// Painted backdrops of the benchmarks' scenes.
#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

namespace tirven::bench {

// Fills `area` with a gradient from its top edge to its bottom edge through `stops` (a sky over land).
inline void fill_top_down(QPainter& p, const QRect& area, const QGradientStops& stops) {
    QLinearGradient gradient(area.left(), area.top(), area.left(), area.top() + area.height());
    gradient.setStops(stops);
    p.fillRect(area, gradient);
}

}  // namespace tirven::bench
