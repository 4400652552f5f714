/*
 * Converts a physical strip to logical pixels on the screen that holds its top-left corner.
 * strip_ratio and logical_strip both choose that screen through holder(), so for the same
 * arguments they agree on it. app_screens and primary_screen supply those arguments from Qt.
 */
#include "psmode/screen_ratio.h"

#include <QGuiApplication>
#include <QScreen>

namespace tirven::psmode {
namespace {

// The far edges are excluded, so neighbouring screens do not both claim a corner. A screen at x 0
// with logical width 1280 and ratio 1.5 holds x from 0 to 1919.
bool holds(const ScreenInfo& s, int x, int y) {
    const QRect& g = s.geometry;
    return g.x() <= x && x < g.x() + g.width() * s.ratio && g.y() <= y && y < g.y() + g.height() * s.ratio;
}

const ScreenInfo& holder(const QRect& strip, const std::vector<ScreenInfo>& screens, const ScreenInfo& primary) {
    for (const auto& s : screens)
        if (holds(s, strip.x(), strip.y())) return s;
    return primary;
}

ScreenInfo info(const QScreen* s) {
    return {s->geometry(), s->devicePixelRatio()};
}

}  // namespace

double strip_ratio(const QRect& strip, const std::vector<ScreenInfo>& screens, const ScreenInfo& primary) {
    return holder(strip, screens, primary).ratio;
}

QRect logical_strip(const QRect& strip, const std::vector<ScreenInfo>& screens, const ScreenInfo& primary) {
    const ScreenInfo& s = holder(strip, screens, primary);
    const int gx = s.geometry.x(), gy = s.geometry.y();
    const double r = s.ratio;
    // With gx 1920 and ratio 1.5, a strip at x 2220 and 600 wide lands at 1920 + 300 / 1.5 = 2120
    // and is 400 wide.
    return QRect(gx + static_cast<int>((strip.x() - gx) / r), gy + static_cast<int>((strip.y() - gy) / r),
                 static_cast<int>(strip.width() / r), static_cast<int>(strip.height() / r));
}

std::vector<ScreenInfo> app_screens() {
    std::vector<ScreenInfo> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(info(s));
    return out;
}

ScreenInfo primary_screen() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? info(s) : ScreenInfo{};
}

}  // namespace tirven::psmode
