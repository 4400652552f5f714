#pragma once
// Placement of the subtitle window: pure functions of the settings, the English strip, the screen
// and the measured text. All in logical pixels: the window and the strip in desktop coordinates,
// the text top and the box in window coordinates. Integer rectangles follow QRect's conventions
// (right = left + width - 1, centre truncated toward zero).
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace tirven::overlay {

// What decides the window's width and anchor.
struct OverlayPlan {
    QRect screen;                 // geometry of the window's screen
    QRect capture;                // the English strip; null before the first run
    QString position;             // "over", "above", "custom"; anything else: near the screen bottom
    std::optional<QRect> custom;  // the custom area, only with the position "custom"
};

// The measured text block: the main document's height and widest line, and the previous line's.
struct TextBlock {
    double main_height = 0;
    double main_width = 0;
    std::optional<QSizeF> previous;  // (widest line, height) of the previous-line document
};

struct OverlayGeometry {
    QRect window;  // desktop coordinates
    int top = 0;   // top of the text block
    QRectF box;    // background box
};

// The screen of the window: the one holding the custom area's centre when there is one, else the
// strip's centre, else (or when no screen holds that point) the primary screen.
QRect overlay_screen(const QList<QRect>& screens, const QRect& primary, const QRect& capture, const std::optional<QRect>& custom);

// The window width, at most the screen width - 20.
int overlay_width(const OverlayPlan& plan);

// Height, position, text top and box for a text block laid out at overlay_width - 2 * pad.
OverlayGeometry overlay_geometry(const OverlayPlan& plan, int width, int pad, bool cover, const TextBlock& text);

// The font pixel size of the current line: the recognised height (physical pixels) turned logical
// by the primary screen's ratio `dpr`, taken at 92 % within 16..72; else the fixed size.
int overlay_font_px(bool font_auto, double text_h, double dpr, int font_px);

// The box alpha 0..255 of a background percent.
int background_alpha(double percent);

}  // namespace tirven::overlay
