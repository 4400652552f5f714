/*
 * Converts a window's rectangle to physical pixels by scaling its distance from the screen's
 * origin.
 */
#include "overlay/screen_geometry.h"

#include <cmath>

namespace tirven::overlay {

QList<int> physical_rect(QPoint screen_origin, QPoint window_origin, const QRect& r, double dpr) {
    // S.x 1920, O.x 1930, r.x 5: offset 15, at 1.5 gives 1942.5, hence 1942.
    const QPoint offset = window_origin - screen_origin + r.topLeft();
    const auto trunc = [](double v) { return static_cast<int>(std::trunc(v)); };
    return {trunc(screen_origin.x() + offset.x() * dpr), trunc(screen_origin.y() + offset.y() * dpr), trunc(r.width() * dpr),
            trunc(r.height() * dpr)};
}

}  // namespace tirven::overlay
