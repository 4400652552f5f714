#pragma once
// The "overlay" settings as the subtitle window reads them at each layout and paint. Values of the
// wrong kind read as the default; hand-edited numbers come bounded from the settings' reader.
#include "config/settings.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

namespace tirven::overlay {

struct OverlaySettings {
    bool enabled = true;
    QString position = QStringLiteral("over");
    std::optional<QRect> custom_rect;  // none unless four integers with a positive width and height
    int padding = 14;                  // 0..100
    QColor color{0xFF, 0xFF, 0xFF};
    bool show_previous = false;
    bool cover = false;  // "bg_mode" is "cover"
    bool always_on_top = true;
    bool font_auto = true;
    int font_px = 30;        // 8..200
    double background = 95;  // percent, as stored
    QColor bg_color{0x0A, 0x0A, 0x0E};
    int radius = 12;  // 0..100
    bool animations = true;
};

OverlaySettings read_overlay_settings(const config::SettingsSection& s);

// The custom area of a stored [x, y, width, height], or none when the value is not that.
std::optional<QRect> custom_rect_of(const config::Json& v);

}  // namespace tirven::overlay
