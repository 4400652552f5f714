/*
 * Turns the stored overlay section into typed values, replacing unusable colours with defaults and
 * dropping a malformed custom area. Nothing is cached, so each call sees the current settings.
 */
#include "overlay/overlay_settings.h"

namespace tirven::overlay {

namespace {

QColor colour_of(const std::string& text, const char* fallback) {
    const QString name = QString::fromStdString(text);
    return QColor::isValidColorName(name) ? QColor(name) : QColor(fallback);
}

}  // namespace

std::optional<QRect> custom_rect_of(const config::Json& v) {
    constexpr long long limit = 1'000'000;  // beyond any desktop
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    long long n[4];
    for (int i = 0; i < 4; ++i) {
        // A number stored as 10.0 is a float and rejects the whole area.
        if (!v[i].is_number_integer()) return std::nullopt;
        n[i] = v[i].get<long long>();
        // The bound also keeps the int casts below from overflowing.
        if (n[i] < -limit || n[i] > limit) return std::nullopt;
    }
    // The order is left, top, width, height. Negative positions are valid, as for a screen left of
    // the primary one, so [-1920, 0, 800, 120] passes, while a zero width or height does not.
    if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return QRect(int(n[0]), int(n[1]), int(n[2]), int(n[3]));
}

OverlaySettings read_overlay_settings(const config::SettingsSection& s) {
    OverlaySettings o;
    o.enabled = s.get_bool("enabled");
    o.position = QString::fromStdString(s.get_text("position"));
    o.custom_rect = custom_rect_of(s.get("custom_rect"));
    o.padding = static_cast<int>(s.get_int("padding"));
    o.color = colour_of(s.get_text("color"), "#FFFFFF");
    o.show_previous = s.get_bool("show_previous");
    o.cover = s.get_text("bg_mode") == "cover";
    o.always_on_top = s.get_bool("always_on_top");
    o.font_auto = s.get_bool("font_auto");
    o.font_px = static_cast<int>(s.get_int("font_px"));
    o.background = s.get_real("background");
    o.bg_color = colour_of(s.get_text("bg_color"), "#0A0A0E");
    o.radius = static_cast<int>(s.get_int("radius"));
    o.animations = s.get_bool("animations");
    return o;
}

}  // namespace tirven::overlay
