#pragma once
// From a physical capture strip to the logical rectangle the overlay is placed with. A screen's origin
// is in physical pixels and its size in logical pixels, so it covers gx <= x < gx + gw * r physically.
#include <QRect>
#include <vector>

namespace tirven::psmode {

struct ScreenInfo {
    QRect geometry;      // origin physical, size logical (as QScreen::geometry gives it)
    double ratio = 1.0;  // device pixel ratio
};

// The ratio of the first screen that holds the strip's top-left corner, else the primary screen's.
double strip_ratio(const QRect& strip, const std::vector<ScreenInfo>& screens, const ScreenInfo& primary);

// The strip in logical pixels on the screen that holds it: origin gx + (x - gx) / r, size w / r,
// each truncated toward zero.
QRect logical_strip(const QRect& strip, const std::vector<ScreenInfo>& screens, const ScreenInfo& primary);

// The application's screens in Qt's order, and its primary screen.
std::vector<ScreenInfo> app_screens();
ScreenInfo primary_screen();

}  // namespace tirven::psmode
