/*
 * Computes where the subtitle window goes, in steps that build on each other: the screen is chosen
 * first, the width follows from it, and the geometry needs the text measured at that width. The
 * bottom edge is the anchor, so taller text grows upward.
 */
#include "overlay/overlay_layout.h"

#include <algorithm>
#include <cmath>

namespace tirven::overlay {

QRect overlay_screen(const QList<QRect>& screens, const QRect& primary, const QRect& capture,
                     const std::optional<QRect>& custom) {
    if (!custom && capture.isNull()) return primary;
    const QPoint centre = custom ? custom->center() : capture.center();
    for (const QRect& s : screens)
        if (s.contains(centre)) return s;
    return primary;
}

namespace {

bool is_over(const OverlayPlan& p) {
    return !p.custom && p.position == QLatin1String("over") && !p.capture.isNull();
}

}  // namespace

int overlay_width(const OverlayPlan& p) {
    int width;
    if (p.custom) width = p.custom->width();
    else if (is_over(p))
        width = p.capture.width() + 16;
    else if (!p.capture.isNull())
        width = std::max(p.capture.width(), 560);
    else
        width = static_cast<int>(p.screen.width() * 0.6);
    // The cap holds for a custom area too, and leaves room for the horizontal clamp in
    // overlay_geometry.
    return std::min(width, p.screen.width() - 20);
}

OverlayGeometry overlay_geometry(const OverlayPlan& p, int width, int pad, bool cover, const TextBlock& text) {
    double content = text.main_height;
    if (text.previous) content += text.previous->height() + 6;
    int h = static_cast<int>(content + 2 * pad);

    int cx;
    int bottom;
    const QRect& scr = p.screen;
    if (p.custom) {
        cx = p.custom->center().x();
        bottom = p.custom->bottom();
    } else if (is_over(p)) {
        // Covers the whole strip even with short text. A strip at top 900, height 60 gives bottom
        // 963 and h 68, so the window spans 895 to 962.
        h = std::max(h, p.capture.height() + 8);
        cx = p.capture.center().x();
        bottom = p.capture.bottom() + 4;
    } else if (p.position == QLatin1String("above") && !p.capture.isNull()) {
        cx = p.capture.center().x();
        bottom = p.capture.top() - 8;
    } else {
        cx = scr.center().x();
        bottom = scr.bottom() - static_cast<int>(scr.height() * 0.08);
    }

    OverlayGeometry g;
    const int x = std::max(scr.left(), std::min(cx - width / 2, scr.right() - width));
    const int y = std::max(scr.top(), bottom - h);
    g.window = QRect(x, y, width, h);
    // Text sits at the bottom of a window made taller than it needs: h 68, pad 10 and content 30
    // give top 28.
    g.top = std::max(pad, static_cast<int>(h - pad - content));
    if (cover) {
        g.box = QRectF(0, 0, width, h);
    } else {
        double tw = text.main_width;
        if (text.previous) tw = std::max(tw, text.previous->width());
        const double bw = std::min(double(width), tw + 2 * pad);
        // Without cover the box hugs the text; in the same example it starts at 18 and is 50 high.
        g.box = QRectF((width - bw) / 2, std::max(0, g.top - pad), bw, std::min(double(h), content + 2 * pad));
    }
    return g;
}

int overlay_font_px(bool font_auto, double text_h, double dpr, int font_px) {
    // A height of 0 means none was measured. For example, 60 physical pixels at ratio 1.5 are 40
    // logical, and 92 % of that truncates to 36.
    if (font_auto && text_h != 0) return static_cast<int>(std::max(16.0, std::min(72.0, text_h / dpr * 0.92)));
    return font_px;
}

int background_alpha(double percent) {
    const double p = std::clamp(std::trunc(percent), 0.0, 100.0);
    // 55.9 is cut to 55 and gives 140; values outside 0 to 100 are clamped first.
    return static_cast<int>(255 * p / 100);
}

}  // namespace tirven::overlay
